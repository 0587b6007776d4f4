/*
 * Runs the form that takes a quantity of one article out of stock and splits it over the lots that
 * hold it. Choosing or scanning an article starts a lot loading, which builds one row per
 * available lot; the inputs of those rows, even while hidden, are the single source for the
 * displayed suggestion, the total and the data sent. Confirming checks the typed quantity against
 * that total, asks the user, sends the operation and then empties the form. The loadings are
 * coroutines: after each suspension they check that the screen still exists, and lot loadings also
 * compare a generation number so that an older answer is dropped.
 */
#include "app/presentation/screens/stock/create_sortie_stock_screen.h"

#include <cmath>

#include <QButtonGroup>
#include <QCheckBox>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/vente_repository_provider.h"
#include "app/core/repositories/caisse/session_caisse_repository.h"
#include "app/core/repositories/ventes/vente_repository.h"
#include "app/core/utils/texte/texte_sans_decimales.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/daos/operations_en_attente_constantes.h"
#include "app/data/models/caisse/app_configs_caisse.h"
#include "app/data/repositories/catalogue/article_repository.h"
#include "app/domain/finance/calcul_tva.h"
#include "app/presentation/providers/caisse/session_caisse_repository_provider.h"
#include "app/presentation/providers/catalogue/article_repository_provider.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/barcode_scan_button.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/dialogues.h"

namespace
{

// A typed number; blank or unreadable counts as 0.
double quantiteSaisie(const AppTextField* c)
{
    // The value is reduced to a double, which serves sums and comparisons here; argumentsSortie
    // reads the Nombre again for the data it sends.
    return lireNombrePoint(c->texte()).value_or(Nombre(0)).versReel();
}

// Equal once rounded to 9 decimals, so that typed decimals add up.
bool egaux(double a, double b)
{
    // Three rows of 0.1 may add up to 0.30000000000000004, while the typed quantity is 0.3; both
    // become 300000000 here and match. A plain == would refuse such a split.
    return std::llround(a * 1e9) == std::llround(b * 1e9);
}

// Text for the user when the stock has no lot number. It differs on purpose from the "sans_lot"
// used by _cleLot, which is a lookup key and not shown.
QString libelleLot(const AppRepartitionLot& part)
{
    return part.numLot.value_or(QStringLiteral("Sans lot"));
}

// Empties a container whose layout stays in place for the next fill. Deletion waits for the event
// loop, so the old widgets remain children for a while: they are hidden at once, and lose their
// object name so that a search by name does not find them beside their replacements.
void vider(QWidget* conteneur)
{
    for (QWidget* w : conteneur->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        w->setObjectName(QString());
        w->hide();
        w->deleteLater();
    }
}
} // namespace

// Builds the widgets first, then registers the permission watcher and starts the loading, because
// both lead to mettreAJourEtat, which dereferences the widget pointers set here and in
// construireFormulaire.
CreateSortieStockScreen::CreateSortieStockScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_envoi(QStringLiteral("enregistrerSortieStock"), TypeOperationEnAttente::sortieStock)
{
    setObjectName(QStringLiteral("createSortieStockScreen"));
    AppTheme::fondEcran(*this);
    const CadreOperationStock cadre = cadreOperationStock(this, QStringLiteral("Sortie rapide de stock"));
    BarcodeScanButton* scan = ajouterScanBarre(this);
    connect(scan, &BarcodeScanButton::codeScanne, this, [this](const QString& code) {
        // The search runs on m_articles, which is empty until _charger has ended. A code that
        // matches no article leaves the current choice and its rows untouched.
        if (const std::optional<QString> id = articleDuCode(m_articles, code)) {
            m_articleId = id;
            m_article->definirIdSelectionne(id);
            lancerDetache(_chargerLotsDisponibles(), this);
        }
    });
    m_pageChargement = cadre.chargement;
    m_restreint = cadre.restreint;
    m_formulaire = cadre.formulaire;
    construireFormulaire(m_formulaire, cadre.colonne);

    partie([this](Lecteur& l) {
        m_permis = permissionStock(l, QStringLiteral("enregistrer_sortie_stock"));
        mettreAJourEtat();
    });
    lancerDetache(_charger(), this);
}

