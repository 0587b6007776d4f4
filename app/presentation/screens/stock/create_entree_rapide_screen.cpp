/*
 * Records a quick stock entry: an article, a quantity, a destination, a payment mode and optional
 * price, supplier and traceability details. _charger fetches the lists behind the selection
 * fields, and mettreAJourEtat combines its progress with the permission to decide which page is
 * visible. The selected ids live in members, and mettreAJourChoix copies them to the fields after
 * each change. On saving, _valider checks the input, argumentsEntree turns it into a map, and the
 * map is sent as an operation. After a success the form is emptied and stays open for the next
 * entry.
 */
#include "app/presentation/screens/stock/create_entree_rapide_screen.h"

#include <algorithm>

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/repositories/achats/fournisseur_repository.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/daos/operations_en_attente_constantes.h"
#include "app/data/repositories/catalogue/article_repository.h"
#include "app/data/repositories/stock/emplacement_repository.h"
#include "app/domain/finance/calcul_tva.h"
#include "app/presentation/providers/achats/fournisseur_repository_provider.h"
#include "app/presentation/providers/catalogue/article_repository_provider.h"
#include "app/presentation/providers/stock/emplacement_repository_provider.h"
#include "app/presentation/screens/catalogue/elements_formulaire_article.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/achats/depenses_associees.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "app/presentation/widgets/dialogues/dialogue_date.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/shell/operations_en_attente_badge.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"

namespace
{

// Parent and column are separate arguments because some fields belong to a sub-block: the price
// and traceability inputs are created inside their own container, and hiding that container hides
// them together.
AppTextField* champ(const QString& nom,
                    const QString& libelle,
                    const QString& indication,
                    QWidget* parent,
                    QVBoxLayout* colonne)
{
    AppTextField* c = champTexte(nom, libelle, indication, {}, parent);
    colonne->addWidget(c);
    return c;
}

// Blank text leaves the key out of the map altogether, so the receiver sees a missing entry and
// not an empty string.
void insererTexteOptionnel(Carte& carte, const QString& cle, const AppTextField* c)
{
    const QString texte = c->texte().trimmed();
    if (!texte.isEmpty())
        carte.inserer(cle, texte);
}

} // namespace

