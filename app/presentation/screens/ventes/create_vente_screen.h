#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include "app/core/models/app_ligne_vente.h"
#include "app/data/local/tables/articles_table.h"
#include "app/data/local/tables/clients_table.h"
#include "app/data/models/agenda/app_rdv.h"
#include "app/data/models/caisse/app_configs_caisse.h"
#include "app/data/models/catalogue/app_config_tva.h"
#include "app/data/models/stock/app_repartition_lot.h"
#include "app/data/models/ventes/app_bon_commande_client.h"
#include "app/data/models/ventes/app_devis.h"
#include "platform/state/flux.h"
#include "platform/state/vue_observatrice.h"
#include "platform/values/nombre.h"

class BarcodeScanButton;
class BonCommandeClientRepository;
class DevisRepository;
class RdvRepository;
class QCheckBox;
class QLabel;
class QVBoxLayout;
class ResumeTotauxCard;
class SearchSelectField;
struct ResultatTotaux;
struct AppResultatCreationVente;
enum class AppTypeCompte;

// The till of the active shop: the cart filled from the cached articles, with the lot shares of stocked
// lines, prices, discounts and totals. Opened empty or with a quote, a client order or an appointment
// that prefills the cart. Body: "indicateurChargement" while loading, "erreurChargement" when a read of
// the load failed, "accesRestreint" without creer_vente, else the scrolled column "colonneVente" with
// the article picker "choixArticle", the error box "boiteErreur" ("texteErreur", and "entrerStock" that
// opens the quick stock entry for the article found without stock), the cart ("panierVide"
// or one "carteLigne" per line), "champRemiseGlobale" and the totals card "resumeTotaux".
class CreateVenteScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CreateVenteScreen)

public:
    // At most one source document.
    CreateVenteScreen(Conteneur& conteneur,
                      std::optional<AppDevis> devis,
                      std::optional<AppBonCommandeClient> bonCommande,
                      std::optional<AppRdv> rdv,
                      QWidget* parent = nullptr);
    ~CreateVenteScreen() override;

    bool chargement() const { return m_etat.chargement; }
    bool validation() const { return m_etat.validation; }
    std::optional<QString> clientSelectionneId() const { return m_etat.clientSelectionneId; }
    QString modePrix() const { return m_etat.modePrix; }
    int nombreLignes() const { return static_cast<int>(m_etat.lignes.size()); }
    // The totals, none when calculerTotaux refuses the cart.
    std::optional<ResultatTotaux> totaux() const;