CreateSortieStockScreen::~CreateSortieStockScreen() = default;

// Identifies a share by lot number and location together, since the same lot may lie in several
// places. Lot "L1" at location "E2" gives "L1_E2", and unnumbered stock there gives "sans_lot_E2".
// definirLignes uses the key to match suggested quantities to the available lots.
QString CreateSortieStockScreen::_cleLot(const AppRepartitionLot& part)
{
    return part.numLot.value_or(QStringLiteral("sans_lot")) + QLatin1Char('_') + part.emplacementId;
}

// Creates the fields in display order and wires them to the loadings. The final call to
// mettreAJourRepartition finds no rows and so hides the split block until an article with several
// lots is loaded.
void CreateSortieStockScreen::construireFormulaire(QWidget* contenu, QVBoxLayout* colonne)
{
    m_article = new SearchSelectField(QStringLiteral("Article"), contenu);
    m_article->setObjectName(QStringLiteral("champArticle"));
    connect(m_article, &SearchSelectField::idChoisi, this, [this](const QString& id) {
        m_articleId = id;
        m_article->definirIdSelectionne(id);
        mettreAJourEtat();
        lancerDetache(_chargerLotsDisponibles(), this);
    });
    colonne->addWidget(m_article);
    m_quantite = champTexte(QStringLiteral("champQuantite"), QStringLiteral("Quantité à sortir"),
                            QStringLiteral("Ex : 3"), {}, contenu);
    // Typing changes the split directly just when there is a single row. With several lots the
    // rows keep their values until the user asks for a new suggestion with the button.
    connect(m_quantite->saisie(), &QLineEdit::textChanged, this,
            [this] { _synchroniserRepartitionSiUnSeulLot(); });
    colonne->addWidget(m_quantite);
    m_recalculer = new SecondaryButton(
        QStringLiteral("Recalculer la suggestion de répartition"),
        [this] { lancerDetache(_chargerLotsDisponibles(), this); }, contenu);
    m_recalculer->setObjectName(QStringLiteral("boutonRecalculer"));
    colonne->addWidget(m_recalculer);

    m_blocRepartition = new QWidget(contenu);
    m_blocRepartition->setObjectName(QStringLiteral("blocRepartition"));
    auto* bloc = new QVBoxLayout(m_blocRepartition);
    bloc->setContentsMargins(0, 0, 0, 0);
    m_titreRepartition = new QLabel(m_blocRepartition);
    m_titreRepartition->setObjectName(QStringLiteral("titreRepartition"));
    appliquerStyleTexte(m_titreRepartition, AppTextStyles::texteCourant().avecGraisse(QFont::Bold));
    bloc->addWidget(m_titreRepartition);
    m_lignesSuggerees = new QWidget(m_blocRepartition);
    new QVBoxLayout(m_lignesSuggerees);
    m_lignesSuggerees->layout()->setContentsMargins(0, 0, 0, 0);
    bloc->addWidget(m_lignesSuggerees);
    m_caseManuelle = new QCheckBox(QStringLiteral("Modifier la répartition manuellement"), m_blocRepartition);
    m_caseManuelle->setObjectName(QStringLiteral("caseModifierRepartition"));
    connect(m_caseManuelle, &QCheckBox::toggled, this, [this](bool coche) {
        // Unchecking is ignored because it comes from _chargerLotsDisponibles, which resets the
        // flag itself. The user cannot uncheck the box: once the split is manual,
        // mettreAJourRepartition hides it.
        if (!coche)
            return;
        m_modificationManuelle = true;
        mettreAJourRepartition();
    });
    bloc->addWidget(m_caseManuelle);
    m_cartes = new QWidget(m_blocRepartition);
    new QVBoxLayout(m_cartes);
    m_cartes->layout()->setContentsMargins(0, 0, 0, 0);
    bloc->addWidget(m_cartes);
    m_total = new QLabel(m_blocRepartition);
    m_total->setObjectName(QStringLiteral("totalReparti"));
    bloc->addWidget(m_total);
    colonne->addWidget(m_blocRepartition);

    auto* titreMotif = new QLabel(QStringLiteral("Motif"), contenu);
    appliquerStyleTexte(titreMotif, AppTextStyles::texteCourant().avecGraisse(QFont::Bold));
    colonne->addWidget(titreMotif);
    m_motifs = new QButtonGroup(this);
    const QList<std::pair<QString, QString>> motifs{
        {QStringLiteral("casse"), QStringLiteral("Casse")},
        {QStringLiteral("peremption"), QStringLiteral("Péremption")},
        {QStringLiteral("autre"), QStringLiteral("Autre")}};
    for (const auto& [valeur, libelle] : motifs) {
        auto* bouton = new QRadioButton(libelle, contenu);
        bouton->setObjectName(QStringLiteral("motif_") + valeur);
        // motif() reads this property back, so the value sent does not depend on the label shown.
        bouton->setProperty("valeur", valeur);
        bouton->setChecked(valeur == QLatin1String("casse"));
        m_motifs->addButton(bouton);
        colonne->addWidget(bouton);
    }
    m_notes = champTexte(QStringLiteral("champNotes"), QStringLiteral("Notes"), QStringLiteral("Optionnel"),
                         {}, contenu);
    colonne->addWidget(m_notes);
    m_erreur = ligneMessage(QStringLiteral("erreur"), CouleursApp::erreur, contenu);
    colonne->addWidget(m_erreur);
    m_succes = ligneMessage(QStringLiteral("succes"), CouleursApp::succes, contenu);
    colonne->addWidget(m_succes);
    m_confirmer = new BoutonOuProgression(
        QStringLiteral("Confirmer la sortie"), [this] { lancerDetache(_confirmerSortie(), this); }, contenu);
    colonne->addWidget(m_confirmer);
    mettreAJourRepartition();
}

