#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QHash>
#include <QList>
#include <QString>

#include "app/core/models/app_ligne_vente.h"
#include "app/core/sync/operation_rejouee.h"
#include "app/data/models/stock/app_repartition_lot.h"
#include "app/data/models/ventes/app_paiement.h"
#include "app/data/models/ventes/app_vente_resume.h"
#include "platform/state/flux.h"
#include "platform/values/nombre.h"

class AppDatabase;
class BaseDocuments;
class MontantMineur;
struct AppAvoir;
struct AppConsommationAvoir;
template <typename T> struct PageRest;
template <typename T> class ListeRestPaginee;

// What the till hands to creerVente.
struct NouvelleVente {
    QString boutiqueId;
    QString auteurId;
    QString employeId;
    std::optional<QString> clientId;
    bool enLigne = true;
    QList<AppLigneVente> lignes;
    QList<AppPaiement> paiements;
    Nombre remiseGlobale;
    bool avecTva = false;
    QString modePrix = QStringLiteral("ht");
    int decimales = 0;
    std::optional<QString> sessionCaisseId; // none when the till mode is libre
    bool livraisonDifferee = false;         // paid now, delivered later
    std::optional<QString> notes;
    bool afficherNotesFacture = true;
    std::optional<Nombre> surplus; // change left as a credit note
};

// The shop's counter sales: lot allocation of sold quantities and the sales' creation. Every
// operation takes the shop id. Stateless.
class VenteRepository final
{
public:
    VenteRepository(BaseDocuments& documents, std::shared_ptr<AppDatabase> database);

    // What the article's stock document holds to take by hand, lot by lot then lot-less by location;
    // empty without a stock document.
    QCoro::Task<QList<AppRepartitionLot>> listerLotsDisponibles(QString articleId, QString boutiqueId) const;
    // The split of quantite by the stock-exit strategy (fefo, fifo, lifo, manuel); empty when the
    // stock cannot cover it all.
    QCoro::Task<QList<AppRepartitionLot>>
    suggererRepartition(QString articleId, QString boutiqueId, Nombre quantite, QString strategie) const;
    // A combination line with a split per stocked component (none for a service; a component not
    // cached is left out). Throws Erreur "Stock insuffisant pour composer "<nom>" — …." when a component
    // cannot be covered.
    QCoro::Task<AppLigneVente>
    preparerLigneCombinaison(QString articleId,
                             QString boutiqueId,
                             QList<Carte> composants,
                             bool estLocation,
                             QString nom,
                             Nombre prixUnitaire,
                             Nombre qte,
                             std::optional<QString> ref,
                             Nombre remiseLigne,
                             QString strategie,
                             bool estForfait = false,
                             std::optional<Nombre> nombreSeances = std::nullopt) const;

    // Online: the invoice number from the backend, then the sale, the client's receivable and credit
    // notes and the surplus credit note in one transaction; offline: a provisional number and a queued
    // creation_vente. Throws Erreur with the French message of a refused sale; nothing is written then.
    QCoro::Task<AppResultatCreationVente> creerVente(NouvelleVente vente) const;
    // The key of the shop's open sales list: "ventes/<b>/toutes", or "ventes/<b>/employe:<id>".
    static QString cleListeRest(const QString& boutiqueId,
                                const std::optional<QString>& employeId = std::nullopt);
    // Whether the client is the shop's walk-in client: false without client or document. When the kit
    // cannot answer offline, the client's cached row tells (false without one).
    QCoro::Task<bool> resoudreEstClientDivers(QString boutiqueId, std::optional<QString> clientId) const;
    // The record's client_est_divers when known, else resolved from its client.
    QCoro::Task<bool> estClientDiversResolu(QString boutiqueId, AppVenteResume vente) const;

    // A queued creation_vente sent: stored "validee" with its number, or "conflit_stock" with an alert
    // when the credit-note balance or the stock no longer allow it. Its documents take ids derived from
    // the operation id, so a replay relaunched after a partial failure stores the sale once.
    QCoro::Task<> rejouerCreationVente(OperationRejouee operation) const;
    // A "stock" conflict with new quantities by article id (0 or less drops the line): "validee" with a
    // new number when the stock covers it (the remaining balance, receivable and credit-note draw made
    // as the replay does), else still "conflit_stock" with the new shortfalls.
    QCoro::Task<AppResultatCreationVente> revaliderVenteConflitStock(QString auteurId,
                                                                     QString boutiqueId,
                                                                     int decimales,
                                                                     QHash<QString, Nombre> quantites,
                                                                     QString strategie,
                                                                     AppVenteResume vente) const;
    // Marks a sale still in conflict "annulee", nothing else; one that was cancelled or revalidated
    // meanwhile is refused with a French message.
    QCoro::Task<> annulerVenteConflitStock(QString auteurId, QString boutiqueId, QString venteId) const;
    // Cancels the stored sale and refunds what was paid, directly or as a credit note to clientAvoirId,
    // with the journal entry, in one transaction. Throws Erreur "Cette vente est déjà annulée." or
    // "Un client est requis pour générer un avoir.". The backend gives the stock back.
    QCoro::Task<> annulerVente(QString auteurNom,
                               QString auteurId,
                               QString boutiqueId,
                               std::optional<QString> clientAvoirId,
                               bool enAvoir,
                               AppVenteResume vente) const;
    // "reserve_paye" → "livre"; the backend takes the reserved goods out of the stock.
    QCoro::Task<> confirmerLivraison(QString auteurId, QString boutiqueId, QString venteId) const;

