/*
 * Builds the form that starts a stock count and turns its choices into an inventory. The
 * constructor lays out the widgets, then a detached load fills the article and location pickers
 * and reveals the form. The button runs creer(), which narrows the loaded articles by kind, asks
 * for confirmation when another count overlaps, reads the stock of each chosen article and hands
 * the resulting lines to the repository. mettreAJourEtat() derives what is visible and enabled
 * from m_type, m_pret, m_chargement and m_creation, so it has to run after a change to one of
 * them.
 */
#include "app/presentation/screens/stock/create_inventaire_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/data/models/stock/app_inventaire.h"
#include "app/data/repositories/catalogue/article_repository.h"
#include "app/data/repositories/stock/emplacement_repository.h"
#include "app/data/repositories/stock/inventaire_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/catalogue/article_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/providers/stock/emplacement_repository_provider.h"
#include "app/presentation/providers/stock/inventaire_repository_provider.h"
#include "app/presentation/screens/catalogue/elements_formulaire_article.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/catalogue/extensible_catalog_field.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/cloud/base_documents.h"
#include "platform/router/remplacement.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/dialogues.h"
#include "platform/values/horodatage.h"

namespace
{
// These values serve three purposes: the suffix of each chip's object name, the content of m_type,
// and the kind passed to creerInventaire(). The initial m_type in the header has to equal
// typeComplet, or no chip starts checked.
const QString typeComplet = QStringLiteral("complet");
const QString typePartiel = QStringLiteral("partiel");
const QString typeSporadique = QStringLiteral("sporadique");

// Accepts a timestamp or an ISO 8601 text. Anything else, including a text that does not parse,
// gives no date, so the lot is still kept but without an expiry.
std::optional<QDateTime> dateLotStock(const Valeur& v)
{
    if (v.estHorodatage())
        return v.versHorodatage().versQDateTimeLocale();
    if (v.estTexte()) {
        const QDateTime date = QDateTime::fromString(v.versTexte(), Qt::ISODateWithMs);
        if (date.isValid())
            return date;
    }
    return std::nullopt;
}

// A missing or non-numeric quantity counts as 0, so one malformed field does not stop the whole
// inventory.
Nombre nombreOuZero(const Valeur& v)
{
    return v.estNombre() ? Nombre::depuisValeur(v) : Nombre(0);
}

// The line of an article from its stock document, filtered on a location when one is given.
AppLigneInventaire ligneDepuisStock(const ArticlesTableData& article,
                                    const Carte& stock,
                                    const std::optional<QString>& emplacementId)
{
    AppLigneInventaire ligne;
    ligne.articleId = article.id;
    ligne.nomArticle = article.nom;
    // The expected quantity comes from a different field depending on the filter. With qte_totale
    // 10 and par_emplacement {A: 4}, filtering on A gives 4 and no filter gives 10. A stock
    // document without the per-location map gives 0 under a filter, not the total.
    if (emplacementId) {
        const Valeur& parEmplacement = stock.valeur(QStringLiteral("par_emplacement"));
        ligne.quantiteTheorique = parEmplacement.estCarte()
                                      ? nombreOuZero(parEmplacement.carte().valeur(*emplacementId))
                                      : Nombre(0);
    } else {
        ligne.quantiteTheorique = nombreOuZero(stock.valeur(QStringLiteral("qte_totale")));
    }
    QList<AppLotCompte> lots;
    const Valeur& lus = stock.valeur(QStringLiteral("lots"));
    if (lus.estListe()) {
        for (const Valeur& lot : lus.liste()) {
            // Entries that are not maps are ignored. Under a location filter a lot has to carry
            // exactly that emplacement_id, so that the lots match the quantity taken from
            // par_emplacement.
            if (!lot.estCarte() ||
                (emplacementId && lot[QStringLiteral("emplacement_id")] != Valeur(*emplacementId)))
                continue;
            const Valeur& numero = lot[QStringLiteral("num_lot")];
            const Nombre qte = nombreOuZero(lot[QStringLiteral("qte")]);
            // The stock quantity fills both quantity members, so they start out equal. A num_lot
            // that is not text leaves the lot without a number.
            lots.append(
                AppLotCompte{numero.estTexte() ? std::optional<QString>(numero.versTexte()) : std::nullopt,
                             dateLotStock(lot[QStringLiteral("date_exp")]), qte, qte});
        }
    }
    // Lot detail is attached only from two lots up, counted after the location filter. An article
    // with three lots of which one is in the chosen location therefore gets a line with a quantity
    // and no lots.
    if (lots.size() >= 2)
        ligne.lotsComptes = std::move(lots);
    return ligne;
}
} // namespace

