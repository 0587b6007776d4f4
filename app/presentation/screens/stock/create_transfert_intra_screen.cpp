/*
 * Runs the form that moves a quantity of one article from one storage location to another inside
 * the shop. The choices build on each other: the article loads the stock per location, the source
 * then loads its lots and narrows the destinations, and the confirmation checks the lot. State
 * lives in members, and the afficher methods redraw the combo boxes and the picker from it, so a
 * change to the state must be followed by the matching redraw. Two generation counters, one for
 * stock and one for lots, make answers to outdated requests fall away.
 */
#include "app/presentation/screens/stock/create_transfert_intra_screen.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/utils/texte/texte_sans_decimales.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/daos/operations_en_attente_constantes.h"
#include "app/data/repositories/catalogue/article_repository.h"
#include "app/data/repositories/stock/emplacement_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/entities/lecture_champs.h"
#include "app/domain/finance/calcul_tva.h"
#include "app/presentation/providers/catalogue/article_repository_provider.h"
#include "app/presentation/providers/stock/emplacement_repository_provider.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/barcode_scan_button.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "platform/cloud/base_documents.h"
#include "platform/state/tache_detachee.h"

namespace
{

QLabel* titre(const QString& texte, QWidget* parent)
{
    auto* l = new QLabel(texte, parent);
    appliquerStyleTexte(l, AppTextStyles::texteCourant().avecGraisse(QFont::Bold));
    return l;
}
} // namespace

// Builds the form before registering the permission watcher and starting the loading, since both
// end in mettreAJourEtat, which needs the widgets.
CreateTransfertIntraScreen::CreateTransfertIntraScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_envoi(QStringLiteral("enregistrerTransfertIntraBoutique"), TypeOperationEnAttente::transfertIntra)
{
    setObjectName(QStringLiteral("createTransfertIntraScreen"));
    AppTheme::fondEcran(*this);
    const CadreOperationStock cadre =
        cadreOperationStock(this, QStringLiteral("Transfert entre emplacements"));
    BarcodeScanButton* scan = ajouterScanBarre(this);
    connect(scan, &BarcodeScanButton::codeScanne, this, [this](const QString& code) {
        // Scanning takes the same path as the picker, so the selection and the stock loading stay
        // in step. An unknown code changes nothing.
        if (const std::optional<QString> id = articleDuCode(m_articles, code))
            choisirArticle(*id);
    });
    m_pageChargement = cadre.chargement;
    m_restreint = cadre.restreint;
    m_formulaire = cadre.formulaire;
    construireFormulaire(m_formulaire, cadre.colonne);

    partie([this](Lecteur& l) {
        m_permis = permissionStock(l, QStringLiteral("transfert_intra_boutique"));
        mettreAJourEtat();
    });
    lancerDetache(_charger(), this);
}

CreateTransfertIntraScreen::~CreateTransfertIntraScreen() = default;