// Shows one of three pages: progress while the permission is unknown or while an allowed user
// waits for the data, the restriction text on refusal, the form once both are settled. A refusal
// wins over a running loading. Call it after each change of m_permis, m_chargement, m_articleId or
// m_envoiEnCours.
void CreateSortieStockScreen::mettreAJourEtat()
{
    m_pageChargement->setVisible(!m_permis.has_value() || (*m_permis && m_chargement));
    m_restreint->setVisible(m_permis.has_value() && !*m_permis);
    m_formulaire->setVisible(m_permis.value_or(false) && !m_chargement);
    m_recalculer->setEnabled(m_articleId.has_value() && !m_envoiEnCours);
}

// Reads the articles, then the stock exit settings, one value of each. The results stay in local
// variables until both are there, so the form never appears with articles but without its
// strategy.
QCoro::Task<> CreateSortieStockScreen::_charger()
{
    Conteneur& c = conteneur();
    const std::optional<QString> boutique = c.lire(activeBoutiqueIdProvider);
    if (!boutique)
        co_return;
    // The user can close the screen while a read is pending. The guarded pointer turns null in
    // that case, and the coroutine must then leave without touching a member.
    QPointer<CreateSortieStockScreen> moi(this);
    const std::shared_ptr<ArticleRepository> articles = c.lire(articleRepositoryProvider);
    const std::shared_ptr<SessionCaisseRepository> reglages = c.lire(sessionCaisseRepositoryProvider);
    QCoro::Task<QList<ArticlesTableData>> lectureArticles =
        articles->ecouterArticlesAdaptatif(*boutique).premier();
    QList<ArticlesTableData> lus = co_await std::move(lectureArticles);
    if (!moi)
        co_return;
    QCoro::Task<AppConfigStockSortie> lectureConfig = reglages->ecouterConfigStockSortie(*boutique).premier();
    const AppConfigStockSortie config = co_await std::move(lectureConfig);
    if (!moi)
        co_return;
    m_articles = std::move(lus);
    m_article->definirItems(garderArticlesPhysiques(m_articles));
    m_article->definirIdSelectionne(m_articleId);
    // Set in the same uninterrupted run as m_articles, so an article picked or scanned from this
    // list is loaded with the configured strategy and not with the initial one.
    m_strategie = config.strategie;
    m_chargement = false;
    mettreAJourEtat();
}