CreateInventaireScreen::CreateInventaireScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("createInventaireScreen"));
    AppTheme::fondEcran(*this);
    const ColonneDefilante c = ecranAvecBarre(this, QStringLiteral("Nouvel inventaire"));
    m_pageChargement = pageChargement(c.contenu);
    c.colonne->addWidget(m_pageChargement, 1);
    m_formulaire = new QWidget(c.contenu);
    auto* colonne = new QVBoxLayout(m_formulaire);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(12);
    // This has to come before mettreAJourEtat() and charger(): it creates the widgets they
    // dereference and sets m_pret.
    construireFormulaire(m_formulaire, colonne);
    c.colonne->addWidget(m_formulaire);
    c.colonne->addStretch(1);
    mettreAJourEtat();
    lancerDetache(charger(), this);
}

CreateInventaireScreen::~CreateInventaireScreen() = default;

void CreateInventaireScreen::construireFormulaire(QWidget* contenu, QVBoxLayout* colonne)
{
    Conteneur& c = conteneur();
    const std::optional<QString> boutique = c.lire(activeBoutiqueIdProvider);
    const std::optional<UtilisateurCloud> utilisateur = c.lire(firebaseAuthProvider)->utilisateurActuel();
    // Decided once, while the form is being built. Without an active shop or a signed-in user it
    // stays false, and mettreAJourEtat() keeps the loading page up even after the lists have
    // arrived.
    m_pret = boutique && utilisateur;

    auto* titreMode = new QLabel(QStringLiteral("Mode"), contenu);
    appliquerStyleTexte(titreMode, AppTextStyles::texteCourant().avecGraisse(QFont::Bold));
    colonne->addWidget(titreMode);
    auto* puces = new QHBoxLayout;
    const QList<std::pair<QString, QString>> types{{typeComplet, QStringLiteral("Complet")},
                                                   {typePartiel, QStringLiteral("Partiel")},
                                                   {typeSporadique, QStringLiteral("Sporadique")}};
    for (const auto& [valeur, libelle] : types) {
        auto* puce = new QPushButton(libelle, contenu);
        puce->setObjectName(QStringLiteral("type_") + valeur);
        puce->setCheckable(true);
        // The handler captures its own copy of the value, since it runs long after the local list
        // of kinds is gone.
        const QString type = valeur;
        // A checkable button toggles itself on click, so clicking the chip already selected would
        // uncheck it. mettreAJourEtat() sets every chip again from m_type, which keeps exactly one
        // checked.
        connect(puce, &QPushButton::clicked, this, [this, type] {
            m_type = type;
            mettreAJourEtat();
        });
        m_puces.append(puce);
        puces->addWidget(puce);
    }
    puces->addStretch(1);
    colonne->addLayout(puces);

    // Both filters and their help text share one parent, so a single setVisible() shows or hides
    // them together.
    m_blocPartiel = new QWidget(contenu);
    auto* partiel = new QVBoxLayout(m_blocPartiel);
    partiel->setContentsMargins(0, 0, 0, 0);
    auto* aide = new QLabel(
        QStringLiteral(
            "Filtrez par emplacement et/ou catégorie (laissez vide pour ne pas filtrer sur ce critère)."),
        m_blocPartiel);
    aide->setWordWrap(true);
    partiel->addWidget(aide);
    m_emplacement = new SearchSelectField(QStringLiteral("Emplacement (optionnel)"), m_blocPartiel);
    m_emplacement->setObjectName(QStringLiteral("champEmplacement"));
    m_emplacement->definirPlaceholder(QStringLiteral("Tous les emplacements"));
    // The id is kept for creer() and handed back to the field as its selection. Switching to
    // another kind does not clear it; creer() ignores it unless the kind is typePartiel.
    connect(m_emplacement, &SearchSelectField::idChoisi, this, [this](const QString& id) {
        m_emplacementId = id;
        m_emplacement->definirIdSelectionne(id);
    });
    partiel->addWidget(m_emplacement);
    // The field is built even when the shop or user is absent, because mettreAJourEtat()
    // dereferences it in all cases. The form stays hidden then, as m_pret is false.
    m_categorie = new ExtensibleCatalogField(
        c,
        ParametresChampCatalogue{QStringLiteral("Catégorie (optionnel)"), boutique.value_or(QString()),
                                 QStringLiteral("categories"), utilisateur ? utilisateur->uid : QString(),
                                 QStringLiteral("Toutes les catégories"), true},
        m_blocPartiel);
    m_categorie->setObjectName(QStringLiteral("champCategorie"));
    connect(m_categorie, &SearchSelectField::idChoisi, this, [this](const QString& id) {
        m_categorieId = id;
        m_categorie->definirIdSelectionne(id);
    });
    partiel->addWidget(m_categorie);
    colonne->addWidget(m_blocPartiel);

    m_article = new SearchSelectField(QStringLiteral("Article"), contenu);
    m_article->setObjectName(QStringLiteral("champArticle"));
    connect(m_article, &SearchSelectField::idChoisi, this, [this](const QString& id) {
        m_articleId = id;
        m_article->definirIdSelectionne(id);
    });
    colonne->addWidget(m_article);

    m_erreur = ligneMessage(QStringLiteral("erreur"), CouleursApp::erreur, contenu);
    colonne->addWidget(m_erreur);
    m_creer = new BoutonOuProgression(
        QStringLiteral("Créer et démarrer le comptage"), [this] { lancerDetache(creer(), this); }, contenu);
    colonne->addWidget(m_creer);
}