// Creates the fields and connects them to the choices. The source, quantity, lot and destination
// share m_blocSource, so they appear and disappear together with the stock of the article.
void CreateTransfertIntraScreen::construireFormulaire(QWidget* contenu, QVBoxLayout* colonne)
{
    m_article = new SearchSelectField(QStringLiteral("Article"), contenu);
    m_article->setObjectName(QStringLiteral("champArticle"));
    connect(m_article, &SearchSelectField::idChoisi, this, [this](const QString& id) { choisirArticle(id); });
    colonne->addWidget(m_article);
    m_indicateurStock = indicateurProgression(contenu, QStringLiteral("chargementStock"));
    colonne->addWidget(m_indicateurStock, 0, Qt::AlignHCenter);
    m_sansStock = ligneMessage(QStringLiteral("sansStock"), CouleursApp::erreur, contenu);
    m_sansStock->setText(QStringLiteral("Aucun stock disponible pour cet article."));
    colonne->addWidget(m_sansStock);

    m_blocSource = new QWidget(contenu);
    auto* bloc = new QVBoxLayout(m_blocSource);
    bloc->setContentsMargins(0, 0, 0, 0);
    bloc->setSpacing(12);
    bloc->addWidget(titre(QStringLiteral("Emplacement source"), m_blocSource));
    m_source = new QComboBox(m_blocSource);
    m_source->setObjectName(QStringLiteral("champSource"));
    m_source->setPlaceholderText(QStringLiteral("Choisir un emplacement"));
    // activated comes from the user's choice and not from changes made in code, so afficherSources
    // can refill the box without starting a lot loading.
    connect(m_source, &QComboBox::activated, this, [this](int index) {
        const QString id = m_source->itemData(index).toString();
        choisirSource(id.isEmpty() ? std::nullopt : std::optional<QString>(id));
    });
    bloc->addWidget(m_source);
    m_quantite = champTexte(QStringLiteral("champQuantite"), QStringLiteral("Quantité à transférer"), {}, {},
                            m_blocSource);
    bloc->addWidget(m_quantite);
    m_sectionLot = new QPushButton(QStringLiteral("▸ Lot concerné (optionnel)"), m_blocSource);
    m_sectionLot->setObjectName(QStringLiteral("sectionLot"));
    m_sectionLot->setCheckable(true);
    m_sectionLot->setFlat(true);
    m_sectionLot->setStyleSheet(QStringLiteral("text-align: left;"));
    bloc->addWidget(m_sectionLot);
    m_lot = new QComboBox(m_blocSource);
    m_lot->setObjectName(QStringLiteral("champLot"));
    m_lot->hide();
    connect(m_lot, &QComboBox::activated, this,
            [this](int index) { m_lotChoisi = index > 0 ? std::optional<int>(index - 1) : std::nullopt; });
    // Folding the section just hides the box. A lot chosen before remains chosen and is still
    // sent.
    connect(m_sectionLot, &QPushButton::toggled, this, [this](bool ouvert) {
        m_lot->setVisible(ouvert);
        m_sectionLot->setText((ouvert ? QStringLiteral("▾ ") : QStringLiteral("▸ ")) +
                              QStringLiteral("Lot concerné (optionnel)"));
    });
    bloc->addWidget(m_lot);
    bloc->addWidget(titre(QStringLiteral("Emplacement destination"), m_blocSource));
    m_destination = new SearchSelectField(QStringLiteral("Destination"), m_blocSource);
    m_destination->setObjectName(QStringLiteral("champDestination"));
    connect(m_destination, &SearchSelectField::idChoisi, this, [this](const QString& id) {
        m_destinationId = id;
        m_destination->definirIdSelectionne(id);
    });
    bloc->addWidget(m_destination);
    colonne->addWidget(m_blocSource);

    m_erreur = ligneMessage(QStringLiteral("erreur"), CouleursApp::erreur, contenu);
    colonne->addWidget(m_erreur);
    m_succes = ligneMessage(QStringLiteral("succes"), CouleursApp::succes, contenu);
    colonne->addWidget(m_succes);
    m_confirmer = new BoutonOuProgression(
        QStringLiteral("Confirmer le transfert"), [this] { lancerDetache(_confirmerTransfert(), this); },
        contenu);
    colonne->addWidget(m_confirmer);
}

// Derives the visibility of each part from the state. Beyond the three pages for progress, refusal
// and form, it shows the stock progress, the no-stock line, the source block and the lot section
// according to what has been loaded.
void CreateTransfertIntraScreen::mettreAJourEtat()
{
    m_pageChargement->setVisible(!m_permis.has_value() || (*m_permis && m_chargement));
    m_restreint->setVisible(m_permis.has_value() && !*m_permis);
    m_formulaire->setVisible(m_permis.value_or(false) && !m_chargement);
    m_indicateurStock->setVisible(m_chargementStock);
    // Three conditions keep the message from appearing too early: before an article is chosen or
    // while its stock is being read, the list is empty as well.
    m_sansStock->setVisible(m_articleId && !m_chargementStock && m_stockSource.isEmpty());
    m_blocSource->setVisible(!m_stockSource.isEmpty());
    m_sectionLot->setVisible(!m_lotsSource.isEmpty());
    // The lot box needs both lots and an open section; without the second test a refresh would
    // unfold a section the user had closed.
    m_lot->setVisible(!m_lotsSource.isEmpty() && m_sectionLot->isChecked());
    m_quantite->definirIndication(QStringLiteral("Max : ") +
                                  texteSansDecimales(_quantiteDisponibleSource().versReel()));
}

// Loads the articles and the locations together and shows the form afterwards. The destination
// picker is not filled here: that happens when an article is chosen.
QCoro::Task<> CreateTransfertIntraScreen::_charger()
{
    Conteneur& c = conteneur();
    const std::optional<QString> boutique = c.lire(activeBoutiqueIdProvider);
    if (!boutique)
        co_return;
    QPointer<CreateTransfertIntraScreen> moi(this);
    QCoro::Task<ArticlesEtEmplacements> lecture = lireArticlesEtEmplacements(c, *boutique);
    ArticlesEtEmplacements listes = co_await std::move(lecture);
    if (!moi)
        co_return;
    m_articles = std::move(listes.articles);
    m_article->definirItems(garderArticlesPhysiques(m_articles));
    m_emplacements = std::move(listes.emplacements);
    m_chargement = false;
    mettreAJourEtat();
}

