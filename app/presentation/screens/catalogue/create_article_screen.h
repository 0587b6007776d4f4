/*
 * Keeps the whole state of the article form in one object: choices such as type, ids, flags and
 * lists live in members, while typed text stays in the fields and is parsed when a total or a save
 * needs it. The construire methods create the widgets, and the mettreAJour methods redraw them
 * from the members, so code that changes a member calls one of these afterwards. Saving runs
 * verifier() first, then infosGenerales() and blocs() turn members and fields into the models that
 * valider() hands to the repository. The coroutines may outlive the screen and have to check this
 * after each wait.
 */
#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QString>

#include "app/data/local/tables/articles_table.h"
#include "app/data/models/catalogue/app_article.h"
#include "app/data/models/catalogue/app_config_tva.h"
#include "app/domain/finance/calcul_tva.h"
#include "app/presentation/widgets/champs/search_select_item.h"
#include "platform/state/flux.h"
#include "platform/state/vue_observatrice.h"

struct AppResultatPrfCombinaison;
struct BlocsArticle;
class AppTextField;
class ExtensibleCatalogField;
class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QVBoxLayout;
class SearchSelectField;
enum class AppTypeCompte;

// The one form that creates (no article given) and edits an article of the active shop: goods, a
// service or a combination. It loads the shop's VAT setting, the locations, the suppliers and the
// candidate components, then shows one scrolling column ("formulaireArticle"); "erreurChargement" when
// the loading fails. The main button ("boutonEnregistrer") checks and saves through ArticleRepository,
// the error above it ("erreurArticle"), and closes the form.
class CreateArticleScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CreateArticleScreen)

public:
    CreateArticleScreen(Conteneur& conteneur, std::optional<AppArticle> article, QWidget* parent = nullptr);
    ~CreateArticleScreen() override;

    // The presence of m_article alone separates editing from creating; valider() uses the same
    // test to choose between modifierArticle() and creerArticle().
    bool enModification() const { return m_article.has_value(); }
    bool chargement() const { return m_chargement; }
    bool enregistrement() const { return m_enregistrement; }
    const QString& articleId() const { return m_articleId; }
    // The label of the sale price, before the rental duration.
    QString libellePrixBase() const;
    std::optional<ResultatTva> apercuTva() const;
    AppResultatPrfCombinaison prfCalcule() const;

    // The text put in a prefilled field: 19 rather than 19.0, 19.25 as it is.
    static QString formaterNombre(Nombre n);
    static QString libelleUniteDuree(const QString& unite, bool pluriel);

