/*
 * Turns the system's network state into lists of connection kinds and offers a source's reports as
 * a Flux. A change of reachability or medium reaches signaler(), which maps both through
 * typesConnexion() and emits rapport when a list comes back; fluxConnectivite() connects an
 * observer to that signal.
 */
#include "platform/system/connectivite.h"

#include <QPointer>

std::optional<QList<TypeConnexion>> typesConnexion(QNetworkInformation::Reachability accessibilite,
                                                   QNetworkInformation::TransportMedium support)
{
    using R = QNetworkInformation::Reachability;
    using M = QNetworkInformation::TransportMedium;
    // Reachability decides first: Local and Site count as connected just like Online, so Local
    // with WiFi gives {Wifi}, for which estEnLigne() is true.
    switch (accessibilite) {
    case R::Unknown:
        return std::nullopt;
    case R::Disconnected:
        return QList<TypeConnexion>{TypeConnexion::Aucune};
    case R::Local:
    case R::Site:
    case R::Online:
        break;
    }
    switch (support) {
    case M::Ethernet:
        return QList<TypeConnexion>{TypeConnexion::Ethernet};
    case M::WiFi:
        return QList<TypeConnexion>{TypeConnexion::Wifi};
    case M::Cellular:
        return QList<TypeConnexion>{TypeConnexion::Mobile};
    case M::Bluetooth:
        return QList<TypeConnexion>{TypeConnexion::Bluetooth};
    case M::Unknown:
        break;
    }
    return QList<TypeConnexion>{TypeConnexion::Autre};
}

// An empty list counts as online, since only the presence of Aucune means offline.
bool estEnLigne(const QList<TypeConnexion>& types)
{
    return !types.contains(TypeConnexion::Aucune);
}

QString nomTypeConnexion(TypeConnexion type)
{
    switch (type) {
    case TypeConnexion::Wifi:
        return QStringLiteral("wifi");
    case TypeConnexion::Ethernet:
        return QStringLiteral("ethernet");
    case TypeConnexion::Mobile:
        return QStringLiteral("mobile");
    case TypeConnexion::Bluetooth:
        return QStringLiteral("bluetooth");
    case TypeConnexion::Autre:
        return QStringLiteral("autre");
    case TypeConnexion::Aucune:
        return QStringLiteral("aucune");
    }
    return {};
}

SourceConnectiviteQt::SourceConnectiviteQt(QObject* parent)
    : SourceConnectivite(parent)
{
    // instance() gives null until a backend is loaded, so the load comes first; signaler() uses
    // m_info unchecked because it is connected only when that is non-null.
    if (QNetworkInformation::loadDefaultBackend()) {
        m_info = QNetworkInformation::instance();
    }
    if (m_info) {
        connect(m_info, &QNetworkInformation::reachabilityChanged, this, &SourceConnectiviteQt::signaler);
        connect(m_info, &QNetworkInformation::transportMediumChanged, this, &SourceConnectiviteQt::signaler);
    }
}

void SourceConnectiviteQt::signaler()
{
    if (auto types = typesConnexion(m_info->reachability(), m_info->transportMedium())) {
        emit rapport(*types);
    }
}

Flux<QList<TypeConnexion>> fluxConnectivite(SourceConnectivite* source)
{
    QPointer<SourceConnectivite> s(source);
    return Flux<QList<TypeConnexion>>([s](Flux<QList<TypeConnexion>>::Observateur o) {
        if (!s) {
            return Abonnement();
        }
        // With s as context, Qt drops the connection when the source is destroyed; the Abonnement
        // holds only the handle, so disconnecting afterwards does nothing.
        auto connexion = QObject::connect(s, &SourceConnectivite::rapport, s,
                                          [o](const QList<TypeConnexion>& types) { o.valeur(types); });
        return Abonnement([connexion]() { QObject::disconnect(connexion); });
    });
}