// Gives "site / warehouse" for a known location. A stock entry may name a location that is not in
// the loaded list; its id is then shown so that the entry can still be chosen.
QString CreateTransfertIntraScreen::_nomEmplacement(const QString& emplacementId) const
{
    for (const EmplacementsTableData& e : m_emplacements)
        if (e.id == emplacementId)
            return e.site + QStringLiteral(" / ") + e.warehouse;
    return emplacementId;
}

// Supplies both the "Max" hint and the limit checked on confirmation, so the two agree. Without a
// source, or with one absent from the stock list, it gives 0.
Nombre CreateTransfertIntraScreen::_quantiteDisponibleSource() const
{
    if (!m_sourceId)
        return Nombre(0);
    for (const auto& [id, quantite] : m_stockSource)
        if (id == *m_sourceId)
            return quantite;
    return Nombre(0);
}

void CreateTransfertIntraScreen::choisirArticle(const QString& articleId)
{
    m_articleId = articleId;
    m_article->definirIdSelectionne(articleId);
    lancerDetache(_chargerStockArticle(articleId), this);
}

// Reads the stock document of one article. The parameters are taken by value because the
// coroutine's frame must own them across the suspension. A missing document gives an empty
// optional, while a failed read throws and is caught by the two callers.
QCoro::Task<std::optional<Carte>> CreateTransfertIntraScreen::lireStock(QString boutiqueId, QString articleId)
{
    BaseDocuments& documents = *conteneur().lire(firestoreProvider);
    QCoro::Task<InstantaneDocument> lecture = documents.lire(
        documents.document(QStringLiteral("boutiques/%1/stocks/%2").arg(boutiqueId, articleId)));
    const InstantaneDocument instantane = co_await std::move(lecture);
    if (!instantane.existe())
        co_return std::nullopt;
    co_return instantane.donnees();
}

// Loads the quantities per location for a new article. Everything that depended on the previous
// article is cleared and redrawn before the wait, so no old source, lot or destination can be
// combined with the new article.
QCoro::Task<> CreateTransfertIntraScreen::_chargerStockArticle(QString articleId)
{
    const std::optional<QString> boutique = conteneur().lire(activeBoutiqueIdProvider);
    if (!boutique)
        co_return;
    QPointer<CreateTransfertIntraScreen> moi(this);
    const int generation = ++m_generationStock;
    // The lots belong to the previous article too, so a lot loading still under way has to be
    // outdated along with the stock loading.
    ++m_generationLots;
    m_chargementStock = true;
    m_sourceId.reset();
    m_destinationId.reset();
    m_lotChoisi.reset();
    m_stockSource.clear();
    m_lotsSource.clear();
    afficherSources();
    afficherLots();
    afficherDestinations();
    mettreAJourEtat();
    std::optional<Carte> stock;
    try {
        QCoro::Task<std::optional<Carte>> lecture = lireStock(*boutique, articleId);
        stock = co_await std::move(lecture);
    } catch (const std::exception&) {
        // A failed read is handled like a missing document: the source list stays empty and the
        // form remains usable for another choice.
        stock.reset();
    }
    // An outdated loading leaves before it touches m_chargementStock, because the newer one is
    // still running and needs its progress indicator.
    if (!moi || generation != m_generationStock)
        co_return;
    const Valeur& parEmplacement = stock ? stock->valeur(QStringLiteral("par_emplacement")) : Valeur();
    if (parEmplacement.estCarte()) {
        for (const auto& [id, quantite] : parEmplacement.carte())
            if (quantite.estNombre() && quantite.versReel() > 0)
                m_stockSource.append({id, Nombre::depuisValeur(quantite)});
    }
    // Cleared before the state update, which otherwise would go on showing progress and hold back
    // the no-stock line.
    m_chargementStock = false;
    afficherSources();
    mettreAJourEtat();
}

// Rebuilds the source box from m_stockSource. The visible text holds the name and quantity, and
// the id goes into the item data, where the choice handler reads it back.
void CreateTransfertIntraScreen::afficherSources()
{
    m_source->clear();
    for (const auto& [id, quantite] : m_stockSource)
        m_source->addItem(_nomEmplacement(id) + QStringLiteral(" (") +
                              texteSansDecimales(quantite.versReel()) + QStringLiteral(" dispo.)"),
                          id);
    // Index -1 shows the placeholder, so no location looks chosen while m_sourceId is empty.
    m_source->setCurrentIndex(-1);
    for (int i = 0; i < m_source->count(); ++i)
        if (m_sourceId && m_source->itemData(i).toString() == *m_sourceId)
            m_source->setCurrentIndex(i);
}