void CreateSortieStockScreen::viderLignes()
{
    // The rows hold raw pointers to inputs that belong to the cards. Dropping the rows together
    // with the cards keeps the total and the locking loop from reaching widgets that await
    // deletion.
    m_lignes.clear();
    vider(m_cartes);
}

// Replaces the rows by one card per available lot. Each card is built even when the split is just
// a suggestion, because its input holds the quantity that will be summed and sent;
// mettreAJourRepartition merely decides whether the cards are visible.
void CreateSortieStockScreen::definirLignes(const QList<AppRepartitionLot>& parts,
                                            const QHash<QString, Nombre>& quantites)
{
    viderLignes();
    for (const AppRepartitionLot& part : parts) {
        auto* carte = new QWidget(m_cartes);
        carte->setObjectName(QStringLiteral("carteLot"));
        auto* disposition = new QVBoxLayout(carte);
        auto* nom = new QLabel(libelleLot(part), carte);
        nom->setObjectName(QStringLiteral("nomLot"));
        appliquerStyleTexte(nom, AppTextStyles::texteCourant().avecGraisse(QFont::Medium));
        disposition->addWidget(nom);
        QString disponible = QStringLiteral("Disponible : ") + texteSansDecimales(part.quantite.versReel());
        if (part.dateExpiration)
            disponible += QStringLiteral(" • péremption ") + dateSansZeros(part.dateExpiration->date());
        auto* ligneDisponible = new QLabel(disponible, carte);
        ligneDisponible->setObjectName(QStringLiteral("disponibleLot"));
        disposition->addWidget(ligneDisponible);
        // A lot that the suggestion leaves out is not in the map and gets 0, shown as a blank
        // field. With lots A and B and a suggestion of 5 from A, the fields read "5" and "".
        const Nombre quantite = quantites.value(_cleLot(part), Nombre(0));
        AppTextField* saisie = champTexte(QStringLiteral("champPrelever"), QStringLiteral("Prélever"), {},
                                          quantite.versReel() > 0 ? quantite.texte() : QString(), carte);
        // Connected after the field has received its starting text, so filling the rows does not
        // trigger an update per row on a half-built list; the call after the loop does it once.
        connect(saisie->saisie(), &QLineEdit::textChanged, this, [this] { mettreAJourRepartition(); });
        disposition->addWidget(saisie);
        m_cartes->layout()->addWidget(carte);
        m_lignes.append({part, saisie});
    }
    mettreAJourRepartition();
}

