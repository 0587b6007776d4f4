#pragma once

#include <memory>
#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QString>
#include <QUrl>

class BaseSql;
class ServeurEmbarque;

using Json = nlohmann::ordered_json;

struct ReponseTest {
    int code = 0;
    QByteArray brut;
    Json json;
    QList<QPair<QByteArray, QByteArray>> entetes;
    QString statut() const; // error.status, or empty
};

// A real HTTP client (Qt Network) against the backend started in-process on a free loopback port,
// with its own data folder. Each test uses its own project (nouveauProjet()).
class ClientTest
{
public:
    ClientTest();
    ~ClientTest();

    QString nouveauProjet(const QString& indice);
    void utiliserProjet(const QString& projet) { m_projet = projet; }
    const QString& projet() const { return m_projet; }
    ServeurEmbarque& serveur() { return *m_serveur; }
    // A connection of its own to the server's documents database (SQLite file or PostgreSQL).
    std::unique_ptr<BaseSql> baseDocuments() const;

    // suffixe: "/produits/p1?mask.fieldPaths=a", ":commit", ... appended to the documents root.
    ReponseTest envoyer(const QByteArray& methode, const QByteArray& suffixe, const QByteArray& corps = {});
    ReponseTest get(const QByteArray& suffixe) { return envoyer("GET", suffixe); }
    ReponseTest patch(const QByteArray& suffixe, const Json& corps)
    {
        return envoyer("PATCH", suffixe, QByteArray::fromStdString(corps.dump()));
    }
    ReponseTest post(const QByteArray& suffixe, const Json& corps)
    {
        return envoyer("POST", suffixe, QByteArray::fromStdString(corps.dump()));
    }
    ReponseTest supprimer(const QByteArray& suffixe) { return envoyer("DELETE", suffixe); }
    ReponseTest commit(const Json& writes, const QString& transaction = {});
    // The commits all sent at once, as several tills would; their answers in the same order.
    QList<ReponseTest> commitsSimultanes(const QList<Json>& writes);
    ReponseTest runQuery(const Json& structuredQuery, const QByteArray& parent = {});

    // Full name of a document of the current project.
    std::string nom(const QString& chemin) const;
    // A write {"update":{"name","fields"}} from a fields JSON object.
    Json ecriture(const QString& chemin, const Json& champs) const;
    // Ids of the documents of a runQuery answer, joined by ",".
    static QString ids(const ReponseTest& r);

private:
    QNetworkReply* requete(const QByteArray& methode, const QByteArray& suffixe, const QByteArray& corps);
    static ReponseTest lireReponse(QNetworkReply* reponse);

    std::unique_ptr<ServeurEmbarque> m_serveur;
    QNetworkAccessManager m_reseau;
    QString m_projet;
    int m_compteur = 0;
};
