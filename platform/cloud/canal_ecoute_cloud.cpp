/*
 * Carries numbered listen targets over one WebSocket and turns the backend's messages into calls
 * on each target's callbacks. A target is stored in m_cibles first and sent only once the token is
 * accepted, so the map alone is enough to rebuild a connection. Control runs from ouvrir to
 * authentifier, then to the "authentifie" answer, which sends the stored targets; later messages
 * pass through surMessage to traiterMessage. A drop ends in surFermeture, which reports it and
 * arms the reopening timer. Callbacks may add or remove targets while they run, so handlers copy a
 * Cible before calling it.
 */
#include "platform/cloud/canal_ecoute_cloud.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <utility>

#include <QDebug>
#include <QPointer>
#include <QTimer>
#include <QWebSocket>

#include "platform/cloud/codes_erreur_cloud.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/joignabilite.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/values/json_rest.h"
#include "platform/values/texte_erreur.h"

using Json = nlohmann::ordered_json;

namespace
{

// Ceiling in milliseconds of the doubling delay between reconnections: 100, 200, 400, 800, 1600,
// then 2000 from there on.
constexpr int delaiRepriseMaxMs = 2000;
constexpr qint64 margeRenouvellementS = 300;

// A missing or non-string member gives an empty string instead of throwing, so a message without a
// usable type matches no branch of traiterMessage.
QString texte(const Json& j, const char* cle)
{
    const auto it = j.find(cle);
    return it != j.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

} // namespace

// The message in ajout is kept as long as the target, because each new connection has to send it
// again.
struct CanalEcouteCloud::Entree {
    Json ajout;
    Cible cible;
};

CanalEcouteCloud::CanalEcouteCloud(QUrl url,
                                   QString racineNoms,
                                   ClientDocumentsRest::FournisseurJeton jeton,
                                   const Horloge& horloge,
                                   Joignabilite& joignabilite,
                                   QObject* parent)
    : QObject(parent)
    , m_url(std::move(url))
    , m_racineNoms(std::move(racineNoms))
    , m_jeton(std::move(jeton))
    , m_horloge(horloge)
    , m_joignabilite(&joignabilite)
    , m_reprise(new QTimer(this))
    , m_renouvellement(new QTimer(this))
{
    m_reprise->setSingleShot(true);
    connect(m_reprise, &QTimer::timeout, this, &CanalEcouteCloud::ouvrir);
    m_renouvellement->setSingleShot(true);
    // A renewal sends the token over the open connection. m_authentifie is still true when the
    // answer comes, so the targets are not added a second time.
    connect(m_renouvellement, &QTimer::timeout, this, [this] { lancerDetache(authentifier(), this); });
}

CanalEcouteCloud::~CanalEcouteCloud()
{
    // Disconnected first, or abort could run surFermeture and call the targets during destruction.
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

int CanalEcouteCloud::ajouter(Json ajout, Cible cible)
{
    // Numbers are not given twice, so a late message for a removed target finds no entry and
    // cannot reach a newer one.
    const int numero = m_suivante++;
    m_cibles.emplace(numero, std::make_unique<Entree>(Entree{std::move(ajout), std::move(cible)}));
    // While the socket is connecting or waiting for its token, nothing is sent here: the
    // "authentifie" answer sends whatever the map then holds.
    if (!m_socket) {
        ouvrir();
    } else if (m_authentifie) {
        envoyerAjout(numero);
    }
    return numero;
}

void CanalEcouteCloud::retirer(int numero)
{
    // An unknown number is ignored, which lets a listener stop after its target has already failed
    // and been removed.
    if (m_cibles.erase(numero) == 0) {
        return;
    }
    if (m_authentifie) {
        envoyer({{"type", "retirer"}, {"cible", numero}});
    }
    if (m_cibles.empty()) {
        m_reprise->stop();
        m_renouvellement->stop();
        // This closing is wanted, so it is cut off from surFermeture. The deletion is deferred
        // because retirer may be running inside a signal of this same socket.
        if (m_socket) {
            m_socket->disconnect(this);
            m_socket->close();
            m_socket.release()->deleteLater();
        }
        m_authentifie = false;
    }
}

void CanalEcouteCloud::renouvelerSession()
{
    // The signals stay connected here, unlike in definirActif: disconnected leads to surFermeture,
    // which reports the drop and schedules the reopening, where authentifier asks for the token
    // again.
    if (m_socket) {
        m_socket->abort();
    }
}

void CanalEcouteCloud::definirActif(bool actif)
{
    if (actif == m_actif) {
        return;
    }
    m_actif = actif;
    if (!actif) {
        m_reprise->stop();
        // With its signals cut, the socket reports nothing itself, and surFermeture is called by
        // hand so that targets hear of the drop once. m_actif must already be false, or the
        // reopening timer would start.
        if (m_socket) {
            m_socket->disconnect(this);
            m_socket->abort();
            m_socket.release()->deleteLater();
            surFermeture();
        }
    } else if (!m_socket) {
        ouvrir();
    }
}

void CanalEcouteCloud::ouvrir()
{
    if (m_cibles.empty() || !m_actif) {
        return;
    }
    // Cleared before the new socket exists, so that ajouter and retirer send nothing on it ahead
    // of the token.
    m_authentifie = false;
    if (m_socket) {
        // Its destruction would report a closing to surFermeture, which would drop the new socket.
        m_socket->disconnect(this);
        m_socket->abort();
        m_socket.release()->deleteLater();
    }
    m_socket = std::make_unique<QWebSocket>();
    connect(m_socket.get(), &QWebSocket::connected, this, [this] { lancerDetache(authentifier(), this); });
    connect(m_socket.get(), &QWebSocket::textMessageReceived, this, &CanalEcouteCloud::surMessage);
    connect(m_socket.get(), &QWebSocket::disconnected, this, &CanalEcouteCloud::surFermeture);
    connect(m_socket.get(), qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this](QAbstractSocket::SocketError) {
                if (m_joignabilite) {
                    m_joignabilite->signalerEchec();
                }
            });
    m_socket->open(m_url);
}

QCoro::Task<> CanalEcouteCloud::authentifier()
{
    // The channel may be destroyed, or its socket dropped, while the token is awaited; garde is
    // tested before any member is read.
    QPointer<CanalEcouteCloud> garde(this);
    QString jeton;
    bool obtenu = true;
    try {
        jeton = co_await m_jeton(false);
    } catch (const ErreurCloud&) {
        obtenu = false;
        // The token could not be refreshed (backend unreachable): the connection fails and is resumed.
    }
    if (!garde || !m_socket) {
        co_return;
    }
    // An empty token means signed out only if the provider answered; after a failure it means try
    // again later.
    if (jeton.isEmpty() && obtenu) {
        // Nobody is signed in: every target is refused, as the backend would refuse it.
        const ErreurCloud erreur(QStringLiteral("unauthenticated"),
                                 QStringLiteral("Aucun utilisateur n'est connecté."));
        std::vector<Cible> cibles;
        for (const auto& [numero, entree] : m_cibles) {
            cibles.push_back(entree->cible);
        }
        // The map is emptied and the socket released before the callbacks run, so an ajouter made
        // from echec starts a fresh connection.
        m_cibles.clear();
        m_socket->disconnect(this);
        m_socket->close();
        m_socket.release()->deleteLater();
        for (const Cible& c : cibles) {
            c.echec(erreur);
        }
        co_return;
    }
    if (jeton.isEmpty()) {
        // The signals are still connected, so this abort goes through surFermeture and is retried
        // after the current delay.
        m_socket->abort();
        co_return;
    }
    envoyer({{"type", "jeton"}, {"jeton", jeton.toStdString()}});
}

void CanalEcouteCloud::envoyer(const Json& message)
{
    if (m_socket) {
        m_socket->sendTextMessage(QString::fromStdString(message.dump()));
    }
}

void CanalEcouteCloud::envoyerAjout(int numero)
{
    Json message = {{"type", "ajouter"}, {"cible", numero}};
    // Members of ajout are laid over type and cible, giving one flat object such as type
    // "ajouter", cible 3 and the target's own members.
    for (const auto& [cle, valeur] : m_cibles.at(numero)->ajout.items()) {
        message[cle] = valeur;
    }
    envoyer(message);
}

void CanalEcouteCloud::surMessage(const QString& texteMessage)
{
    // With exceptions off, text that is not JSON gives a discarded value, which is not an object
    // and is dropped below.
    const Json m = Json::parse(texteMessage.toStdString(), nullptr, false);
    if (!m.is_object()) {
        return;
    }
    const auto champCible = m.find("cible");
    // Numbering starts at 1, so 0 stands for no target: a failure in such a message is only
    // logged.
    const int numero = champCible != m.end() && champCible->is_number_integer() ? champCible->get<int>() : 0;
    try {
        traiterMessage(m, numero);
    } catch (...) {
        echouerCible(numero, std::current_exception());
    }
}

void CanalEcouteCloud::echouerCible(int numero, std::exception_ptr cause)
{
    const QString detail = texteErreur(cause);
    const auto it = m_cibles.find(numero);
    if (it == m_cibles.end()) {
        qWarning().noquote() << QStringLiteral("Canal d'écoute : message illisible (%1).").arg(detail);
        return;
    }
    // Copied because retirer destroys the entry, and the callback has to outlive it.
    const Cible cible = it->second->cible;
    retirer(numero);
    try {
        cible.echec(ErreurCloud(QStringLiteral("internal"),
                                QStringLiteral("Message d'écoute illisible (%1).").arg(detail)));
    } catch (...) {
        qWarning().noquote() << QStringLiteral("Canal d'écoute : l'échec de la cible %1 a échoué (%2).")
                                    .arg(numero)
                                    .arg(texteErreur(std::current_exception()));
    }
}

void CanalEcouteCloud::traiterMessage(const Json& m, int numero)
{
    const QString type = texte(m, "type");
    if (type == QLatin1String("authentifie")) {
        const bool premier = !m_authentifie;
        m_authentifie = true;
        if (m_joignabilite) {
            m_joignabilite->signalerReponse();
        }
        m_delaiRepriseMs = 100;
        // A token with 3600 s left is renewed after 3300 s. With 200 s left the result is -100,
        // raised to 1 s, as is a missing expiry.
        const qint64 restant =
            m.value("expiration", qint64(0)) - m_horloge.maintenant().secondes() - margeRenouvellementS;
        m_renouvellement->start(static_cast<int>(std::clamp<qint64>(restant, 1, 3600) * 1000));
        if (premier) {
            for (const auto& [numero, entree] : m_cibles) {
                envoyerAjout(numero);
            }
        }
        return;
    }
    const auto it = m_cibles.find(numero);
    if (type == QLatin1String("erreur")) {
        const QString code = codeDepuisStatut(texte(m, "status"));
        const ErreurCloud erreur(code, messageDepuisRefus(code, texte(m, "message"), true));
        if (it != m_cibles.end()) {
            const Cible cible = it->second->cible;
            // Erased directly rather than through retirer, so no "retirer" message answers the
            // backend's own refusal.
            m_cibles.erase(it);
            cible.echec(erreur);
        }
        return;
    }
    if (it == m_cibles.end()) {
        return;
    }
    // A copy: a listener stopped from its own callback removes the target while it runs.
    const Cible cible = it->second->cible;
    // Cuts the root and its slash from document names, leaving a path such as "notes/a". A name
    // shorter than the prefix makes substr throw, which fails the target through surMessage.
    const std::string prefixe = m_racineNoms.toStdString() + "/";
    if (type == QLatin1String("changements")) {
        for (const Json& c : m.value("changements", Json::array())) {
            // Tested before each change, since the previous callback may have removed the target.
            if (!m_cibles.count(numero)) {
                return;
            }
            // at() throws on a missing member, where a const operator[] would read past the end.
            if (texte(c, "genre") == QLatin1String("supprime")) {
                cible.changement(
                    QString::fromStdString(c.at("nom").get<std::string>().substr(prefixe.size())),
                    std::nullopt, std::nullopt);
            } else {
                const Json& d = c.at("document");
                cible.changement(
                    QString::fromStdString(d.at("name").get<std::string>().substr(prefixe.size())),
                    d.contains("fields") ? champsDepuisJsonRest(d.at("fields")) : Carte(),
                    dateModification(d));
            }
        }
    } else if (type == QLatin1String("courant")) {
        cible.courant(Horodatage::depuisRfc3339(texte(m, "readTime")));
    }
}

void CanalEcouteCloud::surFermeture()
{
    m_authentifie = false;
    m_renouvellement->stop();
    if (m_socket) {
        m_socket.release()->deleteLater();
    }
    const ErreurCloud erreur(QStringLiteral("unavailable"),
                             QStringLiteral("La connexion d'écoute est coupée."), {}, true);
    std::vector<Cible> cibles;
    for (const auto& [numero, entree] : m_cibles) {
        cibles.push_back(entree->cible);
    }
    for (const Cible& c : cibles) {
        c.coupure(erreur);
    }
    // Tested after the callbacks, which may have removed the last target. The delay is used before
    // it is doubled, so the first retry waits 100 ms and the next 200 ms, until an accepted token
    // resets it.
    if (!m_cibles.empty() && m_actif) {
        m_reprise->start(m_delaiRepriseMs);
        m_delaiRepriseMs = std::min(m_delaiRepriseMs * 2, delaiRepriseMaxMs);
    }
}