// Redraws the split block from the current rows. It rebuilds the suggested lines but leaves the
// cards alone, so it can run on each keystroke in a card without destroying the input being typed
// in.
void CreateSortieStockScreen::mettreAJourRepartition()
{
    // A single lot leaves nothing to divide, so the block stays hidden and the row follows the
    // quantity field instead.
    const bool visible = m_lignes.size() >= 2;
    m_blocRepartition->setVisible(visible);
    // Manual mode comes either from the shop's strategy, for as long as the screen lives, or from
    // the box, until the next lot loading.
    const bool manuel = m_strategie == QLatin1String("manuel") || m_modificationManuelle;
    vider(m_lignesSuggerees);
    if (!manuel) {
        m_titreRepartition->setText(QStringLiteral("Répartition suggérée"));
        for (const _LigneRepartitionSaisie& l : m_lignes) {
            // Lots that contribute nothing are left out of the suggestion, though their rows still
            // exist and appear as cards in manual mode.
            if (!(quantiteSaisie(l.saisie) > 0))
                continue;
            QString texte =
                libelleLot(l.part) + QStringLiteral(" — ") + l.saisie->texte() + QStringLiteral(" unité(s)");
            if (l.part.dateExpiration)
                texte += QStringLiteral(" (péremption ") + dateSansZeros(l.part.dateExpiration->date()) +
                         QLatin1Char(')');
            auto* ligne = new QLabel(texte, m_lignesSuggerees);
            ligne->setObjectName(QStringLiteral("ligneSuggeree"));
            m_lignesSuggerees->layout()->addWidget(ligne);
        }
    } else {
        m_titreRepartition->setText(QStringLiteral("Répartition entre lots (") +
                                    (m_strategie == QLatin1String("manuel")
                                         ? QStringLiteral("à saisir manuellement")
                                         : QStringLiteral("suggérée, modifiable")) +
                                    QLatin1Char(')'));
    }
    m_lignesSuggerees->setVisible(!manuel);
    m_caseManuelle->setVisible(!manuel);
    m_caseManuelle->setEnabled(!m_envoiEnCours);
    m_cartes->setVisible(manuel);
    m_total->setVisible(manuel);
    m_total->setText(QStringLiteral("Total réparti : ") + texteSansDecimales(_totalReparti()));
}

// Reloads the lots of the chosen article and proposes a split for the typed quantity. It serves
// the picker, the scanner and the recalculation button, and discards what the user had typed in
// the cards.
QCoro::Task<> CreateSortieStockScreen::_chargerLotsDisponibles()
{
    Conteneur& c = conteneur();
    const std::optional<QString> boutique = c.lire(activeBoutiqueIdProvider);
    if (!boutique || !m_articleId)
        co_return;
    QPointer<CreateSortieStockScreen> moi(this);
    // Each loading takes a new number. If article B is chosen while A is loading, A resumes with 1
    // against a current 2 and leaves, so its lots never appear under B.
    const int generation = ++m_generationLots;
    // Copied because m_articleId may change during the suspensions, while both requests must
    // concern the same article.
    const QString articleId = *m_articleId;
    // The old rows go before the first suspension; otherwise a confirmation during the wait could
    // send lots of the previous article.
    viderLignes();
    m_modificationManuelle = false;
    m_caseManuelle->setChecked(false);
    mettreAJourRepartition();
    const std::shared_ptr<VenteRepository> depot = c.lire(venteRepositoryProvider);
    QCoro::Task<QList<AppRepartitionLot>> lecture = depot->listerLotsDisponibles(articleId, *boutique);
    const QList<AppRepartitionLot> parts = co_await std::move(lecture);
    if (!moi || generation != m_generationLots)
        co_return;
    if (parts.isEmpty()) {
        definirMessage(m_erreur, QStringLiteral("Aucun stock disponible pour cet article."));
        mettreAJourRepartition();
        co_return;
    }
    const Nombre quantite = lireNombrePoint(m_quantite->texte()).value_or(Nombre(0));
    QHash<QString, Nombre> quantites;
    // A single lot takes the typed quantity when it lies strictly between 0 and the stock, and the
    // whole stock otherwise. With 10 in stock, 4 gives 4, while 12 or a blank field gives 10; for
    // 12 the confirmation then refuses the mismatch.
    if (parts.size() == 1) {
        const AppRepartitionLot& seule = parts.front();
        const bool dansLaPart = quantite.versReel() > 0 && quantite.versReel() < seule.quantite.versReel();
        quantites.insert(_cleLot(seule), dansLaPart ? quantite : seule.quantite);
    } else if (m_strategie != QLatin1String("manuel") && quantite.versReel() > 0) {
        QCoro::Task<QList<AppRepartitionLot>> suggestion =
            depot->suggererRepartition(articleId, *boutique, quantite, m_strategie);
        const QList<AppRepartitionLot> suggeres = co_await std::move(suggestion);
        // The second request is another suspension, so both the screen and the generation have to
        // be checked again.
        if (!moi || generation != m_generationLots)
            co_return;
        for (const AppRepartitionLot& p : suggeres)
            quantites.insert(_cleLot(p), p.quantite);
    }
    // Removes a message left by an earlier attempt, such as the absence of stock for another
    // article.
    definirMessage(m_erreur, std::nullopt);
    definirLignes(parts, quantites);
}