private:
    void remplirEtat();
    QCoro::Task<> initialiserAsync();
    QCoro::Task<std::optional<QString>>
    resoudreCatalogueLegacy(QString uid, QString boutiqueId, QString catalogue, QString valeur);
    void lirePermissions(Lecteur& l);
    bool permis(const QString& action, const QString& module) const;

    void construireFormulaire();
    void construireGeneral(QVBoxLayout* colonne, QWidget* parent);
    void construireEssentielsType(QVBoxLayout* colonne, QWidget* parent);
    void construireOptionsAvancees(QVBoxLayout* colonne, QWidget* parent);
    void construireStock(QVBoxLayout* colonne, QWidget* parent);
    void construireService(QVBoxLayout* colonne, QWidget* parent);
    void construireAchat(QVBoxLayout* colonne, QWidget* parent);
    void construireCombinaison(QVBoxLayout* colonne, QWidget* parent);
    void construireCoutCombinaison(QVBoxLayout* colonne, QWidget* parent);
    void mettreAJourChampsCatalogue();
    void rafraichirApercu();
    void mettreAJour();
    void mettreAJourConditionnements();
    void mettreAJourComposants();
    void mettreAJourPanneaux();
    // The physical products and services a combination may hold, this article excepted.
    void retenirCandidats(const QList<ArticlesTableData>& lignes);
    void afficherErreurChargement(const QString& message);

    // Without an index the dialog's result is appended; with one it replaces that entry.
    // ouvrirDialogueComposant() follows the same convention.
    QCoro::Task<> ouvrirDialogueConditionnement(std::optional<int> indexAModifier);
    void supprimerConditionnement(int index);
    // Gives the id of the record just created, or nullopt when the user cancels, the creation
    // fails or the new record is not found again. creerEmplacementRapide() does the same for
    // locations.
    QCoro::Task<std::optional<QString>> creerFournisseurRapide(QString texte);
    QCoro::Task<std::optional<QString>> creerEmplacementRapide(QString texte);
    QCoro::Task<> ouvrirDialogueComposant(std::optional<int> indexAModifier);
    void supprimerComposant(int index);
    QString nomArticle(const QString& id) const;

    // Gives the message of the first rule broken, or nullopt when the form may be saved.
    std::optional<QString> verifier() const;
    AppArticleInfosGenerales infosGenerales() const;
    BlocsArticle blocs() const;
    QCoro::Task<> valider();

    // The article as it was stored. Values that the form does not edit, such as the reference or
    // the computed costs, are copied back from here on saving.
    std::optional<AppArticle> m_article;
    QString m_type = QStringLiteral("physique");
    std::optional<QString> m_categorieId;
    // The article's own VAT switch. It counts on saving only while m_configTva.tvaActive is set
    // for the shop.
    bool m_tvaActive = false;
    QString m_statut = QStringLiteral("actif");
    AppConfigTva m_configTva;
    int m_decimales = 0;
    std::optional<QString> m_uniteBaseId;
    std::optional<QString> m_emplacementPrefereId;
    // One map per packaging, with the keys "nom" and "facteur". The buttons of a row hold its
    // index in this list, so the rows must be redrawn after a change.
    QList<Carte> m_conditionnements;
    QList<SearchSelectItem> m_emplacements;
    // Lifts the obligation to give a duration for a service, and makes blocs() drop a duration
    // that was typed.
    bool m_sansDureeFixe = false;
    std::optional<QString> m_fournisseurPrincipalId;
    QList<SearchSelectItem> m_fournisseurs;
    std::optional<QString> m_photoUrl;
    // The id handed to creerArticle() for a new article; editing uses m_article->id instead.
    QString m_articleId;
    // One map per component, with the keys "article_id" and "quantite". A package must hold
    // exactly one, a service.
    QList<Carte> m_composants;
    // Serves both as the choices of the component dialog and as the lookup for the names, types
    // and prices of the components already added.
    QList<ArticlesTableData> m_articlesCandidats;
    bool m_lectureCandidats = false; // a component's dialog is about to open
    Abonnement m_abonnementArticles;
    // Rental and package exclude each other: checking one box unchecks the other, and both may be
    // off.
    bool m_estLocation = false;
    bool m_estForfait = false;
    QString m_uniteDureeLocation = QStringLiteral("jour");
    bool m_visibleExterne = false;
    // True from the start of a save until its end; valider() returns at once while it is set.
    bool m_enregistrement = false;
    bool m_chargement = true;
    std::optional<QString> m_erreur;

    // The shop and the user that writes are made under. While either is empty, valider() and the
    // two quick creations return without writing.
    QString m_boutiqueId;
    QString m_uid;
    Carte m_permissions;
    std::optional<AppTypeCompte> m_typeCompte;

    // These fields must exist before the construire methods run, because those move them into
    // their section with setParent() and do not create them.
    AppTextField* m_nom = nullptr;
    AppTextField* m_prix = nullptr;
    AppTextField* m_taux = nullptr;
    AppTextField* m_seuilMin = nullptr;
    AppTextField* m_seuilMax = nullptr;
    AppTextField* m_lotCommande = nullptr;
    AppTextField* m_delaiReappro = nullptr;
    AppTextField* m_dureeExecution = nullptr;
    AppTextField* m_ressource = nullptr;
    AppTextField* m_disponibilite = nullptr;
    AppTextField* m_nbMaxRdv = nullptr;
    AppTextField* m_prixAchat = nullptr;
    AppTextField* m_tarifGrossiste = nullptr;
    AppTextField* m_tarifVip = nullptr;
    AppTextField* m_codeBarre = nullptr;
    AppTextField* m_description = nullptr;
    AppTextField* m_dureeLocation = nullptr;

    QLabel* m_titre = nullptr;
    QVBoxLayout* m_zoneCorps = nullptr;
    QPointer<QWidget> m_corps;
    QWidget* m_formulaire = nullptr;
    QList<QRadioButton*> m_choixType;
    QVBoxLayout* m_zoneCategorie = nullptr;
    QVBoxLayout* m_zoneUnite = nullptr;
    QPointer<ExtensibleCatalogField> m_champCategorie;
    QPointer<ExtensibleCatalogField> m_champUnite;
    QCheckBox* m_caseTva = nullptr;
    QLabel* m_apercu = nullptr;
    QComboBox* m_choixStatut = nullptr;
    QWidget* m_blocVisible = nullptr;
    QWidget* m_essentielsPhysique = nullptr;
    QWidget* m_essentielsService = nullptr;
    QWidget* m_essentielsCombinaison = nullptr;
    QCheckBox* m_caseSansDuree = nullptr;
    QWidget* m_blocStock = nullptr;
    QWidget* m_blocService = nullptr;
    QWidget* m_blocAchat = nullptr;
    QWidget* m_blocCout = nullptr;
    QVBoxLayout* m_listeConditionnements = nullptr;
    SearchSelectField* m_champEmplacement = nullptr;
    SearchSelectField* m_champFournisseur = nullptr;
    QLabel* m_prixAchatMasque = nullptr;
    QLabel* m_panneauPrf = nullptr;
    QCheckBox* m_caseLocation = nullptr;
    QCheckBox* m_caseForfait = nullptr;
    QWidget* m_ligneDureeLocation = nullptr;
    QComboBox* m_choixUniteDuree = nullptr;
    QLabel* m_panneauForfait = nullptr;
    QVBoxLayout* m_listeComposants = nullptr;
    // Hidden once a package has its component.
    QWidget* m_ajouterComposant = nullptr;
    QLabel* m_coutCombinaison = nullptr;
    QLabel* m_introuvables = nullptr;
    QLabel* m_texteErreur = nullptr;
    QWidget* m_boutonEnregistrer = nullptr;
    QWidget* m_indicateurEnregistrement = nullptr;
};
