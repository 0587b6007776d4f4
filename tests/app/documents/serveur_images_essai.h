#pragma once

#include <QByteArray>
#include <QTcpServer>

// A loopback HTTP server for the image loader: /logo.png a PNG, /photo.jpg a JPEG, /404, /403 and /500
// those statuses, /page.html an HTML page.
class ServeurImagesEssai : public QObject
{
    Q_OBJECT
public:
    ServeurImagesEssai();
    QString adresse(const QString& chemin) const;
    int requetes() const { return m_requetes; }

private:
    void repondre(QTcpSocket* socket);
    QTcpServer m_serveur;
    int m_requetes = 0;
};