// Keeps the only row equal to the quantity field, since its card is hidden and the user could not
// correct it. It applies the same bounds as the loading: outside 0 to the stock, the row takes the
// whole lot.
void CreateSortieStockScreen::_synchroniserRepartitionSiUnSeulLot()
{
    if (m_lignes.size() != 1)
        return;
    _LigneRepartitionSaisie& ligne = m_lignes.front();
    const std::optional<Nombre> quantite = lireNombrePoint(m_quantite->texte());
    const bool dansLaPart =
        quantite && quantite->versReel() > 0 && quantite->versReel() < ligne.part.quantite.versReel();
    // Written without decimals: a decimal quantity gives a rounded row, which the split check then refuses.
    ligne.saisie->definirTexte(
        texteSansDecimales(dansLaPart ? quantite->versReel() : ligne.part.quantite.versReel()));
}

// Adds up the inputs whether or not their cards are visible, so the check before sending covers an
// untouched suggestion as well as a manual split.
double CreateSortieStockScreen::_totalReparti() const
{
    double total = 0;
    for (const _LigneRepartitionSaisie& l : m_lignes)
        total += quantiteSaisie(l.saisie);
    return total;
}

QString CreateSortieStockScreen::motif() const
{
    const QAbstractButton* choisi = m_motifs->checkedButton();
    return choisi ? choisi->property("valeur").toString() : QStringLiteral("casse");
}

// Builds the operation's arguments from the current fields. It is called before the sending
// suspends, so later changes of the form cannot alter what is sent.
Carte CreateSortieStockScreen::argumentsSortie(const QString& boutiqueId) const
{
    Liste repartition;
    for (const _LigneRepartitionSaisie& l : m_lignes) {
        const std::optional<Nombre> quantite = lireNombrePoint(l.saisie->texte());
        // Blank, unreadable and zero rows are left out: rows "3", "" and "2" give two entries. The
        // total counts the same rows as 0, so both views agree.
        if (!quantite || !(quantite->versReel() > 0))
            continue;
        repartition.push_back(Carte{
            {QStringLiteral("emplacement_id"), l.part.emplacementId},
            {QStringLiteral("num_lot"), l.part.numLot ? Valeur(*l.part.numLot) : Valeur()},
            {QStringLiteral("quantite"), quantite->versValeur()},
            {QStringLiteral("date_expiration"),
             l.part.dateExpiration ? Valeur(l.part.dateExpiration->toMSecsSinceEpoch()) : Valeur()},
        });
    }
    const QString notes = m_notes->texte().trimmed();
    return Carte{
        {QStringLiteral("boutiqueId"), boutiqueId},
        {QStringLiteral("articleId"), m_articleId.value_or(QString())},
        {QStringLiteral("motif"), motif()},
        {QStringLiteral("notes"), notes.isEmpty() ? Valeur() : Valeur(notes)},
        {QStringLiteral("appareilId"), AppareilIdService::identifiantOuInconnu()},
        {QStringLiteral("repartition"), std::move(repartition)},
    };
}

// Locks or unlocks the inputs around a sending. The flag is set first because mettreAJourEtat,
// called last, uses it to decide on the recalculation button.
void CreateSortieStockScreen::definirEnvoi(bool enCours)
{
    m_envoiEnCours = enCours;
    for (QWidget* w : std::initializer_list<QWidget*>{m_article, m_quantite, m_notes})
        w->setEnabled(!enCours);
    for (const _LigneRepartitionSaisie& l : m_lignes)
        l.saisie->setEnabled(!enCours);
    for (QAbstractButton* b : m_motifs->buttons())
        b->setEnabled(!enCours);
    m_caseManuelle->setEnabled(!enCours);
    m_confirmer->definirOccupe(enCours);
    mettreAJourEtat();
}

