#pragma once

#include <map>
#include <memory>
#include <optional>
#include <set>

#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>

#include "backend/auth/identite.h"
#include "backend/http/canal_ecoute.h"
#include "backend/http/cible_ecoute.h"

class ControleAccesRegles;
class LecturesParalleles;
class MagasinDocuments;
class QWebSocket;
class ServiceComptes;
struct ValidationPubliee;

// One client of the listen channel, for one project (message format in backend/http/README.md).
// Until its token is accepted its messages are capped small, and it is closed when the token has not
// come within delaiAuthentificationMs. Its targets are indexed by collection, so that a commit only
// evaluates the targets of the collections it wrote. A target's first result is read on the read pool
// when there is one, at a known commit: the commits published meanwhile that the snapshot does not
// show are sent after it, each with the result it left, so that the target hears every commit once,
// in commit order. Owns its socket; keeps its caller and targets only while the socket is open. Emits
// terminee once the socket has closed, after which the owner deletes it.
class ConnexionEcoute final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ConnexionEcoute)

public:
    ConnexionEcoute(std::unique_ptr<QWebSocket> socket,
                    QString projet,
                    MagasinDocuments& magasin,
                    ServiceComptes& comptes,
                    ControleAccesRegles& acces,
                    const ParametresEcoute& parametres,
                    LecturesParalleles* lectures,
                    QObject* parent = nullptr);
    ~ConnexionEcoute() override;

    const QString& projet() const { return m_projet; }
    // Sends each target the changes of the commit.
    void publier(const ValidationPubliee& validation);
    // Closes the connection when its token has expired or its account is disabled or revoked.
    void verifierCompte();

signals:
    void terminee();

private:
    struct PremierResultat;
    // A commit published while a target's first result is read, and the result it left.
    struct ResultatSuivi {
        qint64 numero = 0; // ValidationPubliee::numero
        Horodatage date;
        QList<DocumentStocke> documents;
    };
    struct EnAttente {
        quint64 jeton = 0; // tells this read from a later one of the same target number; in the order added
        QList<ResultatSuivi> suivis;
        std::shared_ptr<PremierResultat> lu; // once read, until the targets added before are sent
    };

    void onMessage(const QString& texte);
    void authentifier(const QString& jeton);
    void ajouter(qint64 numero, CibleEcoute cible);
    // On the pool: the target's first result and its messages.
    static PremierResultat lirePremier(MagasinDocuments& magasin,
                                       ControleAccesRegles& acces,
                                       const QString& projet,
                                       const Identite& identite,
                                       qint64 numero,
                                       CibleEcoute cible);
    // Back on this thread: sends the first results read, in the order their targets were added, each
    // followed by the commits it does not show.
    void recevoirPremier(qint64 numero, quint64 jeton, std::shared_ptr<PremierResultat> premier);
    void envoyerPremier(qint64 numero, const PremierResultat& premier, const QList<ResultatSuivi>& suivis);
    // Sends the changes when the caller may read them; otherwise removes the target with an error.
    void envoyer(qint64 numero,
                 CibleEcoute& cible,
                 const QList<ChangementEcoute>& changements,
                 const Horodatage& date);
    void erreurCible(qint64 numero, const QString& statut, const QString& message);
    void retirer(qint64 numero);
    void oublierCibles();
    void fermer(const QString& message);
    void ecrire(const QByteArray& json);

    std::unique_ptr<QWebSocket> m_socket;
    QString m_projet;
    MagasinDocuments& m_magasin;
    ServiceComptes& m_comptes;
    ControleAccesRegles& m_acces;
    std::optional<Identite> m_identite;
    std::map<qint64, CibleEcoute> m_cibles;
    QHash<QString, std::set<qint64>> m_ciblesParCollection;
    std::map<qint64, EnAttente> m_enAttente; // the targets whose first result is being read
    quint64 m_jetons = 0;
    LecturesParalleles* m_lectures; // none: the first results are read on this thread
    int m_ciblesMax;
    QTimer m_expiration;
    QTimer m_authentification;
    bool m_fermee = false;
};
