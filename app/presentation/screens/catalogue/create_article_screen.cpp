/*
 * Runs the form that creates or edits an article: physical product, service or combination. The
 * constructor makes the text fields, copies a given article into fields and members, and shows a
 * loading page while initialiserAsync reads VAT settings, candidates and catalogue ids.
 * construireFormulaire then places those same fields in sections and builds the rest. From there
 * the members hold the state: handlers change a member and call mettreAJour, which pushes
 * everything back to the widgets, while typing a price, rate or rental duration refreshes just the
 * computed texts. Until m_formulaire is set, refreshes do nothing.
 */
#include "app/presentation/screens/catalogue/create_article_screen.h"

#include <cmath>

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/repositories/achats/fournisseur_repository.h"
#include "app/data/models/catalogue/app_catalog_item.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/data/repositories/catalogue/article_repository.h"
#include "app/data/repositories/catalogue/catalog_repository.h"
#include "app/data/repositories/stock/emplacement_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/roles/permissions.h"
#include "app/presentation/providers/achats/fournisseur_repository_provider.h"
#include "app/presentation/providers/catalogue/article_repository_provider.h"
#include "app/presentation/providers/catalogue/catalog_repository_provider.h"
#include "app/presentation/providers/money/config_tva_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/providers/stock/emplacement_repository_provider.h"
#include "app/presentation/screens/catalogue/elements_formulaire_article.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/catalogue/article_photo_field.h"
#include "app/presentation/widgets/catalogue/extensible_catalog_field.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/barcode_scan_button.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/values/texte_erreur.h"

namespace
{
// An absent number gives an empty field, whereas a stored 0 still shows as a number; the two must
// stay distinct in the form.
QString texteStocke(const std::optional<Nombre>& n)
{
    return n ? n->texte() : QString();
}

QString texteOptionnel(const std::optional<QString>& t)
{
    return t.value_or(QString());
}

// Offers active locations alone, so one with another status cannot be newly chosen from this list.
QList<SearchSelectItem> itemsEmplacements(const QList<EmplacementsTableData>& lignes)
{
    QList<SearchSelectItem> items;
    for (const EmplacementsTableData& e : lignes)
        if (e.statut == QLatin1String("actif"))
            items.append({e.id, libelleEmplacement(e.site, e.warehouse, e.locationNum)});
    return items;
}

QList<SearchSelectItem> itemsFournisseurs(const QList<FournisseursTableData>& lignes)
{
    QList<SearchSelectItem> items;
    for (const FournisseursTableData& f : lignes)
        if (f.statut == QLatin1String("actif"))
            items.append({f.id, f.raisonSociale});
    return items;
}
} // namespace