private:
    // One editable share row: the available lot (its quantity is what is available) and the typed text.
    struct _LigneRepartitionSaisie {
        AppRepartitionLot lot;
        QString texte;
    };

    struct _LignePanier {
        QString articleId;
        QString nom;
        std::optional<QString> ref;
        QString type = QStringLiteral("physique");
        Nombre prfEnc;
        Nombre qte = Nombre(1);
        std::optional<QString> qteSaisie; // typed in "Qté" and not applied yet
        Nombre prixUnitaire;
        Nombre remiseLigne;
        std::optional<QString> prixSaisi;    // typed in "Prix unit." and not applied yet
        std::optional<QString> remiseSaisie; // typed in "Remise sur cette ligne" and not applied yet
        QList<AppRepartitionLot> repartitionSuggeree;
        QList<AppRepartitionLot> lotsDisponibles;
        bool repartitionManuelle = false;
        std::optional<QList<_LigneRepartitionSaisie>> lignesEditables;
        std::optional<QList<AppRepartitionComposant>> composantsRepartition;
        bool estLocation = false;
        bool estForfait = false;
        std::optional<Nombre> nombreSeances;
        Nombre tauxTva;

        Nombre sousTotal() const;
        void disposeEditables() { lignesEditables.reset(); }
    };

    // One payment row: its mode and the texts of its amount and reference fields.
    struct _PaiementSaisi {
        QString mode = QStringLiteral("especes");
        QString montantTexte;
        QString referenceTexte;

        void dispose()
        {
            montantTexte.clear();
            referenceTexte.clear();
        }
    };

    struct _CreateVenteScreenState {
        QList<_LignePanier> lignes;
        std::optional<QString> clientSelectionneId;
        QString remiseGlobaleTexte;
        QList<_PaiementSaisi> paiements{_PaiementSaisi()};
        bool nonLivre = false;
        bool surplusVersAvoir = false;
        QString notesTexte;
        bool afficherNotesFacture = true;
        bool imprimer = true;
        QList<ArticlesTableData> articlesActifs;
        QList<ClientsTableData> clientsActifs;
        QString strategie = QStringLiteral("fefo");
        AppConfigCaisse configCaisse;
        AppConfigTva configTva;
        QString modePrix = QStringLiteral("ht");
        int decimales = 0;
        bool chargement = true;
        bool validation = false;
        std::optional<QString> erreur;
        std::optional<QString> articleSansStock;
    };

    // Loading and prefill.
    QCoro::Task<> _charger();
    void _prefillerDepuisRdv(const AppRdv& rdv);
    QCoro::Task<> _prefillerDepuisDocument(QString boutiqueId);
    const ArticlesTableData* articleActif(const QString& id) const;

    // The cart.
    std::pair<Nombre, Nombre> _prixEtTaux(const ArticlesTableData& article) const;
    QCoro::Task<> _ajouterArticleAuPanier(QString articleId);
    QCoro::Task<> _ajusterQuantiteLigne(int index, Nombre quantite);
    // Applies the quantities typed and not applied yet; false when one is refused (its message shown).
    QCoro::Task<bool> _appliquerQuantitesSaisies();
    // The typed prices and line discounts that read as numbers replace the lines' (as "Appliquer
    // prix/remise" does); the others are dropped. Redraws the cart when a text was pending.
    void _appliquerPrixRemisesSaisis();
    void _supprimerLigne(int index);
    void _chargerLignesEditables(_LignePanier& ligne, bool prefill) const;
    static QString _cleLot(const AppRepartitionLot& lot);
    Nombre _remiseGlobale() const;
    ResultatTotaux _totaux() const;
    Nombre _totalTtc() const;
    void scannerArticle(const QString& code);
    _LignePanier
    ligneService(const ArticlesTableData& article, Nombre qte, Nombre prix, Nombre remise, Nombre taux) const;
    QCoro::Task<_LignePanier> ligneCombinaison(QString boutiqueId,
                                               ArticlesTableData article,
                                               Nombre qte,
                                               Nombre prix,
                                               Nombre remise,
                                               Nombre taux) const;
    QCoro::Task<_LignePanier> lignePhysique(QString boutiqueId,
                                            ArticlesTableData article,
                                            Nombre qte,
                                            Nombre prix,
                                            Nombre remise,
                                            Nombre taux,
                                            bool suggestionRequise) const;
    void definirErreur(const std::optional<QString>& erreur);

    // Client and payments.
    static Nombre montantDe(const _PaiementSaisi& paiement);
    Nombre _totalPaye() const;
    Nombre _soldeRestant() const;
    Nombre _renduEspeces() const;
    Nombre _montantEncaisseEspeces(int index) const;
    std::optional<QString> _erreurDepassement(int index) const;
    bool _paiementAvoirSaisi() const;
    bool _vraiClientRattache() const;
    bool _choixClientVisible() const;
    void _ajouterPaiement();
    void _supprimerPaiement(int index);
    QCoro::Task<> _scannerEtSelectionnerClient(QString code);
    QCoro::Task<> _validerVente();
    QCoro::Task<std::optional<QString>> _creerClientRapide(QString texte);
    QCoro::Task<std::optional<QString>> _creerArticleRapideEtAjouter(QString texte);
    // The quick stock entry in a dialog for the article without stock, then that article added again.
    QCoro::Task<> _entrerStockPourArticle();
    std::optional<QList<AppLigneVente>> lignesVente();
    // What the marking of the sale's source needs, taken before the sale is stored.
    struct SourceVente {
        std::shared_ptr<DevisRepository> devis;
        std::shared_ptr<BonCommandeClientRepository> bonsCommande;
        std::shared_ptr<RdvRepository> rdv;
        std::optional<QString> devisId;
        std::optional<QString> bonCommandeId;
        std::optional<QString> rdvId;
    };
    // A failure of the marking is ignored.
    static QCoro::Task<> marquerSource(SourceVente source, QString uid, QString boutiqueId, QString venteId);
    // The receipt of the stored sale on this computer's thermal printer: the print message, or none.
    QCoro::Task<std::optional<QString>> _imprimerTicket(QString boutiqueId,
                                                        AppResultatCreationVente resultat);
    void reinitialiser();
    void dispose();

    // Permissions.
    void lirePermissions(Lecteur& l);
    bool permis(const QString& action, const QString& module) const;
    // Whether the shop's rights admit creating a document at that path below the shop.
    bool peutCreer(const QString& chemin) const;
    bool peutVendre() const;
    bool peutRemiser() const;
    bool peutModifierPrix() const;

    // The view.
    void construireEcran();
    void dessiner();
    void construirePage();
    void dessinerPanier();
    QWidget* carteLigne(int index, QWidget* parent);
    QWidget* sectionLots(int index, QWidget* parent);
    void construireClient(QVBoxLayout* colonne, QWidget* parent);
    void construireOptions(QVBoxLayout* colonne, QWidget* parent);
    void construirePaiement(QVBoxLayout* colonne, QWidget* parent);
    void dessinerPaiements();
    QWidget* cartePaiement(int index, QWidget* parent);
    void rafraichir();
    void rafraichirPaiements();

    std::optional<AppDevis> m_devis;
    std::optional<AppBonCommandeClient> m_bonCommande;
    std::optional<AppRdv> m_rdv;
    _CreateVenteScreenState m_etat;
    std::optional<QString> m_erreurChargement;

    std::optional<QString> m_boutiqueId;
    std::optional<Carte> m_permissions;
    std::optional<AppTypeCompte> m_typeCompte;

    bool m_scanClientVisible = false;
    Abonnement m_abonnementIdentification;

    BarcodeScanButton* m_scan = nullptr;
    QVBoxLayout* m_zoneCorps = nullptr;
    QPointer<QWidget> m_corps;
    QPointer<QWidget> m_page;
    SearchSelectField* m_choixArticle = nullptr;
    QWidget* m_boiteErreur = nullptr;
    QLabel* m_texteErreur = nullptr;
    QWidget* m_entrerStock = nullptr;
    QVBoxLayout* m_panier = nullptr;
    QPointer<QWidget> m_contenuPanier;
    QWidget* m_blocRemiseGlobale = nullptr;
    ResumeTotauxCard* m_resume = nullptr;
    QWidget* m_blocClient = nullptr;
    SearchSelectField* m_choixClient = nullptr;
    BarcodeScanButton* m_scanClient = nullptr;
    QList<QWidget*> m_entreesValidation; // disabled while a validation runs
    QWidget* m_caseNonLivre = nullptr;
    QWidget* m_caseImprimer = nullptr;
    QVBoxLayout* m_paiements = nullptr;
    QPointer<QWidget> m_contenuPaiements;
    struct VuePaiement {
        QLabel* encaisse = nullptr;
        QLabel* rendu = nullptr;
        QLabel* erreur = nullptr;
    };
    QList<VuePaiement> m_vuesPaiements;
    QWidget* m_ajouterPaiement = nullptr;
    QLabel* m_renduMonnaie = nullptr;
    QCheckBox* m_caseSurplus = nullptr;
    QLabel* m_soldeRestant = nullptr;
    QWidget* m_boutonValider = nullptr;
    QWidget* m_indicateurValidation = nullptr;
};
