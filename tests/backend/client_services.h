#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QPair>
#include <QString>

#include "tests/support/horloge_serveur.h"

class ServeurBackend;
class ServeurEmbarque;
struct ParametresServices;

using JsonTest = nlohmann::ordered_json;

struct ReponseServices {
    int code = 0;
    QByteArray brut;
    QByteArray typeContenu;
    JsonTest json;
    QString message() const; // error.message, or empty
    QString statut() const;  // error.status, or empty
};

struct RequeteServices {
    QByteArray methode;
    QString chemin;
    QByteArray corps;
    QList<QPair<QByteArray, QByteArray>> entetes;
};

struct SessionTest {
    QString uid;
    QString jeton;
    QString rafraichissement;
};

// The real backend in-process (low argon2 limits, a clock the test can move forward, a short listen
// check) and a Qt Network client for its accounts, storage, callable and document endpoints.
class ClientServices
{
public:
    // dossier: the data folder, a new temporary one when empty; reglages: changes to the services'
    // settings.
    explicit ClientServices(const QString& dossier = {},
                            const std::function<void(ParametresServices&)>& reglages = {});
    ~ClientServices();

    ServeurEmbarque& serveur() { return *m_serveur; }
    QString racine() const; // http://127.0.0.1:port
    const QString& dossierDonnees() const { return m_dossier; }
    // Moves the accounts' clock forward.
    void avancerHorloge(qint64 secondes) { m_horlogeComptes.avancer(secondes); }
    // The document store's clock: server times, the functions' "now".
    HorlogeServeur& horlogeDocuments() { return m_horlogeDocuments; }
    void avancerHorlogeDocuments(qint64 secondes) { m_horlogeDocuments.avancer(secondes); }
    // Runs on the server's thread.
    void surServeur(const std::function<void(ServeurBackend&)>& travail);

    ReponseServices envoyer(const QByteArray& methode,
                            const QString& chemin,
                            const QByteArray& corps = {},
                            const QList<QPair<QByteArray, QByteArray>>& entetes = {});
    // Sends every request at once, each on a connection of its own, and waits for all the answers
    // (in the order of the requests).
    QList<ReponseServices> envoyerEnsemble(const QList<RequeteServices>& requetes);
    ReponseServices postJson(const QString& chemin, const JsonTest& corps, const QString& jeton = {});
    ReponseServices comptes(const QString& verbe, const JsonTest& corps); // accounts:{verbe}

    SessionTest inscrire(const QString& email, const QString& motDePasse = QStringLiteral("secret1"));
    SessionTest connecter(const QString& email, const QString& motDePasse = QStringLiteral("secret1"));
    QString rafraichir(const QString& rafraichissement); // the new ID token, empty on failure

    // Document REST of the project, as the holder of the token (none: anonymous).
    ReponseServices document(const QByteArray& methode,
                             const QString& projet,
                             const QString& suffixe,
                             const QString& jeton,
                             const JsonTest& corps = nullptr);

    // Creates boutiques/{id} owned by the session's account.
    bool creerBoutique(const SessionTest& proprietaire,
                       const QString& id,
                       const QString& projet = QStringLiteral("talvo-dev"));
    static JsonTest texteRest(const QString& texte) { return {{"stringValue", texte.toStdString()}}; }

private:
    HorlogeServeur m_horlogeComptes;
    HorlogeServeur m_horlogeDocuments;
    QString m_dossier;
    std::unique_ptr<ServeurEmbarque> m_serveur;
    QNetworkAccessManager m_reseau;
};
