/*
 * Writes HTTP/1.1 requests and sends them over connections kept open per server, with a limit on
 * how many are in use at once. envoyer takes a connection through prendre, makes the exchange, and
 * gives its place back through rendre, which wakes one waiting request. The three share the
 * server's idle list, busy count and queue without a lock, so they must run on one thread.
 */
#include "platform/cloud/client_http.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

namespace
{

// Line breaks would end the header early and let a value write headers of its own.
QByteArray sansFinDeLigne(QByteArray texte)
{
    texte.replace('\r', ' ').replace('\n', ' ');
    return texte;
}

// For these methods an empty body is still announced, as "Content-Length: 0".
bool methodeAvecCorps(const QByteArray& methode)
{
    return methode == "POST" || methode == "PUT" || methode == "PATCH";
}

bool chiffree(const QUrl& url)
{
    return url.scheme() == QLatin1String("https");
}

quint16 port(const QUrl& url)
{
    return quint16(url.port(chiffree(url) ? 443 : 80));
}

// The default port is written out, so a URL with an explicit 443 and one without share the key
// "https|host|443" and the same connections.
QString cleServeur(const QUrl& url)
{
    return url.scheme() + QLatin1Char('|') + url.host() + QLatin1Char('|') + QString::number(port(url));
}

} // namespace

QByteArray texteRequeteHttp(const QByteArray& methode,
                            const QUrl& url,
                            const QByteArray& corps,
                            const ClientHttp::Entetes& entetes)
{
    QByteArray cible = url.path(QUrl::FullyEncoded).toUtf8();
    if (cible.isEmpty())
        cible = "/";
    if (url.hasQuery())
        cible += '?' + url.query(QUrl::FullyEncoded).toUtf8();
    QByteArray hote = url.host(QUrl::FullyEncoded).toUtf8();
    // A colon in the host means an IPv6 address, which needs brackets to be told apart from the
    // port.
    if (hote.contains(':'))
        hote = '[' + hote + ']';
    if (url.port() >= 0)
        hote += ':' + QByteArray::number(url.port());
    QByteArray texte;
    texte.reserve(corps.size() + 256 + 64 * entetes.size());
    texte += sansFinDeLigne(methode) + ' ' + sansFinDeLigne(cible) + " HTTP/1.1\r\nHost: " + hote + "\r\n";
    for (const auto& [nom, valeur] : entetes) {
        // Both are written by this function from the URL and the body; a second copy from the
        // caller could contradict them.
        if (nom.compare("Host", Qt::CaseInsensitive) == 0 ||
            nom.compare("Content-Length", Qt::CaseInsensitive) == 0)
            continue;
        texte += sansFinDeLigne(nom) + ": " + sansFinDeLigne(valeur) + "\r\n";
    }
    if (!corps.isEmpty() || methodeAvecCorps(methode))
        texte += "Content-Length: " + QByteArray::number(corps.size()) + "\r\n";
    texte += "\r\n";
    texte += corps;
    return texte;
}

ClientHttp::ClientHttp(QObject* parent)
    : QObject(parent)
{
}

ClientHttp::~ClientHttp() = default;

ClientHttp& ClientHttp::partage()
{
    Q_ASSERT(QCoreApplication::instance() &&
             QThread::currentThread() == QCoreApplication::instance()->thread());
    // The client is deleted while the application object is being destroyed. The QPointer then
    // turns null, so a later application in the same process gets a new client.
    static QPointer<ClientHttp> client;
    if (!client) {
        client = new ClientHttp;
        qAddPostRoutine([] { delete client.data(); });
    }
    return *client;
}

QCoro::Task<ResultatHttp>
ClientHttp::envoyer(QByteArray methode, QUrl url, QByteArray corps, Entetes entetes, int delaiMs)
{
    const QByteArray requete = texteRequeteHttp(methode, url, corps, entetes);
    const bool sansCorps = methode == "HEAD";
    // This reference is held across suspensions and by the fermee handler, so entries of
    // m_serveurs must stay in place as others are added.
    Serveur& serveur = m_serveurs[cleServeur(url)];
    ConnexionHttp* connexion = co_await prendre(url, serveur);
    ResultatHttp resultat = co_await connexion->echanger(requete, sansCorps, delaiMs);
    if (resultat.echec == EchecHttp::interrompue && resultat.rienRecu) {
        // Closed before any answer (a kept connection the server had closed, a dropped one): once more on
        // a new connection.
        connexion->deleteLater();
        // Opened directly rather than through prendre: this request still holds its place, and
        // taking another would count it twice.
        connexion = ouvrir(url, serveur);
        resultat = co_await connexion->echanger(requete, sansCorps, delaiMs);
        // The first sending may have reached the server.
        if (resultat.echec == EchecHttp::nonParvenue)
            resultat.echec = EchecHttp::interrompue;
    }
    // Each prendre needs this call, or the place stays counted as busy and waiting requests may
    // never wake.
    rendre(serveur, connexion);
    co_return resultat;
}

QCoro::Task<ConnexionHttp*> ClientHttp::prendre(const QUrl& url, Serveur& serveur)
{
    // Woken by rendre(), from the event loop; a place taken meanwhile by a new request means waiting again.
    struct EnFile {
        Serveur& serveur;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> attente) { serveur.attentes.push_back(attente); }
        void await_resume() const noexcept {}
    };
    while (serveur.libres.isEmpty() && serveur.occupees >= connexionsParServeur)
        co_await EnFile{serveur};
    // Nothing suspends between the test above and this count, so no other request can slip in and
    // exceed the limit.
    ++serveur.occupees;
    while (!serveur.libres.isEmpty()) {
        // The most recently returned connection is tried first; those no longer usable are
        // discarded until one fits or the list is empty.
        ConnexionHttp* connexion = serveur.libres.takeLast();
        if (connexion->reutilisable())
            co_return connexion;
        connexion->deleteLater();
    }
    co_return ouvrir(url, serveur);
}

ConnexionHttp* ClientHttp::ouvrir(const QUrl& url, Serveur& serveur)
{
    auto* connexion = new ConnexionHttp(url.host(), port(url), chiffree(url), this);
    connect(connexion, &ConnexionHttp::fermee, this, [&serveur, connexion] {
        // Only an idle connection is in the list; one in use is given back by its exchange.
        if (serveur.libres.removeOne(connexion))
            connexion->deleteLater();
    });
    return connexion;
}

void ClientHttp::rendre(Serveur& serveur, ConnexionHttp* connexion)
{
    // Lowered before the wake-up, so the resumed request finds room when it tests the limit again.
    --serveur.occupees;
    if (connexion->reutilisable())
        serveur.libres.append(connexion);
    else
        connexion->deleteLater();
    if (!serveur.attentes.empty()) {
        const std::coroutine_handle<> suivante = serveur.attentes.front();
        serveur.attentes.pop_front();
        // Queued so that the waiting request runs from the event loop, not nested inside the one
        // that is finishing.
        QMetaObject::invokeMethod(
            this, [suivante] { suivante.resume(); }, Qt::QueuedConnection);
    }
}