// The preselected article is only stored here. It reaches its field at the end of _charger, once
// the list of articles has been supplied.
CreateEntreeRapideScreen::CreateEntreeRapideScreen(Conteneur& conteneur,
                                                   std::optional<QString> articlePreselectionne,
                                                   std::function<void()> surEnregistrement,
                                                   QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_surEnregistrement(std::move(surEnregistrement))
    , m_envoi(QStringLiteral("enregistrerEntreeRapide"), TypeOperationEnAttente::entreeRapide)
    , m_articleId(std::move(articlePreselectionne))
{
    setObjectName(QStringLiteral("createEntreeRapideScreen"));
    AppTheme::fondEcran(*this);
    const CadreOperationStock cadre = cadreOperationStock(this, QStringLiteral("Entrée rapide de stock"));
    m_pageChargement = cadre.chargement;
    m_restreint = cadre.restreint;
    m_formulaire = cadre.formulaire;

    m_echecChargement = new QWidget(cadre.zone.contenu);
    auto* echec = new QVBoxLayout(m_echecChargement);
    m_texteEchecChargement =
        ligneMessage(QStringLiteral("erreurChargement"), CouleursApp::erreur, m_echecChargement);
    echec->addWidget(m_texteEchecChargement);
    auto* reessayer = new SecondaryButton(
        QStringLiteral("Réessayer"), [this] { lancerDetache(_charger(), this); }, m_echecChargement);
    reessayer->setObjectName(QStringLiteral("boutonReessayer"));
    echec->addWidget(reessayer);
    // The failure box goes in the outer column, not in the form, because the form is hidden for as
    // long as the lists are not loaded.
    cadre.zone.colonne->insertWidget(2, m_echecChargement);
    construireFormulaire(m_formulaire, cadre.colonne);

    // Must come after the widgets are built, since mettreAJourEtat dereferences the pages, the
    // failure box and the price block.
    partie([this](Lecteur& l) {
        // m_permis stays optional because "not known yet" shows the loading page while "refused"
        // shows the restricted one. The price right needs no third state: unknown counts as
        // refused, which keeps the price block hidden.
        m_permis = permissionStock(l, QStringLiteral("enregistrer_entree_rapide"));
        m_permisPrix =
            permissionStock(l, QStringLiteral("voir_modifier_prix_achat_entree_rapide")).value_or(false);
        mettreAJourEtat();
    });
    lancerDetache(_charger(), this);
}

CreateEntreeRapideScreen::~CreateEntreeRapideScreen() = default;

// Builds the inputs in display order. The selection fields report a choice through idChoisi; the
// handlers store the id in a member first and then refresh the fields from the members, so the
// members remain the reference for what gets sent.
void CreateEntreeRapideScreen::construireFormulaire(QWidget* contenu, QVBoxLayout* colonne)
{
    colonne->addWidget(new OperationsEnAttenteBadge(conteneur(), contenu), 0, Qt::AlignLeft);
    m_article = new SearchSelectField(QStringLiteral("Article"), contenu);
    m_article->setObjectName(QStringLiteral("champArticle"));
    connect(m_article, &SearchSelectField::idChoisi, this,
            [this](const QString& id) { _surSelectionArticle(id); });
    colonne->addWidget(m_article);
    m_quantite = champ(QStringLiteral("champQuantite"), QStringLiteral("Quantité à ajouter"),
                       QStringLiteral("Ex : 20"), contenu, colonne);
    m_emplacement = new SearchSelectField(QStringLiteral("Emplacement de destination"), contenu);
    m_emplacement->setObjectName(QStringLiteral("champEmplacement"));
    connect(m_emplacement, &SearchSelectField::idChoisi, this, [this](const QString& id) {
        m_emplacementId = id;
        mettreAJourChoix();
    });
    colonne->addWidget(m_emplacement);

    auto* titreModes = new QLabel(QStringLiteral("Mode de paiement"), contenu);
    appliquerStyleTexte(titreModes, AppTextStyles::texteCourant().avecGraisse(QFont::Bold));
    colonne->addWidget(titreModes);
    // A QButtonGroup is exclusive by default, so checking one payment mode unchecks the previous
    // one.
    m_modes = new QButtonGroup(this);
    for (const auto& [valeur, libelle] : modesPaiementAchat()) {
        auto* bouton = new QRadioButton(libelle, contenu);
        bouton->setObjectName(QStringLiteral("mode_") + valeur);
        // The value to send travels with the button as a property; modePaiement and reinitialiser
        // read it back, so the visible label can change without affecting what is sent.
        bouton->setProperty("valeur", valeur);
        bouton->setChecked(valeur == QLatin1String("credit_fournisseur"));
        m_modes->addButton(bouton);
        colonne->addWidget(bouton);
    }

    m_depenses = new DepensesAssociees(conteneur(), false, contenu);
    // m_erreur is created further down. The lambda captures this and reads the member when the
    // signal fires, not when the connection is made.
    connect(m_depenses, &DepensesAssociees::echec, this,
            [this](const QString& texte) { definirMessage(m_erreur, texte); });
    colonne->addWidget(m_depenses);

    // The price and the supplier override share one container so that a single visibility call in
    // mettreAJourEtat covers both.
    m_blocPrix = new QWidget(contenu);
    auto* prix = new QVBoxLayout(m_blocPrix);
    prix->setContentsMargins(0, 0, 0, 0);
    prix->setSpacing(12);
    m_prixAchat =
        champ(QStringLiteral("champPrixAchat"),
              QStringLiteral("Prix d'achat (remplace le prix habituel du fournisseur)"),
              QStringLiteral("Optionnel — laisse vide pour utiliser le prix habituel"), m_blocPrix, prix);
    m_fournisseur = new SearchSelectField(
        QStringLiteral("Fournisseur (remplace le fournisseur habituel, pour traçabilité)"), m_blocPrix);
    m_fournisseur->setObjectName(QStringLiteral("champFournisseur"));
    m_fournisseur->definirPlaceholder(QStringLiteral("Optionnel"));
    connect(m_fournisseur, &SearchSelectField::idChoisi, this, [this](const QString& id) {
        m_fournisseurId = id;
        mettreAJourChoix();
    });
    prix->addWidget(m_fournisseur);
    colonne->addWidget(m_blocPrix);

    construireTracabilite(contenu, colonne);

    m_erreur = ligneMessage(QStringLiteral("erreur"), CouleursApp::erreur, contenu);
    colonne->addWidget(m_erreur);
    m_succes = ligneMessage(QStringLiteral("succes"), CouleursApp::succes, contenu);
    colonne->addWidget(m_succes);
    // m_permisPrix is read at the moment of the press and handed on by value, so that entry is
    // built with the right held at that time.
    m_enregistrer = new BoutonOuProgression(
        QStringLiteral("Enregistrer"), [this] { lancerDetache(_valider(m_permisPrix), this); }, contenu);
    colonne->addWidget(m_enregistrer);
}

// Builds a foldable section driven by a checkable button. Folding only hides the fields: whatever
// was typed stays in them and is still sent by argumentsEntree.
void CreateEntreeRapideScreen::construireTracabilite(QWidget* contenu, QVBoxLayout* colonne)
{
    m_sectionTracabilite = new QPushButton(QStringLiteral("▸ Traçabilité (optionnel)"), contenu);
    m_sectionTracabilite->setObjectName(QStringLiteral("sectionTracabilite"));
    m_sectionTracabilite->setCheckable(true);
    m_sectionTracabilite->setFlat(true);
    m_sectionTracabilite->setStyleSheet(QStringLiteral("text-align: left;"));
    colonne->addWidget(m_sectionTracabilite);
    m_tracabilite = new QWidget(contenu);
    auto* section = new QVBoxLayout(m_tracabilite);
    section->setContentsMargins(0, 0, 0, 0);
    section->setSpacing(12);
    const QString optionnel = QStringLiteral("Optionnel");
    m_numLot = champ(QStringLiteral("champNumLot"), QStringLiteral("Numéro de lot"), optionnel, m_tracabilite,
                     section);
    m_numSerie = champ(QStringLiteral("champNumSerie"), QStringLiteral("Numéro de série"), optionnel,
                       m_tracabilite, section);
    m_tuileExpiration = new QPushButton(m_tracabilite);
    m_tuileExpiration->setObjectName(QStringLiteral("tuileExpiration"));
    m_tuileExpiration->setStyleSheet(QStringLiteral("text-align: left; padding: 10px;"));
    connect(m_tuileExpiration, &QPushButton::clicked, this,
            [this] { lancerDetache(_choisirDateExpiration(), this); });
    section->addWidget(m_tuileExpiration);
    m_numeroBl = champ(QStringLiteral("champNumeroBl"), QStringLiteral("Numéro de bon de livraison"),
                       optionnel, m_tracabilite, section);
    m_notes = champ(QStringLiteral("champNotes"), QStringLiteral("Notes"), optionnel, m_tracabilite, section);
    // Hidden to match the button, which starts unchecked; from then on the toggled signal keeps
    // the arrow and the visibility in step.
    m_tracabilite->hide();
    colonne->addWidget(m_tracabilite);
    connect(m_sectionTracabilite, &QPushButton::toggled, this, [this](bool ouvert) {
        m_tracabilite->setVisible(ouvert);
        m_sectionTracabilite->setText((ouvert ? QStringLiteral("▾ ") : QStringLiteral("▸ ")) +
                                      QStringLiteral("Traçabilité (optionnel)"));
    });
    // The date button was created without text, so this gives it its first label.
    afficherExpiration();
}

// Derives the visible page from m_permis, m_chargement and the failure box. With permission
// granted and loading under way, the loading page shows; after a failed load m_chargement is still
// true but the failure box is shown, so both the loading page and the form stay hidden. A refusal
// shows the restricted page whatever the state of the load.
void CreateEntreeRapideScreen::mettreAJourEtat()
{
    const bool charge = m_permis.has_value() && !m_chargement;
    // isHidden tests the explicit hidden state of the box itself. isVisible would also be false
    // while the screen has not been shown yet, and could not tell the two cases apart.
    m_pageChargement->setVisible(!m_permis.has_value() ||
                                 (m_permis.value_or(false) && m_chargement && m_echecChargement->isHidden()));
    m_restreint->setVisible(m_permis.has_value() && !*m_permis);
    m_formulaire->setVisible(charge && *m_permis);
    m_blocPrix->setVisible(m_permisPrix);
    if (m_permis.value_or(false) && !m_chargement)
        m_echecChargement->hide();
}

// Refreshes all three fields at once, so a handler that changes several ids, such as the article
// one, needs a single call.
void CreateEntreeRapideScreen::mettreAJourChoix()
{
    m_article->definirIdSelectionne(m_articleId);
    m_emplacement->definirIdSelectionne(m_emplacementId);
    m_fournisseur->definirIdSelectionne(m_fournisseurId);
}

// Called from the constructor and again by the "Réessayer" button. Results are gathered in locals
// and reach the members only when every read has succeeded, so a failure halfway leaves the
// previous lists untouched.
QCoro::Task<> CreateEntreeRapideScreen::_charger()
{
    Conteneur& c = conteneur();
    const std::optional<QString> boutique = c.lire(activeBoutiqueIdProvider);
    if (!boutique)
        co_return;
    QPointer<CreateEntreeRapideScreen> moi(this);
    m_chargement = true;
    // The box from an earlier failure has to be hidden before mettreAJourEtat runs, otherwise the
    // loading page would not come back on a retry.
    m_echecChargement->hide();
    mettreAJourEtat();
    std::exception_ptr echec;
    ArticlesEtEmplacements listes;
    QList<FournisseursTableData> fournisseurs;
    try {
        QCoro::Task<ArticlesEtEmplacements> lecture = lireArticlesEtEmplacements(c, *boutique);
        listes = co_await std::move(lecture);
        const std::shared_ptr<FournisseurRepository> depotFournisseurs =
            c.lire(fournisseurRepositoryProvider);
        // Takes one list from the supplier stream and stops there; later supplier changes are not
        // followed by this form until the next load.
        QCoro::Task<QList<FournisseursTableData>> lectureFournisseurs =
            depotFournisseurs->ecouterFournisseursAdaptatif(*boutique).premier();
        fournisseurs = co_await std::move(lectureFournisseurs);
    } catch (...) {
        echec = std::current_exception();
    }
    // The screen may have been closed during either wait, so nothing below may touch a member
    // before this check.
    if (!moi)
        co_return;
    if (echec) {
        m_texteEchecChargement->setText(QStringLiteral("Erreur : ") + descriptionEchec(echec));
        m_texteEchecChargement->show();
        // Shown before mettreAJourEtat, which looks at this box to decide that the loading page
        // must go. m_chargement is left true on purpose of that test: it also keeps the form
        // hidden while there are no lists.
        m_echecChargement->show();
        mettreAJourEtat();
        co_return;
    }
    m_articles = std::move(listes.articles);
    QList<SearchSelectItem> itemsArticles = garderArticlesPhysiques(m_articles);
    m_emplacements = std::move(listes.emplacements);
    QList<SearchSelectItem> itemsEmplacements;
    for (const EmplacementsTableData& e : m_emplacements)
        itemsEmplacements.append({e.id, libelleEmplacement(e.site, e.warehouse, e.locationNum)});
    m_fournisseurs.clear();
    QList<SearchSelectItem> itemsFournisseurs;
    for (FournisseursTableData& f : fournisseurs) {
        // Suppliers with any other status are neither offered for selection nor kept in
        // m_fournisseurs.
        if (f.statut != QLatin1String("actif"))
            continue;
        // The item is built before the row is moved, because the move may empty the strings it is
        // made from.
        itemsFournisseurs.append({f.id, f.raisonSociale});
        m_fournisseurs.append(std::move(f));
    }
    m_article->definirItems(std::move(itemsArticles));
    m_emplacement->definirItems(std::move(itemsEmplacements));
    m_fournisseur->definirItems(std::move(itemsFournisseurs));
    // Applied after the items are set, so that an id already held in a member, such as the
    // preselected article, is matched against the new lists.
    mettreAJourChoix();
    m_chargement = false;
    mettreAJourEtat();
}

// Stores the article and, if it carries a stock configuration, takes the destination from that
// configuration, replacing one chosen earlier. An article without a configuration, or an id not in
// m_articles, leaves the destination as it is.
void CreateEntreeRapideScreen::_surSelectionArticle(const QString& articleId)
{
    m_articleId = articleId;
    const auto article = std::find_if(m_articles.begin(), m_articles.end(),
                                      [&articleId](const ArticlesTableData& a) { return a.id == articleId; });
    if (article != m_articles.end() && article->configStockJson)
        m_emplacementId = emplacementPrefere(*article->configStockJson);
    mettreAJourChoix();
}

// Today's date comes from the clock provider and not from the system directly, so a replaced clock
// also governs this dialog.
QCoro::Task<> CreateEntreeRapideScreen::_choisirDateExpiration()
{
    QPointer<CreateEntreeRapideScreen> moi(this);
    const QDate aujourdhui = conteneur().lire(horlogeProvider)->maintenantDateTime().date();
    QCoro::Task<std::optional<QDate>> choix = choisirDateExpiration(this, aujourdhui);
    const std::optional<QDate> date = co_await std::move(choix);
    // Leaving the dialog without a date keeps the one chosen before.
    if (!moi || !date)
        co_return;
    m_expiration = *date;
    afficherExpiration();
}

void CreateEntreeRapideScreen::afficherExpiration()
{
    m_tuileExpiration->setText(m_expiration ? QStringLiteral("Expiration : ") + dateSansZeros(*m_expiration)
                                            : QStringLiteral("Date de péremption (optionnel)"));
}

// Falls back to the mode that is checked by default, so the operation carries a payment mode even
// if no button is checked.
QString CreateEntreeRapideScreen::modePaiement() const
{
    const QAbstractButton* choisi = m_modes->checkedButton();
    return choisi ? choisi->property("valeur").toString() : QStringLiteral("credit_fournisseur");
}

// Turns the form into the argument map of the operation. The first seven keys are present in every
// entry; the others are inserted only when they have a value.
Carte CreateEntreeRapideScreen::argumentsEntree(const QString& boutiqueId,
                                                const Nombre& quantite,
                                                bool permisPrix) const
{
    Liste charges;
    for (const QString& id : m_depenses->ids())
        charges.push_back(Valeur(id));
    Carte arguments{
        {QStringLiteral("boutiqueId"), boutiqueId},
        {QStringLiteral("articleId"), m_articleId.value_or(QString())},
        {QStringLiteral("quantite"), quantite.versValeur()},
        {QStringLiteral("emplacementId"), m_emplacementId.value_or(QString())},
        {QStringLiteral("modePaiement"), modePaiement()},
        {QStringLiteral("chargesLiees"), std::move(charges)},
        {QStringLiteral("appareilId"), AppareilIdService::identifiantOuInconnu()},
    };
    // Without the price right both overrides are left out, even if their fields still hold
    // something from when the block was visible.
    if (permisPrix) {
        const std::optional<Nombre> prix = lireNombrePoint(m_prixAchat->texte());
        // Zero is accepted as a price. A negative or unreadable one is not sent, exactly as if the
        // field were empty.
        if (prix && prix->versReel() >= 0)
            arguments.inserer(QStringLiteral("prixAchatOverride"), prix->versValeur());
        if (m_fournisseurId)
            arguments.inserer(QStringLiteral("fournisseurIdOverride"), *m_fournisseurId);
    }
    insererTexteOptionnel(arguments, QStringLiteral("numLot"), m_numLot);
    // The date is written as midnight without a zone offset: 5 March 2027 becomes
    // "2027-03-05T00:00:00.000".
    if (m_expiration)
        arguments.inserer(
            QStringLiteral("dateExpiration"),
            QDateTime(*m_expiration, QTime(0, 0)).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")));
    insererTexteOptionnel(arguments, QStringLiteral("numSerie"), m_numSerie);
    insererTexteOptionnel(arguments, QStringLiteral("numeroBl"), m_numeroBl);
    insererTexteOptionnel(arguments, QStringLiteral("notes"), m_notes);
    return arguments;
}

void CreateEntreeRapideScreen::definirEnvoi(bool enCours)
{
    m_envoiEnCours = enCours;
    // The list type is spelled out because the pointers have different classes, from which the
    // compiler could not deduce a common element type.
    for (QWidget* w : std::initializer_list<QWidget*>{m_article, m_quantite, m_emplacement, m_prixAchat,
                                                      m_fournisseur, m_sectionTracabilite, m_numLot,
                                                      m_numSerie, m_tuileExpiration, m_numeroBl, m_notes})
        w->setEnabled(!enCours);
    for (QAbstractButton* b : m_modes->buttons())
        b->setEnabled(!enCours);
    m_depenses->definirActif(!enCours);
    m_enregistrer->definirOccupe(enCours);
}

// Empties the inputs but leaves the messages alone, so the success text set just before the call
// stays readable above the blank form.
void CreateEntreeRapideScreen::reinitialiser()
{
    m_articleId.reset();
    m_quantite->definirTexte({});
    m_prixAchat->definirTexte({});
    m_fournisseurId.reset();
    m_emplacementId.reset();
    // In an exclusive group the checked button cannot be unchecked directly. Passing false to it
    // has no effect, and it is released when the default button receives true, whatever the order
    // of the loop.
    for (QAbstractButton* b : m_modes->buttons())
        b->setChecked(b->property("valeur").toString() == QLatin1String("credit_fournisseur"));
    m_depenses->vider();
    for (AppTextField* c : {m_numLot, m_numSerie, m_numeroBl, m_notes})
        c->definirTexte({});
    m_expiration.reset();
    afficherExpiration();
    // The ids were cleared in the members only; this makes the three selection fields follow.
    mettreAJourChoix();
}

// Checks run in the order of the form and stop at the first problem, so one message shows at a
// time. There is no suspension before definirEnvoi(true), which means a second press finds
// m_envoiEnCours set and returns.
QCoro::Task<> CreateEntreeRapideScreen::_valider(bool permisPrix)
{
    if (m_envoiEnCours)
        co_return;
    if (!m_articleId) {
        definirMessage(m_erreur, QStringLiteral("Sélectionnez un article."));
        co_return;
    }
    const std::optional<Nombre> quantite = lireNombrePoint(m_quantite->texte());
    // Written as a negated comparison so that a value that is not a number is refused along with
    // zero and negatives, since every comparison with NaN is false.
    if (!quantite || !(quantite->versReel() > 0)) {
        definirMessage(m_erreur, QStringLiteral("La quantité doit être un nombre positif."));
        co_return;
    }
    if (!m_emplacementId) {
        definirMessage(m_erreur, QStringLiteral("Sélectionnez un emplacement de destination."));
        co_return;
    }
    Conteneur& c = conteneur();
    const std::optional<QString> boutique = c.lire(activeBoutiqueIdProvider);
    if (!boutique)
        co_return;
    QPointer<CreateEntreeRapideScreen> moi(this);
    definirEnvoi(true);
    definirMessage(m_erreur, std::nullopt);
    definirMessage(m_succes, std::nullopt);
    // The map is complete before the wait begins, so nothing has to be read from the widgets while
    // the operation is in progress.
    Carte arguments = argumentsEntree(*boutique, *quantite, permisPrix);
    QCoro::Task<IssueOperation> envoi =
        envoyerOperation(m_envoi, c, *boutique, std::move(arguments),
                         QStringLiteral("Entrée de stock enregistrée avec succès."));
    const IssueOperation issue = co_await std::move(envoi);
    if (!moi)
        co_return;
    // After a failure the inputs are unlocked but not emptied, so the same entry can be corrected
    // or sent again.
    if (!issue.reussie) {
        definirMessage(m_erreur, issue.texte);
        definirEnvoi(false);
        co_return;
    }
    if (m_surEnregistrement) {
        // The callback may destroy this screen, and m_surEnregistrement with it. Calling a local
        // copy keeps the function object alive until it returns.
        const std::function<void()> surEnregistrement = m_surEnregistrement;
        surEnregistrement();
        // Checked a second time because the callback, unlike the wait above, runs arbitrary caller
        // code that can close the screen.
        if (!moi)
            co_return;
    }
    definirMessage(m_succes, issue.texte);
    reinitialiser();
    definirEnvoi(false);
}
