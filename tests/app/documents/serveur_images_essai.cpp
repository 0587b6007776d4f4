/*
 * Answers HTTP requests on the loopback interface with images made in memory, an HTML page or a
 * bare status. The constructor starts listening, adresse() gives the URL to load, and each
 * connection is answered once by repondre() and then closed. The server works through signals, so
 * the test's event loop must run for an answer to go out.
 */
#include "serveur_images_essai.h"

#include <QBuffer>
#include <QImage>
#include <QTcpSocket>

namespace
{

// A plain image of 300 × 100 in one colour; its known size and colour can be checked after
// loading.
QByteArray image(const char* format)
{
    QImage img(300, 100, QImage::Format_RGB32);
    img.fill(QColor(30, 58, 138));
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    img.save(&tampon, format);
    return octets;
}

QByteArray reponse(int statut, const QByteArray& type, const QByteArray& corps)
{
    // The length is taken from the body, so the client can tell where it ends. The reason phrase
    // is the same "X" for every status.
    return "HTTP/1.1 " + QByteArray::number(statut) + " X\r\nContent-Type: " + type +
           "\r\nConnection: close\r\nContent-Length: " + QByteArray::number(corps.size()) + "\r\n\r\n" +
           corps;
}

} // namespace

ServeurImagesEssai::ServeurImagesEssai()
{
    // Port 0 lets the system choose a free one, so tests can run side by side; adresse() reads it
    // back.
    m_serveur.listen(QHostAddress::LocalHost, 0);
    connect(&m_serveur, &QTcpServer::newConnection, this, [this] {
        // One signal may stand for several waiting connections, hence the loop.
        while (QTcpSocket* s = m_serveur.nextPendingConnection())
            connect(s, &QTcpSocket::readyRead, this, [this, s] { repondre(s); });
    });
}

QString ServeurImagesEssai::adresse(const QString& chemin) const
{
    return QStringLiteral("http://127.0.0.1:%1%2").arg(m_serveur.serverPort()).arg(chemin);
}

void ServeurImagesEssai::repondre(QTcpSocket* socket)
{
    const QByteArray requete = socket->readAll();
    if (!requete.contains("\r\n\r\n"))
        return;
    // Counts the requests answered, which lets a test tell a cached image from one loaded again.
    ++m_requetes;
    // The second word of the request line: "GET /logo.png HTTP/1.1" gives "/logo.png".
    const QByteArray chemin = requete.split(' ').value(1);
    // A path not listed below is read as a number and becomes the status: "/404" answers 404.
    QByteArray r;
    if (chemin == "/logo.png")
        r = reponse(200, "image/png", image("PNG"));
    else if (chemin == "/photo.jpg")
        r = reponse(200, "image/jpeg", image("JPG"));
    else if (chemin == "/page.html")
        r = reponse(200, "text/html", "<html><body>Erreur</body></html>");
    else
        r = reponse(chemin.mid(1).toInt(), "text/plain", "non");
    socket->write(r);
    // Closes only after the bytes still waiting have been written.
    socket->disconnectFromHost();
}