    Flux<std::optional<AppVenteResume>> ecouterVente(const QString& boutiqueId, const QString& venteId) const;
    static QCoro::Task<std::optional<AppVenteResume>> lireVenteRest(QString boutiqueId, QString venteId);
    // The id under which the replay of the queued operation stores its sale (validated or in conflict).
    static QString idVenteRejouee(const QString& idOperation);
    // "vente/<b>/<id>", the sale detail's key in the registry of REST lists.
    static QString cleDetailRest(const QString& boutiqueId, const QString& venteId);
    // The shop's sales (one employee's when given), date descending, strictly older than the cursor.
    static QCoro::Task<PageRest<AppVenteResume>> lirePageVentesRest(QString boutiqueId,
                                                                    std::optional<Valeur> curseur,
                                                                    std::optional<QString> employeId,
                                                                    int taillePage);
    // The paginated holder of the sales list kept under cleListeRest.
    static std::shared_ptr<ListeRestPaginee<AppVenteResume>>
    nouvelleListeVentesRest(const QString& boutiqueId, const std::optional<QString>& employeId);
    static QCoro::Task<QList<AppVenteResume>> lireVentesNonSoldeesDuClientRest(QString boutiqueId,
                                                                               QString clientId);
    Flux<std::optional<AppAvoir>> ecouterAvoir(const QString& boutiqueId, const QString& avoirId) const;
    Flux<QList<AppConsommationAvoir>> ecouterConsommationsAvoir(const QString& boutiqueId,
                                                                const QString& avoirId) const;
    Flux<QList<AppAvoir>> ecouterAvoirsDuClient(const QString& boutiqueId, const QString& clientId) const;
    Flux<QList<AppAvoir>> ecouterAvoirsDeVente(const QString& boutiqueId, const QString& venteId) const;

private:
    // What one transaction writes for a sale: the sale (whole, or its given fields), the receivable
    // increment, the credit-note draw oldest first and the surplus credit note. With siAbsente, nothing
    // is written when the sale already exists (false is returned then).
    struct EcritureVente {
        QString boutiqueId;
        QString venteId;
        std::optional<QString> clientId;
        Carte champs;
        bool miseAJour = false;
        bool siAbsente = false;
        bool siEnConflit = false; // refused unless the stored sale is still in stock conflict
        Nombre reste;
        Nombre montantAvoir;
        Nombre surplus; // kept as a credit note when above 0
        int decimales = 0;
        QString auteurId;
    };
    QCoro::Task<bool> ecrireVente(EcritureVente ecriture) const;
    QCoro::Task<> verifierSoldeAvoir(QString boutiqueId, QString clientId, MontantMineur montantAvoir) const;
    QCoro::Task<AppResultatCreationVente>
    creerVenteEnLigne(NouvelleVente vente, Carte document, Nombre reste, Nombre montantAvoir) const;
    QCoro::Task<> creerVenteEnConflit(
        QString boutiqueId, Carte details, QString motif, Carte payload, QString idOperation) const;
    struct Demande {
        QString articleId;
        QString nom;
        Nombre quantite;
    };
    // The requested quantities against qte_disponible: the conflict lines (with tous, one per article).
    QCoro::Task<Liste> manquesDeStock(QString boutiqueId, QList<Demande> demandes, bool tous = false) const;
    Flux<QList<AppAvoir>>
    avoirsOu(const QString& boutiqueId, const QString& champ, const QString& valeur) const;
    QCoro::Task<AppResultatCreationVente> creerVenteHorsLigne(NouvelleVente vente, Carte payload) const;
    QCoro::Task<Carte> lireStock(QString articleId, QString boutiqueId) const;

    BaseDocuments& m_documents;
    std::shared_ptr<AppDatabase> m_database;
};