// Checks the input in order and stops at the first problem with its message, then asks for
// confirmation, sends and resets. Nothing is locked or sent until the user has agreed.
QCoro::Task<> CreateSortieStockScreen::_confirmerSortie()
{
    if (m_envoiEnCours)
        co_return;
    if (!m_articleId) {
        definirMessage(m_erreur, QStringLiteral("Sélectionnez un article."));
        co_return;
    }
    const std::optional<Nombre> quantite = lireNombrePoint(m_quantite->texte());
    // Written as a negated "greater than" so that a value which compares false with everything is
    // refused along with zero and negative numbers.
    if (!quantite || !(quantite->versReel() > 0)) {
        definirMessage(m_erreur, QStringLiteral("Saisissez une quantité valide."));
        co_return;
    }
    // An article can be chosen while its lots are still loading or when it has no stock; in both
    // cases there is no row to take from.
    if (m_lignes.isEmpty()) {
        definirMessage(m_erreur,
                       QStringLiteral("Sélectionnez un article pour charger les lots disponibles."));
        co_return;
    }
    const double total = _totalReparti();
    // For a quantity of 5, rows of 3 and 2 pass, while 3 and 1 stop here with the totals 4 and 5
    // in the message.
    if (!egaux(total, quantite->versReel())) {
        definirMessage(m_erreur,
                       QStringLiteral("La répartition entre lots (%1) ne correspond pas à la quantité "
                                      "demandée (%2).")
                           .arg(texteSansDecimales(total), texteSansDecimales(quantite->versReel())));
        co_return;
    }
    QPointer<CreateSortieStockScreen> moi(this);
    OptionsConfirmation options;
    options.titre = QStringLiteral("Confirmer la sortie de stock ?");
    options.message =
        QStringLiteral("Cette action est irréversible : le stock sera définitivement diminué, sans "
                       "possibilité d'annulation.");
    options.destructif = true;
    const bool confirme = co_await demanderConfirmation(this, std::move(options));
    // The dialog suspends the coroutine too, so the screen may be gone when the answer arrives;
    // that is tested before the answer itself.
    if (!moi || !confirme)
        co_return;
    Conteneur& c = conteneur();
    const std::optional<QString> boutique = c.lire(activeBoutiqueIdProvider);
    if (!boutique)
        co_return;
    definirEnvoi(true);
    definirMessage(m_erreur, std::nullopt);
    Carte arguments = argumentsSortie(*boutique);
    QCoro::Task<IssueOperation> envoi =
        envoyerOperation(m_envoi, c, *boutique, std::move(arguments),
                         QStringLiteral("Sortie de stock enregistrée avec succès."));
    const IssueOperation issue = co_await std::move(envoi);
    if (!moi)
        co_return;
    // Unlocks the form on success and on failure alike. After a failure the fields and rows keep
    // their content, so the user can correct them or try again.
    definirEnvoi(false);
    if (!issue.reussie) {
        definirMessage(m_erreur, issue.texte);
        co_return;
    }
    definirMessage(m_succes, issue.texte);
    m_articleId.reset();
    m_article->definirIdSelectionne(std::nullopt);
    m_quantite->definirTexte({});
    m_notes->definirTexte({});
    viderLignes();
    // The group is exclusive, so checking "casse" is what releases the previous choice; the form
    // returns to the reason it had at the start.
    for (QAbstractButton* b : m_motifs->buttons())
        b->setChecked(b->property("valeur").toString() == QLatin1String("casse"));
    // With the rows gone this hides the split block, and the state update after it disables the
    // recalculation button, as no article is chosen any more.
    mettreAJourRepartition();
    mettreAJourEtat();
}
