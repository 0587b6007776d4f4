#pragma once

#include <functional>

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QUrl>

class TransportHttp;
struct OptionsCloud;

// Files of the project's bucket, by full path ("boutiques/b1/logo.png"), as the signed-in user.
// Failures throw ErreurCloud. The transport must outlive it.
class StockageCloud final
{
public:
    using FournisseurJeton = std::function<QCoro::Task<QString>()>;

    StockageCloud(const OptionsCloud& options, TransportHttp& transport, FournisseurJeton jeton);

    QCoro::Task<> televerser(QString chemin, QByteArray contenu, QString typeContenu);
    // The public address of the file (with its download token).
    QCoro::Task<QUrl> adresseTelechargement(QString chemin);
    QCoro::Task<> supprimer(QString chemin);

private:
    QCoro::Task<QByteArray>
    envoyer(QByteArray methode, QString suffixe, QByteArray corps, QByteArray typeContenu);

    TransportHttp& m_transport;
    FournisseurJeton m_jeton;
    QString m_urlObjets; // http://host:port/v0/b/{bucket}/o
};
