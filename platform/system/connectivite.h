#pragma once

// Connectivity monitoring. Each report is a list of connection kinds; the kind Aucune means no
// connection. A SourceConnectivite emits the reports (SourceConnectiviteQt from QNetworkInformation,
// SourceConnectiviteManuelle in tests); fluxConnectivite() turns a source into a Flux.

#include <QList>
#include <QNetworkInformation>
#include <QObject>

#include "platform/state/flux.h"

enum class TypeConnexion { Wifi, Ethernet, Mobile, Bluetooth, Autre, Aucune };

// The kinds of one QNetworkInformation report: Aucune when disconnected, otherwise the medium's kind
// (Autre when the medium is unknown). An unknown reachability gives no report (none).
std::optional<QList<TypeConnexion>> typesConnexion(QNetworkInformation::Reachability accessibilite,
                                                   QNetworkInformation::TransportMedium support);
// Online when the report does not contain Aucune.
bool estEnLigne(const QList<TypeConnexion>& types);
QString nomTypeConnexion(TypeConnexion type);

class SourceConnectivite : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

signals:
    void rapport(const QList<TypeConnexion>& types);
};

// Reports of the system (QNetworkInformation's default backend). Without a backend it reports nothing.
class SourceConnectiviteQt final : public SourceConnectivite
{
    Q_OBJECT

public:
    explicit SourceConnectiviteQt(QObject* parent = nullptr);
    bool disponible() const { return m_info != nullptr; }

private:
    void signaler();

    QNetworkInformation* m_info = nullptr;
};

// Reports given by hand (tests).
class SourceConnectiviteManuelle final : public SourceConnectivite
{
    Q_OBJECT

public:
    using SourceConnectivite::SourceConnectivite;
    void signaler(const QList<TypeConnexion>& types) { emit rapport(types); }
};

// One value per report of the source, from the moment of listening.
Flux<QList<TypeConnexion>> fluxConnectivite(SourceConnectivite* source);