// Applies a new source and updates what depends on it: the destinations, the maximum and the lots.
void CreateTransfertIntraScreen::choisirSource(const std::optional<QString>& emplacementId)
{
    m_sourceId = emplacementId;
    // Goods cannot move to the place they are in. If B is the destination and the user now picks B
    // as the source, the destination is emptied and has to be chosen again.
    if (m_sourceId && m_destinationId == m_sourceId)
        m_destinationId.reset();
    afficherDestinations();
    mettreAJourEtat();
    if (m_sourceId)
        lancerDetache(_chargerLotsSource(*m_sourceId), this);
}

// Reads the stock document again and keeps the lots that lie at the chosen source with a positive
// quantity. The second read shows the lots as they are at that moment, not as they were when the
// article was picked.
QCoro::Task<> CreateTransfertIntraScreen::_chargerLotsSource(QString emplacementId)
{
    const std::optional<QString> boutique = conteneur().lire(activeBoutiqueIdProvider);
    if (!boutique || !m_articleId)
        co_return;
    QPointer<CreateTransfertIntraScreen> moi(this);
    // Switching quickly from source A to B starts two reads; the one for A finds a higher counter
    // on its return and leaves the lots of B alone.
    const int generation = ++m_generationLots;
    std::optional<Carte> stock;
    try {
        QCoro::Task<std::optional<Carte>> lecture = lireStock(*boutique, *m_articleId);
        stock = co_await std::move(lecture);
    } catch (const std::exception&) {
        stock.reset();
    }
    if (!moi || generation != m_generationLots)
        co_return;
    m_lotsSource.clear();
    const Valeur& lots = stock ? stock->valeur(QStringLiteral("lots")) : Valeur();
    if (lots.estListe()) {
        for (const Valeur& lot : lots.liste()) {
            // The map test comes first, so that the lookup by key is made on maps and an entry of
            // another shape is skipped.
            if (!lot.estCarte() || lot[QStringLiteral("emplacement_id")] != Valeur(emplacementId))
                continue;
            const Valeur& qte = lot[QStringLiteral("qte")];
            if (qte.estNombre() && qte.versReel() > 0)
                m_lotsSource.append(lot.carte());
        }
    }
    // The choice is an index into the old list. Kept after a refill, index 1 would point to a
    // different lot or past the end, so it is reset before the redraw.
    m_lotChoisi.reset();
    afficherLots();
    mettreAJourEtat();
}

// Rebuilds the lot box with the neutral entry first and then the lots in the order of
// m_lotsSource. The handler and the confirmation rely on that order, so sorting or filtering here
// would select the wrong lot.
void CreateTransfertIntraScreen::afficherLots()
{
    m_lot->clear();
    m_lot->addItem(QStringLiteral("Aucun lot spécifique"));
    for (const Carte& lot : m_lotsSource) {
        const Valeur& numero = lot.valeur(QStringLiteral("num_lot"));
        QString texte = (numero.estTexte() ? numero.versTexte() : QStringLiteral("Sans numéro")) +
                        QStringLiteral(" — ") + formeTexte(lot.valeur(QStringLiteral("qte"))) +
                        QStringLiteral(" unité(s)");
        const Valeur& date = lot.valeur(QStringLiteral("date_exp"));
        // The expiry is added when the field really is a timestamp, and is shown as a date in
        // local time; other content is passed over.
        if (date.estHorodatage())
            texte += QStringLiteral(" (péremption ") +
                     dateSansZeros(date.versHorodatage().versQDateTimeLocale().date()) + QLatin1Char(')');
        m_lot->addItem(texte);
    }
    // Reverse of the shift in the choice handler: list index 1 is box entry 2, and no choice is
    // entry 0.
    m_lot->setCurrentIndex(m_lotChoisi ? *m_lotChoisi + 1 : 0);
}

// Offers the known locations except the current source, which together with the reset in
// choisirSource keeps source and destination apart. Without a source, the full list is offered.
void CreateTransfertIntraScreen::afficherDestinations()
{
    QList<SearchSelectItem> items;
    for (const EmplacementsTableData& e : m_emplacements)
        if (!m_sourceId || e.id != *m_sourceId)
            items.append({e.id, e.site + QStringLiteral(" / ") + e.warehouse});
    m_destination->definirItems(std::move(items));
    m_destination->definirIdSelectionne(m_destinationId);
}