void CreateInventaireScreen::mettreAJourEtat()
{
    const bool visible = m_pret && !m_chargement;
    m_pageChargement->setVisible(!visible);
    m_formulaire->setVisible(visible);
    for (QPushButton* puce : m_puces) {
        // Relies on the "type_" naming given to the chips in construireFormulaire(); changing the
        // prefix in one place only would leave every chip unchecked.
        puce->setChecked(puce->objectName() == QStringLiteral("type_") + m_type);
        puce->setEnabled(!m_creation);
    }
    // For typeComplet neither the filters nor the article picker is shown.
    m_blocPartiel->setVisible(m_type == typePartiel);
    m_article->setVisible(m_type == typeSporadique);
    for (QWidget* w : std::initializer_list<QWidget*>{m_emplacement, m_categorie, m_article})
        w->setEnabled(!m_creation);
}

// Locks or unlocks the form around a creation. Each way out of creer() after the lock has to
// release it while the screen still exists, or the inputs stay disabled.
void CreateInventaireScreen::definirCreation(bool enCours)
{
    m_creation = enCours;
    m_creer->definirOccupe(enCours);
    mettreAJourEtat();
}

QCoro::Task<> CreateInventaireScreen::charger()
{
    Conteneur& c = conteneur();
    const std::optional<QString> boutique = c.lire(activeBoutiqueIdProvider);
    if (!boutique)
        co_return;
    // The screen can be destroyed while the read is pending. The QPointer then becomes null, and
    // no member may be touched after the wait before it has been tested.
    QPointer<CreateInventaireScreen> moi(this);
    QCoro::Task<ArticlesEtEmplacements> lecture = lireArticlesEtEmplacements(c, *boutique);
    ArticlesEtEmplacements listes = co_await std::move(lecture);
    if (!moi)
        co_return;
    m_articles = std::move(listes.articles);
    // Only the picker is narrowed to physical articles. m_articles keeps the full loaded list,
    // which creer() filters by kind.
    m_article->definirItems(garderArticlesPhysiques(m_articles));
    QList<SearchSelectItem> items;
    for (const EmplacementsTableData& e : listes.emplacements)
        items.append({e.id, libelleEmplacement(e.site, e.warehouse, e.locationNum)});
    m_emplacement->definirItems(std::move(items));
    m_chargement = false;
    mettreAJourEtat();
}

