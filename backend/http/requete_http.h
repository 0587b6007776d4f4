#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrlQuery>

class QHttpServerRequest;

// One HTTP request as the backend's APIs see it: the method, the path split into percent-decoded
// segments, the query parameters, the headers and the body.
struct RequeteHttp {
    QByteArray methode;   // "GET", "POST", ...
    QStringList segments; // "/v1/projects/P" gives {"v1", "projects", "P"}
    QUrlQuery parametres;
    QList<QPair<QByteArray, QByteArray>> entetes;
    QByteArray corps;
    QString adresseDistante; // the peer's IP address

    static RequeteHttp depuis(const QHttpServerRequest& requete);

    QByteArray entete(const QByteArray& nom) const; // case-insensitive, empty when absent
    QStringList valeursParametre(const QString& cle) const;
    std::optional<QString> parametre(const QString& cle) const;
};

struct ReponseHttp {
    // Appends the body to corps piece by piece, calling envoyer between pieces; envoyer may send what
    // corps holds and empty it.
    using Production = std::function<void(QByteArray& corps, const std::function<void()>& envoyer)>;

    int code = 200;
    QByteArray corps;
    QByteArray typeContenu = "application/json; charset=utf-8";
    // When set, the body is produced as the answer is written (corps then starts empty): a long body
    // goes out in chunks rather than whole. A failure before the first chunk is answered as any
    // other; after it, the connection is cut, so that a partial body never reads as complete.
    Production production;
};
