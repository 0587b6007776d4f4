/*
 * Accepts WebSocket connections on the listen path and keeps one ConnexionEcoute per socket. A
 * commit from the store's feed goes to the connections of the same project, and a timer has the
 * open connections check their accounts. A connection leaves the list when it emits terminee.
 */
#include "backend/http/canal_ecoute.h"

#include <algorithm>

#include <QUrl>
#include <QWebSocket>

#include "backend/http/connexion_ecoute.h"
#include "backend/http/requete_http.h"
#include "backend/store/magasin_documents.h"

namespace
{

// The project of the channel's path, empty when the path is not the channel's.
QString projetDuChemin(const QStringList& s)
{
    // Seven decoded segments are required: /ecoute/v1/projects/p1/databases/(default)/documents
    // gives p1.
    if (s.size() != 7 || s[0] != QLatin1String("ecoute") || s[1] != QLatin1String("v1") ||
        s[2] != QLatin1String("projects") || s[4] != QLatin1String("databases") ||
        s[5] != QLatin1String("(default)") || s[6] != QLatin1String("documents"))
        return {};
    return s[3];
}

} // namespace

CanalEcoute::CanalEcoute(MagasinDocuments& magasin,
                         ServiceComptes& comptes,
                         ControleAccesRegles& acces,
                         ParametresEcoute parametres,
                         QObject* parent)
    : QObject(parent)
    , m_magasin(magasin)
    , m_comptes(comptes)
    , m_acces(acces)
    , m_parametres(parametres)
{
    m_abonnement = m_magasin.flux().abonner([this](const ValidationPubliee& validation) {
        // A copy is walked because a connection that ends during the call erases itself from
        // m_connexions, which would invalidate the loop's iterators.
        const std::vector<ConnexionEcoute*> connexions = m_connexions;
        for (ConnexionEcoute* c : connexions)
            if (c->projet() == validation.projet)
                c->publier(validation);
    });
    connect(&m_verification, &QTimer::timeout, this, [this] {
        const std::vector<ConnexionEcoute*> connexions = m_connexions;
        for (ConnexionEcoute* c : connexions)
            c->verifierCompte();
    });
    m_verification.start(m_parametres.intervalleVerificationMs);
}

CanalEcoute::~CanalEcoute()
{
    // The subscribed lambda captures this, so it must leave the feed before the object is gone.
    m_magasin.flux().desabonner(m_abonnement);
}

bool CanalEcoute::concerne(const RequeteHttp& requete)
{
    return !projetDuChemin(requete.segments).isEmpty();
}

void CanalEcoute::accueillir(std::unique_ptr<QWebSocket> socket)
{
    QStringList segments;
    const QStringList morceaux = socket->requestUrl().path(QUrl::FullyEncoded).split(QLatin1Char('/'));
    // The path begins with a slash, so piece 0 is empty and skipped. Decoding comes after the
    // split, so that an encoded %2F stays inside its segment.
    for (qsizetype i = 1; i < morceaux.size(); ++i)
        segments.append(QUrl::fromPercentEncoding(morceaux[i].toUtf8()));
    const QString projet = projetDuChemin(segments);
    if (projet.isEmpty()) {
        socket->close(QWebSocketProtocol::CloseCodeProtocolError, QStringLiteral("Adresse inconnue."));
        return;
    }
    auto* connexion = new ConnexionEcoute(std::move(socket), projet, m_magasin, m_comptes, m_acces,
                                          m_parametres, m_lectures, this);
    m_connexions.push_back(connexion);
    connect(connexion, &ConnexionEcoute::terminee, this, [this, connexion] {
        m_connexions.erase(std::remove(m_connexions.begin(), m_connexions.end(), connexion),
                           m_connexions.end());
        // The connection is still emitting its own signal here, so its deletion waits for the
        // event loop.
        connexion->deleteLater();
    });
}