QCoro::Task<> CreateInventaireScreen::creer()
{
    // The flag is raised before the first wait, so a second start during a creation returns here
    // instead of creating another inventory.
    if (m_creation)
        co_return;
    // Past this test m_articleId is known to be set for typeSporadique, which the dereferences
    // below depend on.
    if (m_type == typeSporadique && !m_articleId) {
        definirMessage(m_erreur, QStringLiteral("Sélectionnez un article."));
        co_return;
    }
    Conteneur& c = conteneur();
    const std::optional<QString> boutique = c.lire(activeBoutiqueIdProvider);
    const std::optional<UtilisateurCloud> utilisateur = c.lire(firebaseAuthProvider)->utilisateurActuel();
    if (!boutique || !utilisateur)
        co_return;
    QPointer<CreateInventaireScreen> moi(this);
    definirCreation(true);
    definirMessage(m_erreur, std::nullopt);

    QList<ArticlesTableData> choisis;
    // Complete keeps every loaded article, sporadic keeps the one with the selected id, and
    // partial keeps those of the chosen category, or all of them when none is chosen. The location
    // plays no part here; it only affects the quantities read later.
    for (const ArticlesTableData& a : m_articles) {
        if (m_type == typeSporadique
                ? a.id == *m_articleId
                : (m_type != typePartiel || !m_categorieId || a.categorieId == *m_categorieId))
            choisis.append(a);
    }
    // The form is already locked at this point, so it has to be released before leaving.
    if (choisis.isEmpty()) {
        definirMessage(m_erreur, QStringLiteral("Aucun article ne correspond à ce filtre."));
        definirCreation(false);
        co_return;
    }
    // A location left over from an earlier visit to the partial kind must not restrict the
    // quantities of another kind.
    const std::optional<QString> emplacement = m_type == typePartiel ? m_emplacementId : std::nullopt;
    // Three shapes reach the repository: no filter for a complete count, a map for a partial one,
    // which is empty when neither criterion was chosen, and the article id for a sporadic one.
    std::optional<Carte> filtre;
    if (m_type == typePartiel) {
        filtre = Carte();
        if (m_emplacementId)
            filtre->inserer(QStringLiteral("emplacement_id"), *m_emplacementId);
        if (m_categorieId)
            filtre->inserer(QStringLiteral("categorie_id"), *m_categorieId);
    } else if (m_type == typeSporadique) {
        filtre = Carte{{QStringLiteral("article_id"), *m_articleId}};
    }
    const QString type = m_type;
    std::exception_ptr echec;
    std::optional<QString> cree;
    try {
        const std::shared_ptr<InventaireRepository> depot = c.lire(inventaireRepositoryProvider);
        QStringList ids;
        for (const ArticlesTableData& a : choisis)
            ids.append(a.id);
        QCoro::Task<QStringList> recherche = depot->chercherArticlesEnConflit(ids, *boutique);
        const QStringList conflits = co_await std::move(recherche);
        bool continuer = true;
        // The dialog needs a live screen as its parent, hence the test on moi. Declining leaves
        // cree empty, so the form is unlocked below with no error and no inventory.
        if (!conflits.isEmpty() && moi) {
            OptionsConfirmation options;
            options.titre = QStringLiteral("Inventaire en cours détecté");
            options.message =
                QStringLiteral(
                    "Un inventaire en cours existe déjà sur %1 article(s) commun(s). Continuer peut créer un "
                    "conflit si les deux sessions sont validées séparément — la validation de la plus "
                    "ancienne pourrait alors être automatiquement rejetée.")
                    .arg(conflits.size());
            options.libelleConfirmer = QStringLiteral("Continuer quand même");
            continuer = co_await demanderConfirmation(this, std::move(options));
        }
        // From here to the creation only locals are used and no member of the screen, since each
        // read suspends the coroutine.
        if (moi && continuer) {
            BaseDocuments& documents = *c.lire(firestoreProvider);
            QList<AppLigneInventaire> lignes;
            // One document is awaited before the next is requested. An article without a stock
            // document gets no line: three articles of which one has none give two lines.
            for (const ArticlesTableData& a : choisis) {
                QCoro::Task<InstantaneDocument> lecture = documents.lire(
                    documents.document(QStringLiteral("boutiques/%1/stocks/%2").arg(*boutique, a.id)));
                const InstantaneDocument stock = co_await std::move(lecture);
                if (stock.existe())
                    lignes.append(ligneDepuisStock(a, stock.donnees(), emplacement));
            }
            QCoro::Task<QString> creation =
                depot->creerInventaire(utilisateur->uid, *boutique, filtre, std::move(lignes), type);
            cree = co_await std::move(creation);
        }
    } catch (...) {
        // Kept rather than handled here, so that success and failure both pass the same test on
        // moi and the same unlocking.
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    definirCreation(false);
    if (echec) {
        definirMessage(m_erreur, texteEchecOperation(echec));
        co_return;
    }
    // Replacing the route comes last because it takes this screen away; nothing may use the screen
    // after it.
    if (cree) {
        remplacer(*c.lire(appRouterProvider), QStringLiteral("/inventaires/%1/comptage").arg(*cree), *cree);
    }
}