void CreateTransfertIntraScreen::definirEnvoi(bool enCours)
{
    m_envoiEnCours = enCours;
    for (QWidget* w : std::initializer_list<QWidget*>{m_article, m_source, m_quantite, m_lot, m_destination})
        w->setEnabled(!enCours);
    m_confirmer->definirOccupe(enCours);
}

// Checks article, source, destination, quantity and available stock in that order and reports the
// first problem. It then locks the form, sends the transfer and clears the form if it succeeded.
QCoro::Task<> CreateTransfertIntraScreen::_confirmerTransfert()
{
    if (m_envoiEnCours)
        co_return;
    if (!m_articleId) {
        definirMessage(m_erreur, QStringLiteral("Sélectionnez un article."));
        co_return;
    }
    if (!m_sourceId) {
        definirMessage(m_erreur, QStringLiteral("Sélectionnez un emplacement source."));
        co_return;
    }
    if (!m_destinationId) {
        definirMessage(m_erreur, QStringLiteral("Sélectionnez un emplacement destination."));
        co_return;
    }
    const std::optional<Nombre> quantite = lireNombrePoint(m_quantite->texte());
    // The negated comparison refuses zero, negative numbers and a value that is not a number at
    // all.
    if (!quantite || !(quantite->versReel() > 0)) {
        definirMessage(m_erreur, QStringLiteral("Saisissez une quantité valide."));
        co_return;
    }
    const Nombre disponible = _quantiteDisponibleSource();
    // The limit is the stock of the whole source location, also when a lot is chosen. With 8
    // available, 8 passes and 9 is refused.
    if (quantite->versReel() > disponible.versReel()) {
        definirMessage(
            m_erreur,
            QStringLiteral("Quantité demandée (%1) supérieure à la quantité disponible à la source (%2).")
                .arg(texteSansDecimales(quantite->versReel()), texteSansDecimales(disponible.versReel())));
        co_return;
    }
    Conteneur& c = conteneur();
    const std::optional<QString> boutique = c.lire(activeBoutiqueIdProvider);
    if (!boutique)
        co_return;
    QPointer<CreateTransfertIntraScreen> moi(this);
    definirEnvoi(true);
    definirMessage(m_erreur, std::nullopt);
    Valeur numLot;
    // Confirms that the index still falls inside the list before using it. Without a choice, or
    // when the lot has no text number, numLot stays null.
    if (m_lotChoisi && *m_lotChoisi < m_lotsSource.size()) {
        const Valeur& numero = m_lotsSource[*m_lotChoisi].valeur(QStringLiteral("num_lot"));
        if (numero.estTexte())
            numLot = numero;
    }
    // The values are copied into the map before the suspension, so what is sent does not depend on
    // later changes to the members.
    Carte arguments{
        {QStringLiteral("boutiqueId"), *boutique},
        {QStringLiteral("articleId"), *m_articleId},
        {QStringLiteral("emplacementSourceId"), *m_sourceId},
        {QStringLiteral("emplacementDestId"), *m_destinationId},
        {QStringLiteral("quantite"), quantite->versValeur()},
        {QStringLiteral("numLot"), numLot},
        {QStringLiteral("appareilId"), AppareilIdService::identifiantOuInconnu()},
    };
    QCoro::Task<IssueOperation> envoi = envoyerOperation(m_envoi, c, *boutique, std::move(arguments),
                                                         QStringLiteral("Transfert enregistré avec succès."));
    const IssueOperation issue = co_await std::move(envoi);
    if (!moi)
        co_return;
    definirEnvoi(false);
    // A failure keeps the choices and the quantity in place, so the user can try again without
    // filling in the form a second time.
    if (!issue.reussie) {
        definirMessage(m_erreur, issue.texte);
        co_return;
    }
    definirMessage(m_succes, issue.texte);
    // Raising both counters outdates reads that may still be under way; their answers would
    // otherwise refill the form that is cleared below.
    ++m_generationStock;
    ++m_generationLots;
    m_articleId.reset();
    m_article->definirIdSelectionne(std::nullopt);
    m_sourceId.reset();
    m_destinationId.reset();
    m_lotChoisi.reset();
    m_quantite->definirTexte({});
    m_stockSource.clear();
    m_lotsSource.clear();
    // The redraws come after the members have been emptied, because they copy that state into the
    // boxes; run earlier, they would show the finished transfer again.
    afficherSources();
    afficherLots();
    afficherDestinations();
    mettreAJourEtat();
}