// An absent article means creation and a present one means editing. The screen keeps its own copy,
// which initialiserAsync still reads after its waits.
CreateArticleScreen::CreateArticleScreen(Conteneur& conteneur,
                                         std::optional<AppArticle> article,
                                         QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_article(std::move(article))
{
    setObjectName(QStringLiteral("createArticleScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    auto* barre = new BarreApplication(QString(), this);
    // The bar starts with an empty title, and its label is looked up by object name because the
    // title changes with the article type. The label must keep this name, since the pointer is
    // used unchecked.
    m_titre = barre->findChild<QLabel*>(QStringLiteral("titreBarre"));
    colonne->addWidget(barre);
    m_zoneCorps = new QVBoxLayout;
    colonne->addLayout(m_zoneCorps, 1);

    // The fields are made before anything is loaded, so that remplirEtat and initialiserAsync can
    // write into them. The section builders later move these same widgets into place, which keeps
    // their text.
    const auto champ = [this](const QString& nom, const QString& libelle, const QString& indication) {
        return champTexte(nom, libelle, indication, QString(), this);
    };
    const QString optionnel = QStringLiteral("Optionnel");
    m_nom = champ(QStringLiteral("champNom"), QString(), QString());
    m_prix = champ(QStringLiteral("champPrix"), QString(), QStringLiteral("Ex : 1000"));
    m_taux = champ(QStringLiteral("champTaux"), QStringLiteral("Taux TVA (%)"), QStringLiteral("Ex : 19,25"));
    m_seuilMin = champ(QStringLiteral("champSeuilMin"), QStringLiteral("Seuil de stock minimal"), optionnel);
    m_seuilMax = champ(QStringLiteral("champSeuilMax"), QStringLiteral("Seuil de stock maximal"), optionnel);
    m_lotCommande = champ(QStringLiteral("champLotCommande"), QStringLiteral("Lot de commande"), optionnel);
    m_delaiReappro = champ(QStringLiteral("champDelaiReappro"),
                           QStringLiteral("Délai de réapprovisionnement (jours)"), optionnel);
    m_dureeExecution = champ(QStringLiteral("champDureeExecution"),
                             QStringLiteral("Durée d'exécution (minutes)"), QStringLiteral("Ex : 30"));
    m_ressource = champ(QStringLiteral("champRessource"), QStringLiteral("Ressource nécessaire"),
                        QStringLiteral("Ex : Collaborateur Coiffeur, Salle 2"));
    m_disponibilite = champ(QStringLiteral("champDisponibilite"), QStringLiteral("Disponibilité"),
                            QStringLiteral("Ex : Lun-Sam 9h-18h"));
    m_nbMaxRdv = champ(QStringLiteral("champNbMaxRdv"), QStringLiteral("Nombre max de RDV simultanés"),
                       QStringLiteral("Ex : 1"));
    m_prixAchat = champ(QStringLiteral("champPrixAchat"), QStringLiteral("Prix d'achat habituel"),
                        QStringLiteral("Ex : 1"));
    m_tarifGrossiste =
        champ(QStringLiteral("champTarifGrossiste"), QStringLiteral("Tarif grossiste"), optionnel);
    m_tarifVip = champ(QStringLiteral("champTarifVip"), QStringLiteral("Tarif VIP"), optionnel);
    m_codeBarre = champ(QStringLiteral("champCodeBarre"), QStringLiteral("Code-barres"),
                        QStringLiteral("Optionnel — saisie ou scan"));
    m_description = champ(QStringLiteral("champDescription"), QStringLiteral("Description"), optionnel);
    m_dureeLocation =
        champ(QStringLiteral("champDureeLocation"), QStringLiteral("Durée"), QStringLiteral("Ex : 3"));
    // Until they are placed, the fields are loose children of the screen and would be drawn over
    // the loading page. construireFormulaire shows them again.
    for (AppTextField* f : findChildren<AppTextField*>())
        f->hide();

    // Filled before the signals below are connected, so loading the stored texts triggers no
    // preview.
    remplirEtat();
    connect(m_prix->saisie(), &QLineEdit::textChanged, this, [this] { rafraichirApercu(); });
    connect(m_taux->saisie(), &QLineEdit::textChanged, this, [this] { rafraichirApercu(); });
    connect(m_dureeLocation->saisie(), &QLineEdit::textChanged, this, [this] { rafraichirApercu(); });
    m_titre->setText(titreFormulaireArticle(m_type, enModification()));
    remplacerCorpsEcran(m_corps, pageChargement(this), m_zoneCorps);

    // This may run before the form exists; lirePermissions then just stores what it read.
    partie([this](Lecteur& l) { lirePermissions(l); });
    lancerDetache(initialiserAsync(), this);
}

CreateArticleScreen::~CreateArticleScreen()
{
    // The subscription's callback holds a bare pointer to this screen, so it has to stop before
    // the members are destroyed.
    m_abonnementArticles.annuler();
}

// Sets the starting values of a new article, then overwrites them from the given one. Boxes and
// choices do not exist yet, so their values go to members that the section builders read later.
// Category and base unit are not copied here: initialiserAsync has to resolve them to catalogue
// ids first.
void CreateArticleScreen::remplirEtat()
{
    // Starting values for a new article; a stored service or purchase configuration replaces them
    // below.
    m_nbMaxRdv->definirTexte(QStringLiteral("1"));
    m_prixAchat->definirTexte(QStringLiteral("1"));
    if (!m_article)
        return;
    const AppArticle& a = *m_article;
    const AppArticleInfosGenerales& g = a.infosGenerales;
    // An article stored without a type is treated as a physical product.
    m_type = a.type.isEmpty() ? QStringLiteral("physique") : a.type;
    m_articleId = a.id;
    m_nom->definirTexte(g.nom);
    m_prix->definirTexte(g.prixVenteHt.texte());
    // A zero rate is shown as an empty field, which apercuTva reads back as 0.
    m_taux->definirTexte(g.tva == Nombre(0) ? QString() : g.tva.texte());
    m_tvaActive = g.tvaActive;
    m_statut = g.statut.isEmpty() ? QStringLiteral("actif") : g.statut;
    m_codeBarre->definirTexte(texteOptionnel(g.codeBarre));
    m_description->definirTexte(texteOptionnel(g.description));
    m_photoUrl = g.photoUrl;
    m_visibleExterne = g.visibleExterne;
    // The tariffs are a free map, so a missing or non-numeric entry gives an empty field and not a
    // false price.
    const auto tarif = [&g](const QString& cle) {
        return g.tarifs.valeur(cle).estNombre() ? Nombre::depuisValeur(g.tarifs.valeur(cle)).texte()
                                                : QString();
    };
    m_tarifGrossiste->definirTexte(tarif(QStringLiteral("grossiste")));
    m_tarifVip->definirTexte(tarif(QStringLiteral("vip")));
    if (a.configStock) {
        const AppArticleConfigStock& s = *a.configStock;
        m_seuilMin->definirTexte(texteStocke(s.seuilMin));
        m_seuilMax->definirTexte(texteStocke(s.seuilMax));
        m_lotCommande->definirTexte(texteStocke(s.lotCommande));
        m_delaiReappro->definirTexte(texteStocke(s.delaiReappro));
        m_conditionnements = s.conditionnements;
    }
    if (a.configService) {
        const AppArticleConfigService& s = *a.configService;
        m_dureeExecution->definirTexte(texteStocke(s.dureeExecutionMinutes));
        // The box is derived, not stored: a service with a duration of 30 leaves it clear, one
        // with no duration ticks it, and another type leaves it clear. A service with no service
        // configuration at all is ticked by the else branch.
        m_sansDureeFixe = a.estService() && !s.dureeExecutionMinutes;
        m_ressource->definirTexte(texteOptionnel(s.ressourceNecessaire));
        m_disponibilite->definirTexte(texteOptionnel(s.disponibilite));
        m_nbMaxRdv->definirTexte(s.nbMaxRdvSimultanes.texte());
    } else {
        m_sansDureeFixe = a.estService();
    }
    if (a.configAchat) {
        m_fournisseurPrincipalId = a.configAchat->fournisseurPrincipalId;
        m_prixAchat->definirTexte(a.configAchat->prixAchatPrincipalEnc.texte());
    }
    m_composants = a.composants.value_or(QList<Carte>());
    m_estLocation = a.estLocation;
    m_estForfait = a.estForfait;
    m_dureeLocation->definirTexte(texteStocke(a.dureeLocation));
    // The rental unit falls back to the day when the article has none.
    m_uniteDureeLocation = a.uniteDureeLocation.value_or(QStringLiteral("jour"));
}

// Loads in sequence: shop and user, VAT settings, article candidates, locations, suppliers, then
// the default supplier of a new article or the catalogue ids of an existing one. The form is built
// last, because its fields take these values when they are created.
QCoro::Task<> CreateArticleScreen::initialiserAsync()
{
    // The screen may be closed during any wait. Each co_await is therefore followed by a check of
    // this pointer before a member is touched.
    QPointer<CreateArticleScreen> moi(this);
    const std::optional<QString> boutique = conteneur().lire(activeBoutiqueIdProvider);
    QCoro::Task<std::optional<UtilisateurCloud>> lectureUtilisateur = conteneur().attendre(authStateProvider);
    const std::optional<UtilisateurCloud> utilisateur = co_await std::move(lectureUtilisateur);
    // Without a shop or a user there is nothing to load for, and the loading page stays.
    if (!moi || !boutique || !utilisateur)
        co_return;
    m_boutiqueId = *boutique;
    m_uid = utilisateur->uid;

    // VAT settings have their own try block: if they cannot be read, the form still opens with the
    // default settings. A failure in the next block shows an error in place of the form.
    try {
        QCoro::Task<AppConfigTva> lectureTva = conteneur().attendre(configTvaProvider);
        const AppConfigTva config = co_await std::move(lectureTva);
        if (!moi)
            co_return;
        QCoro::Task<int> lectureDecimales = conteneur().attendre(decimalesDeviseBoutiqueProvider);
        const int decimales = co_await std::move(lectureDecimales);
        if (!moi)
            co_return;
        // Stored once both reads have succeeded, so a failure of the second does not leave new
        // settings beside old decimals.
        m_configTva = config;
        m_decimales = decimales;
        // A new article in a shop with VAT starts as taxable. The default rate is proposed if the
        // field is still blank and the rate is not zero.
        if (config.tvaActive && !m_article) {
            m_tvaActive = true;
            if (m_taux->texte().trimmed().isEmpty() && config.tauxDefaut != Nombre(0))
                m_taux->definirTexte(formaterNombre(config.tauxDefaut));
        } else if (config.tvaActive && config.modeTtc()) {
            // VAT is active here, so the first test can have failed just because an article is
            // present; that is why m_article can be dereferenced. remplirEtat showed the price
            // before tax, but in this mode the field holds the price with tax. A stored one is
            // used first, otherwise it is computed: 1000 before tax at 10 % becomes 1100.
            const AppArticleInfosGenerales& g = m_article->infosGenerales;
            Nombre x = g.prixVenteHt;
            if (g.prixVenteTtc) {
                x = *g.prixVenteTtc;
            } else {
                const Nombre taux = g.tvaActive ? g.tva : Nombre(0);
                // With a rate that is not valid, nothing is computed and the field keeps the price
                // before tax.
                if (tauxTvaValide(taux))
                    x = Nombre(calculerTva(decimales, QStringLiteral("ht"), g.prixVenteHt.versReel(),
                                           taux.versReel())
                                   .ttc);
            }
            m_prix->definirTexte(formaterNombre(x));
        }
    } catch (...) {
        // The error is dropped, but the steps below use members, so a closed screen has to stop
        // here.
        if (!moi)
            co_return;
    }

    try {
        std::shared_ptr<ArticleRepository> articles = conteneur().lire(articleRepositoryProvider);
        // A new article needs its id before it is saved, because the photo field receives it when
        // the form is built.
        if (!m_article)
            m_articleId = articles->genererIdArticle(m_boutiqueId);
        // The components' candidates are known before the form shows, so "Ajouter un composant" never
        // answers that none exist while they are still being read.
        const Flux<QList<ArticlesTableData>> fluxArticles = articles->ecouterArticlesAdaptatif(m_boutiqueId);
        QCoro::Task<QList<ArticlesTableData>> lectureArticles = fluxArticles.premier();
        const QList<ArticlesTableData> premiersArticles = co_await std::move(lectureArticles);
        if (!moi)
            co_return;
        // The first list is stored directly, then the subscription keeps the candidates current
        // while the form is open.
        retenirCandidats(premiersArticles);
        m_abonnementArticles = fluxArticles.ecouter(
            [this](const QList<ArticlesTableData>& lignes) { retenirCandidats(lignes); });

        // Locations, and suppliers after them, are read once and not followed, unlike the
        // articles.
        QCoro::Task<QList<EmplacementsTableData>> lectureEmplacements =
            conteneur()
                .lire(emplacementRepositoryProvider)
                ->ecouterEmplacementsAdaptatif(m_boutiqueId)
                .premier();
        const QList<EmplacementsTableData> emplacements = co_await std::move(lectureEmplacements);
        if (!moi)
            co_return;
        m_emplacements = itemsEmplacements(emplacements);

        QCoro::Task<QList<FournisseursTableData>> lectureFournisseurs =
            conteneur()
                .lire(fournisseurRepositoryProvider)
                ->ecouterFournisseursAdaptatif(m_boutiqueId)
                .premier();
        const QList<FournisseursTableData> fournisseurs = co_await std::move(lectureFournisseurs);
        if (!moi)
            co_return;
        m_fournisseurs = itemsFournisseurs(fournisseurs);

        // A new article starts with the shop's default supplier, if there is one. An existing
        // article keeps the one set by remplirEtat and has its catalogue references resolved
        // instead.
        if (!m_article) {
            QCoro::Task<std::optional<AppFournisseurResume>> lectureDefaut =
                articles->recupererFournisseurParDefaut(m_boutiqueId);
            const std::optional<AppFournisseurResume> defaut = co_await std::move(lectureDefaut);
            if (!moi)
                co_return;
            if (defaut)
                m_fournisseurPrincipalId = defaut->id;
        } else {
            QCoro::Task<std::optional<QString>> categorie = resoudreCatalogueLegacy(
                m_uid, m_boutiqueId, QStringLiteral("categories"), m_article->infosGenerales.categorieId);
            const std::optional<QString> categorieId = co_await std::move(categorie);
            if (!moi)
                co_return;
            m_categorieId = categorieId;
            // Base unit and preferred location belong to physical articles, so other types skip
            // them. A missing stock configuration is read as a default one.
            if (m_article->estPhysique()) {
                const AppArticleConfigStock stock = m_article->configStock.value_or(AppArticleConfigStock());
                QCoro::Task<std::optional<QString>> unite =
                    resoudreCatalogueLegacy(m_uid, m_boutiqueId, QStringLiteral("unites"), stock.uniteBase);
                const std::optional<QString> uniteId = co_await std::move(unite);
                if (!moi)
                    co_return;
                m_uniteBaseId = uniteId;
                m_emplacementPrefereId = stock.emplacementPrefereId;
            }
        }
    } catch (...) {
        // A failure in any of these reads leaves the form unbuilt, with the message in its place.
        if (moi)
            afficherErreurChargement(QStringLiteral("Erreur : ") + texteErreur(std::current_exception()));
        co_return;
    }
    m_chargement = false;
    construireFormulaire();
}

// Turns a stored category or unit, which may be an id or a plain name, into a catalogue id. It
// tries an exact id, then a name, and finally adds an entry, so opening an old article can write
// to the catalogue. A blank value gives no id. The arguments are taken by value because the
// coroutine can outlast the caller's own strings.
QCoro::Task<std::optional<QString>> CreateArticleScreen::resoudreCatalogueLegacy(QString uid,
                                                                                 QString boutiqueId,
                                                                                 QString catalogue,
                                                                                 QString valeur)
{
    const QString cherche = valeur.trimmed();
    if (cherche.isEmpty())
        co_return std::nullopt;
    // After the first wait the code uses this local pointer and the arguments, not the screen's
    // members, so it can finish even if the screen has closed.
    std::shared_ptr<CatalogRepository> repo = conteneur().lire(catalogRepositoryProvider);
    QCoro::Task<QList<AppCatalogItem>> lecture = repo->ecouterCatalogue(boutiqueId, catalogue).premier();
    const QList<AppCatalogItem> entrees = co_await std::move(lecture);
    // All ids are checked before any name, so an entry whose name happens to equal the value
    // cannot win over the entry it identifies. The comparison is exact, spaces included.
    for (const AppCatalogItem& e : entrees)
        if (e.id == valeur)
            co_return valeur;
    // Names match without regard to case or outer spaces: " Boissons " finds "boissons" and avoids
    // a duplicate entry.
    for (const AppCatalogItem& e : entrees)
        if (e.nom.trimmed().toLower() == cherche.toLower())
            co_return e.id;
    QCoro::Task<AppCatalogItem> ajout = repo->ajouterElement(uid, boutiqueId, cherche, catalogue);
    const AppCatalogItem ajoute = co_await std::move(ajout);
    co_return ajoute.id;
}

void CreateArticleScreen::afficherErreurChargement(const QString& message)
{
    auto* texte = new QLabel(message, this);
    texte->setObjectName(QStringLiteral("erreurChargement"));
    texte->setWordWrap(true);
    texte->setAlignment(Qt::AlignCenter);
    appliquerStyleTexte(texte, AppTextStyles::texteCourant().avecCouleur(QColor(CouleursApp::erreur)));
    remplacerCorpsEcran(m_corps, texte, m_zoneCorps);
}

// Stores the rights and account type that permis reads. Missing data becomes an empty map and no
// account type, so that rights from an earlier reading do not linger.
void CreateArticleScreen::lirePermissions(Lecteur& l)
{
    const EtatAsync<Carte> permissions = l.watch(currentPermissionsProvider);
    const std::optional<AppUserProfile> profil = profilCourant(l.watch(currentUserProfileProvider));
    m_permissions = permissions.aDonnee() ? *permissions.valeur() : Carte();
    m_typeCompte = profil ? std::optional<AppTypeCompte>(profil->typeCompte) : std::nullopt;
    // Before the form exists there is nothing to refresh; construireFormulaire runs the same two
    // steps itself when it is done. The catalogue fields go first, as they have to be rebuilt when
    // their right changes.
    if (m_formulaire) {
        mettreAJourChampsCatalogue();
        mettreAJour();
    }
}

bool CreateArticleScreen::permis(const QString& action, const QString& module) const
{
    return aLaPermission(action, module, m_permissions, m_typeCompte);
}

// Drops the decimals of a whole number for display: 1500.0 gives "1500", while 19.25 goes through
// its own text. The finite test keeps infinity and NaN away from the integer cast, whose result
// would be undefined.
QString CreateArticleScreen::formaterNombre(Nombre n)
{
    const double x = n.versReel();
    if (std::isfinite(x) && x == std::round(x))
        return QString::number(static_cast<qint64>(std::round(x)));
    return n.texte();
}

// The label tells the user which price is expected: without VAT in the shop there is no HT or TTC
// to distinguish.
QString CreateArticleScreen::libellePrixBase() const
{
    if (!m_configTva.tvaActive)
        return QStringLiteral("Prix de vente");
    return m_configTva.modeTtc() ? QStringLiteral("Prix de vente TTC") : QStringLiteral("Prix de vente HT");
}

// Computes the before-tax, tax and with-tax amounts from what is typed, or gives nothing when VAT
// is off for the shop or the article, the price cannot be read, or the rate is invalid. A blank or
// unreadable rate counts as 0. In TTC mode, a price of 1100 at 10 % is read as 1000 plus 100 of
// tax.
std::optional<ResultatTva> CreateArticleScreen::apercuTva() const
{
    if (!m_configTva.tvaActive || !m_tvaActive)
        return std::nullopt;
    const std::optional<Nombre> prix = lireNombreSaisi(m_prix->texte());
    const Nombre taux = lireNombreSaisi(m_taux->texte()).value_or(Nombre(0));
    if (!prix || !tauxTvaValide(taux))
        return std::nullopt;
    try {
        return calculerTva(m_decimales, m_configTva.modePrix, prix->versReel(), taux.versReel());
    } catch (const CalculTvaException&) {
        return std::nullopt;
    }
}

// initialiserAsync writes into the connected fields before the form is built, and the labels to
// refresh do not exist at that time.
void CreateArticleScreen::rafraichirApercu()
{
    if (m_formulaire)
        mettreAJourPanneaux();
}

// Creates the sections in display order, moves the existing text fields into them, then swaps the
// page in for the loading one. It needs the ids and lists loaded by initialiserAsync, and it ends
// with a full refresh because the builders leave the widgets of every type in place.
void CreateArticleScreen::construireFormulaire()
{
    const ColonneDefilante page = colonneDefilante(this, 24, 12);
    // From here on, refreshes are no longer ignored, although most widgets are still missing. The
    // builders must therefore cause no refresh before the end.
    m_formulaire = page.contenu;
    page.zone->setObjectName(QStringLiteral("formulaireArticle"));
    QVBoxLayout* colonne = page.colonne;
    QWidget* parent = page.contenu;

    construireGeneral(colonne, parent);
    construireEssentielsType(colonne, parent);
    construireOptionsAvancees(colonne, parent);

    m_texteErreur = libelleErreur(QStringLiteral("erreurArticle"), parent);
    colonne->addWidget(m_texteErreur);
    auto* bouton = new PrimaryButton(
        QString(), [this] { lancerDetache(valider(), this); }, parent);
    bouton->setObjectName(QStringLiteral("boutonEnregistrer"));
    m_boutonEnregistrer = bouton;
    colonne->addWidget(bouton);
    m_indicateurEnregistrement = indicateurProgression(parent, QStringLiteral("indicateurEnregistrement"));
    colonne->addWidget(m_indicateurEnregistrement, 0, Qt::AlignHCenter);
    colonne->addStretch(1);

    // The constructor hid these fields and changing their parent hides them too, so each has to be
    // shown explicitly. Those inside a hidden block stay out of sight, and mettreAJour then hides
    // the ones that do not apply.
    for (AppTextField* f : {m_nom, m_prix, m_taux, m_seuilMin, m_seuilMax, m_lotCommande, m_delaiReappro,
                            m_dureeExecution, m_ressource, m_disponibilite, m_nbMaxRdv, m_prixAchat,
                            m_tarifGrossiste, m_tarifVip, m_codeBarre, m_description, m_dureeLocation})
        f->show();
    remplacerCorpsEcran(m_corps, page.zone, m_zoneCorps);
    page.zone->show();
    // The catalogue fields go into zones that the builders have just created, and mettreAJour
    // touches the widgets of every section, so both calls have to come last.
    mettreAJourChampsCatalogue();
    mettreAJour();
}

void CreateArticleScreen::construireGeneral(QVBoxLayout* colonne, QWidget* parent)
{
    // The type can be chosen at creation alone; an existing article keeps its own, and the title
    // shows it.
    if (!enModification()) {
        colonne->addWidget(titreSection(QStringLiteral("Type"), parent));
        auto* groupe = new QButtonGroup(parent);
        const QList<std::pair<QString, QString>> types{
            {QStringLiteral("Produit physique"), QStringLiteral("physique")},
            {QStringLiteral("Service"), QStringLiteral("service")},
            {QStringLiteral("Combinaison"), QStringLiteral("combinaison")}};
        auto* ligne = new QHBoxLayout;
        for (const auto& [libelle, valeur] : types) {
            auto* choix = new QRadioButton(libelle, parent);
            choix->setObjectName(QStringLiteral("type_") + valeur);
            // Checked before the signal is connected: otherwise the handler would call mettreAJour
            // while later sections are still missing.
            choix->setChecked(m_type == valeur);
            groupe->addButton(choix);
            connect(choix, &QRadioButton::toggled, this, [this, valeur](bool coche) {
                // Switching type emits two signals, one for the button released and one for the
                // button pressed. Ignoring the first gives one refresh per change.
                if (!coche)
                    return;
                m_type = valeur;
                mettreAJour();
            });
            m_choixType.append(choix);
            ligne->addWidget(choix);
        }
        ligne->addStretch(1);
        colonne->addLayout(ligne);
    }
    colonne->addWidget(titreSection(QStringLiteral("Informations essentielles"), parent));
    m_nom->setParent(parent);
    colonne->addWidget(m_nom);
    // An empty layout holds the category's place here. mettreAJourChampsCatalogue fills it and can
    // replace the field later without changing the order of the column.
    m_zoneCategorie = new QVBoxLayout;
    colonne->addLayout(m_zoneCategorie);
    m_caseTva = new QCheckBox(QStringLiteral("Soumis à la TVA"), parent);
    m_caseTva->setObjectName(QStringLiteral("caseTva"));
    m_caseTva->setChecked(m_tvaActive);
    connect(m_caseTva, &QCheckBox::toggled, this, [this](bool coche) {
        m_tvaActive = coche;
        mettreAJour();
    });
    colonne->addWidget(m_caseTva);
    m_prix->setParent(parent);
    colonne->addWidget(m_prix);
    m_taux->setParent(parent);
    colonne->addWidget(m_taux);
    m_apercu = texteFormulaire(QString(), QStringLiteral("apercuTva"), parent);
    colonne->addWidget(m_apercu);

    colonne->addWidget(titreSection(QStringLiteral("Statut"), parent));
    colonne->addWidget(champChoix(QString(), QStringLiteral("choixStatut"),
                                  {{QStringLiteral("Actif"), QStringLiteral("actif")},
                                   {QStringLiteral("Inactif"), QStringLiteral("inactif")},
                                   {QStringLiteral("Archivé"), QStringLiteral("archive")}},
                                  &m_choixStatut, parent));
    // findData gives -1 for a status that is not in the list; raised to 0, the box shows "Actif"
    // and not an empty choice.
    m_choixStatut->setCurrentIndex(std::max(0, m_choixStatut->findData(m_statut)));
    connect(m_choixStatut, &QComboBox::currentIndexChanged, this,
            [this] { m_statut = m_choixStatut->currentData().toString(); });

    // The box and its note share one widget, so mettreAJour can hide both together for a
    // combination.
    m_blocVisible = new QWidget(parent);
    auto* visible = new QVBoxLayout(m_blocVisible);
    visible->setContentsMargins(0, 0, 0, 0);
    auto* interrupteur = new QCheckBox(QStringLiteral("Visible dans le catalogue public"), m_blocVisible);
    interrupteur->setObjectName(QStringLiteral("caseVisibleExterne"));
    interrupteur->setChecked(m_visibleExterne);
    connect(interrupteur, &QCheckBox::toggled, this, [this](bool coche) { m_visibleExterne = coche; });
    visible->addWidget(interrupteur);
    visible->addWidget(texteFormulaire(
        QStringLiteral(
            "L'article ne sera visible qu'une fois le catalogue activé par le propriétaire. Un article "
            "visible montre au public son nom, sa photo, sa description et son prix."),
        QString(), m_blocVisible, true));
    colonne->addWidget(m_blocVisible);
}

// Builds the blocks of all three types at once, and mettreAJour shows the one that fits. Switching
// type during creation therefore loses nothing already typed in another block.
void CreateArticleScreen::construireEssentielsType(QVBoxLayout* colonne, QWidget* parent)
{
    m_essentielsPhysique = new QWidget(parent);
    auto* physique = new QVBoxLayout(m_essentielsPhysique);
    physique->setContentsMargins(0, 0, 0, 0);
    m_zoneUnite = new QVBoxLayout;
    physique->addLayout(m_zoneUnite);
    m_seuilMin->setParent(m_essentielsPhysique);
    physique->addWidget(m_seuilMin);
    colonne->addWidget(m_essentielsPhysique);

    m_essentielsService = new QWidget(parent);
    auto* service = new QVBoxLayout(m_essentielsService);
    service->setContentsMargins(0, 0, 0, 0);
    m_caseSansDuree = new QCheckBox(
        QStringLiteral("Sans durée fixe (prestation intellectuelle ou artisanale)"), m_essentielsService);
    m_caseSansDuree->setObjectName(QStringLiteral("caseSansDureeFixe"));
    m_caseSansDuree->setChecked(m_sansDureeFixe);
    connect(m_caseSansDuree, &QCheckBox::toggled, this, [this](bool coche) {
        // The duration field disappears when the box is ticked, but its text stays and comes back
        // if the box is cleared.
        m_sansDureeFixe = coche;
        mettreAJour();
    });
    service->addWidget(m_caseSansDuree);
    m_dureeExecution->setParent(m_essentielsService);
    service->addWidget(m_dureeExecution);
    colonne->addWidget(m_essentielsService);

    m_essentielsCombinaison = new QWidget(parent);
    auto* combinaison = new QVBoxLayout(m_essentielsCombinaison);
    combinaison->setContentsMargins(0, 0, 0, 0);
    construireCombinaison(combinaison, m_essentielsCombinaison);
    colonne->addWidget(m_essentielsCombinaison);
}

// Builds the folding panel of less common settings. Folding just hides it: the fields inside keep
// their values. The stock, service, purchase and cost blocks are all created here, and mettreAJour
// picks those that fit the type.
void CreateArticleScreen::construireOptionsAvancees(QVBoxLayout* colonne, QWidget* parent)
{
    auto* ouvrir = new QToolButton(parent);
    ouvrir->setObjectName(QStringLiteral("optionsAvancees"));
    ouvrir->setText(QStringLiteral("Options avancées"));
    ouvrir->setCheckable(true);
    ouvrir->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    ouvrir->setArrowType(Qt::RightArrow);
    colonne->addWidget(ouvrir);
    auto* panneau = new QWidget(parent);
    panneau->setObjectName(QStringLiteral("panneauOptionsAvancees"));
    auto* options = new QVBoxLayout(panneau);
    options->setContentsMargins(0, 0, 0, 0);
    options->setSpacing(12);
    panneau->hide();
    // The panel is the receiver, so the connection ends with it and neither captured widget is
    // used after that.
    connect(ouvrir, &QToolButton::toggled, panneau, [ouvrir, panneau](bool ouvert) {
        ouvrir->setArrowType(ouvert ? Qt::DownArrow : Qt::RightArrow);
        panneau->setVisible(ouvert);
    });

    // Takes the shop and article ids as they are now, which is why the form cannot be built before
    // initialiserAsync has set both.
    auto* photo = new ArticlePhotoField(conteneur(), m_boutiqueId, m_articleId, m_photoUrl, panneau);
    photo->setObjectName(QStringLiteral("champPhoto"));
    // The field reports a change and gets the address back, while m_photoUrl holds the value; an
    // absent address stands for no photo.
    connect(photo, &ArticlePhotoField::imageChangee, this, [this, photo](const std::optional<QString>& url) {
        m_photoUrl = url;
        photo->definirImageUrl(url);
    });
    options->addWidget(photo);
    m_description->setParent(panneau);
    options->addWidget(m_description);
    options->addWidget(titreSection(QStringLiteral("Identification"), panneau));
    auto* ligneCode = new QHBoxLayout;
    m_codeBarre->setParent(panneau);
    ligneCode->addWidget(m_codeBarre, 1);
    auto* scan = new BarcodeScanButton(panneau);
    scan->setObjectName(QStringLiteral("scanCodeBarre"));
    // A scan replaces whatever was typed in the field.
    connect(scan, &BarcodeScanButton::codeScanne, this,
            [this](const QString& code) { m_codeBarre->definirTexte(code); });
    ligneCode->addWidget(scan, 0, Qt::AlignBottom);
    options->addLayout(ligneCode);
    options->addWidget(titreSection(QStringLiteral("Tarifs multiples"), panneau));
    m_tarifGrossiste->setParent(panneau);
    options->addWidget(m_tarifGrossiste);
    m_tarifVip->setParent(panneau);
    options->addWidget(m_tarifVip);
    construireStock(options, panneau);
    construireService(options, panneau);
    construireAchat(options, panneau);
    construireCoutCombinaison(options, panneau);
    colonne->addWidget(panneau);
}

// Creates the category and unit fields, or replaces them when the user's right to add entries has
// changed, since that right is given to the field when it is created. The selected ids live in the
// screen's members, so a new field takes up the old choice.
void CreateArticleScreen::mettreAJourChampsCatalogue()
{
    const auto remplacer = [this](QPointer<ExtensibleCatalogField>& champ, QVBoxLayout* zone,
                                  const ParametresChampCatalogue& p, std::optional<QString>* selection,
                                  const QString& nom) {
        // Same right as before: the field stays, along with any search being typed in it.
        if (champ && champ->ajoutPermis() == p.ajoutPermis)
            return;
        // The reference is to the member itself, so the delete clears it; the first time it is
        // null and nothing is deleted.
        delete champ;
        auto* nouveau = new ExtensibleCatalogField(conteneur(), p, m_formulaire);
        nouveau->setObjectName(nom);
        nouveau->definirIdSelectionne(*selection);
        // selection points to a member of the screen, which outlives the field, so the choice
        // remains when the field is replaced.
        connect(nouveau, &SearchSelectField::idChoisi, this, [nouveau, selection](const QString& id) {
            *selection = id;
            nouveau->definirIdSelectionne(id);
        });
        nouveau->setEnabled(!m_enregistrement);
        champ = nouveau;
        // Adding the field to the layout also moves it under the widget that owns the layout. That
        // is how the unit field disappears along with the block for physical articles.
        zone->addWidget(nouveau);
    };
    remplacer(m_champCategorie, m_zoneCategorie,
              {QStringLiteral("Catégorie"), m_boutiqueId, QStringLiteral("categories"), m_uid,
               QStringLiteral("Rechercher ou ajouter une catégorie..."),
               permis(QStringLiteral("creer_categorie"), QStringLiteral("stock"))},
              &m_categorieId, QStringLiteral("champCategorie"));
    remplacer(m_champUnite, m_zoneUnite,
              {QStringLiteral("Unité de base"), m_boutiqueId, QStringLiteral("unites"), m_uid,
               QStringLiteral("Rechercher ou ajouter une unité..."),
               permis(QStringLiteral("creer_unite"), QStringLiteral("stock"))},
              &m_uniteBaseId, QStringLiteral("champUnite"));
}

// Brings titles, labels, visibility, choices and buttons in line with the members. It starts from
// the full state and not from what changed, so it can be called after any change and repeated
// without harm. A handler must therefore update its member first.
void CreateArticleScreen::mettreAJour()
{
    if (!m_formulaire)
        return;
    const bool physique = m_type == QLatin1String("physique");
    const bool service = m_type == QLatin1String("service");
    const bool combinaison = m_type == QLatin1String("combinaison");
    m_titre->setText(titreFormulaireArticle(m_type, enModification()));
    if (physique) {
        m_nom->definirLibelle(QStringLiteral("Nom de l'article"));
        m_nom->definirIndication(QStringLiteral("Ex : Riz parfumé 5kg"));
    } else if (service) {
        m_nom->definirLibelle(QStringLiteral("Nom du service"));
        m_nom->definirIndication(QStringLiteral("Ex : Coupe de cheveux"));
    } else {
        m_nom->definirLibelle(QStringLiteral("Nom de la combinaison"));
        m_nom->definirIndication(QStringLiteral("Ex : Menu Découverte"));
    }
    // The shop's setting comes first: with VAT off there, the box, rate and preview all go,
    // whatever the article says. With it on, the rate and preview also need the article's own box
    // to be ticked.
    const bool tvaBoutique = m_configTva.tvaActive;
    m_caseTva->setVisible(tvaBoutique);
    m_taux->setVisible(tvaBoutique && m_tvaActive);
    m_apercu->setVisible(tvaBoutique && m_tvaActive);
    m_blocVisible->setVisible(!combinaison);
    m_essentielsPhysique->setVisible(physique);
    m_essentielsService->setVisible(service);
    m_essentielsCombinaison->setVisible(combinaison);
    m_dureeExecution->setVisible(!m_sansDureeFixe);
    m_blocStock->setVisible(physique);
    m_blocService->setVisible(service);
    m_blocAchat->setVisible(!combinaison);
    m_blocCout->setVisible(combinaison);
    m_ligneDureeLocation->setVisible(m_estLocation);
    m_panneauForfait->setVisible(m_estForfait);

    // The right to see purchase prices matters when editing. A user without it can still enter the
    // price of a new article, but on an existing one the field gives way to m_prixAchatMasque.
    // m_panneauPrf needs the right in both cases.
    const bool voirPrixAchat = permis(QStringLiteral("voir_prix_achat_prp"), QStringLiteral("stock"));
    m_prixAchat->setVisible(!enModification() || voirPrixAchat);
    m_prixAchatMasque->setVisible(enModification() && !voirPrixAchat);
    m_panneauPrf->setVisible(voirPrixAchat);
    // An empty Creation means that nothing can be created from the search. It is set again on each
    // refresh because the rights can arrive or change after the form is built. The location field
    // below works the same way.
    m_champFournisseur->definirCreation(
        permis(QStringLiteral("creer_modifier_fournisseur"), QStringLiteral("achats_fournisseurs"))
            ? DialogueRecherche::Creation([this](const QString& t) { return creerFournisseurRapide(t); })
            : DialogueRecherche::Creation(),
        QStringLiteral("Créer un nouveau fournisseur"));
    m_champEmplacement->definirCreation(
        permis(QStringLiteral("creer_modifier_emplacement"), QStringLiteral("emplacements"))
            ? DialogueRecherche::Creation([this](const QString& t) { return creerEmplacementRapide(t); })
            : DialogueRecherche::Creation(),
        QStringLiteral("Créer un nouvel emplacement"));
    m_champFournisseur->definirItems(m_fournisseurs);
    m_champFournisseur->definirIdSelectionne(m_fournisseurPrincipalId);
    m_champEmplacement->definirItems(m_emplacements);
    m_champEmplacement->definirIdSelectionne(m_emplacementPrefereId);

    m_texteErreur->setText(m_erreur.value_or(QString()));
    m_texteErreur->setVisible(m_erreur.has_value());
    // The cast relies on construireFormulaire having put a PrimaryButton in this member.
    auto* bouton = static_cast<PrimaryButton*>(m_boutonEnregistrer);
    if (enModification())
        bouton->setText(QStringLiteral("Enregistrer"));
    else
        bouton->setText(physique  ? QStringLiteral("Créer l'article")
                        : service ? QStringLiteral("Créer le service")
                                  : QStringLiteral("Créer la combinaison"));
    // During a save the button gives way to the progress indicator and the whole form is disabled,
    // so the user can neither submit twice nor change values being written.
    bouton->setVisible(!m_enregistrement);
    m_indicateurEnregistrement->setVisible(m_enregistrement);
    m_formulaire->setEnabled(!m_enregistrement);
    mettreAJourConditionnements();
    mettreAJourPanneaux();
}

// Refreshes the texts that depend on typed numbers. It is separate from mettreAJour because it
// also runs on each keystroke, when there is no need to touch visibility, lists or rights.
void CreateArticleScreen::mettreAJourPanneaux()
{
    if (!m_formulaire)
        return;
    QString libelle = libellePrixBase();
    // For a rented combination the price label includes the duration. Typing "3" adds " pour 3 "
    // and asks for the plural unit; "1" or an unreadable text asks for the singular, and a blank
    // field shows "?".
    if (m_type == QLatin1String("combinaison") && m_estLocation) {
        const QString duree = m_dureeLocation->texte().trimmed();
        const std::optional<Nombre> n = lireNombreSaisi(duree);
        libelle += QStringLiteral(" pour ") + (duree.isEmpty() ? QStringLiteral("?") : duree) +
                   QLatin1Char(' ') + libelleUniteDuree(m_uniteDureeLocation, n && *n > Nombre(1));
    }
    m_prix->definirLibelle(libelle);
    const std::optional<ResultatTva> apercu = apercuTva();
    // The amounts use the currency's number of decimals: 1000 is written "1000.00" with two and
    // "1000" with none. With no result, the line asks for a price instead.
    m_apercu->setText(apercu ? QStringLiteral("HT : %1  •  TVA : %2  •  TTC : %3")
                                   .arg(QString::number(apercu->ht, 'f', m_decimales),
                                        QString::number(apercu->tva, 'f', m_decimales),
                                        QString::number(apercu->ttc, 'f', m_decimales))
                             : QStringLiteral("Saisissez le prix pour voir le détail HT / TVA / TTC."));
    mettreAJourComposants();
}
