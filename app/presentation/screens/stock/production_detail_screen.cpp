/*
 * Fills the expenses detail frame with a production run: its labels, its stream, its link to
 * expenses and its closing. The constructor creates the labels once, and afficherDocument only
 * rewrites their text and visibility. suivreDocument starts the loading of the locations and
 * returns the subscription that feeds m_production. Article names arrive separately through
 * resoudreNomArticle, which caches them in m_nomsArticles and redraws. Writes go the other way,
 * through lierDepense and the closing dialog, both built on documentId.
 */
#include "app/presentation/screens/stock/production_detail_screen.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/repositories/money/charge_repository.h"
#include "app/core/repositories/stock/production_repository.h"
#include "app/data/repositories/catalogue/article_repository.h"
#include "app/data/repositories/stock/emplacement_repository.h"
#include "app/presentation/providers/catalogue/article_repository_provider.h"
#include "app/presentation/providers/money/charge_repository_provider.h"
#include "app/presentation/providers/stock/emplacement_repository_provider.h"
#include "app/presentation/providers/stock/production_repository_provider.h"
#include "app/presentation/screens/stock/dialogue_cloture_production.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/widgets/disposition/elements_carte.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/dialogues.h"

ProductionDetailScreen::ProductionDetailScreen(Conteneur& conteneur, QString productionId, QWidget* parent)
    : EcranDetailDepenses(conteneur,
                          std::move(productionId),
                          {QStringLiteral("productionDetailScreen"),
                           QStringLiteral("Détail de la production"),
                           QStringLiteral("Production introuvable."), QStringLiteral("production"),
                           DialogueNouvelleDepense::Pour::production, QStringLiteral("stock"),
                           QStringLiteral("gerer_productions"), QStringLiteral("/productions/%1/analyse"),
                           QStringLiteral("Clôturer la production"), QStringLiteral("cloturerProduction"),
                           QStringLiteral("Production clôturée avec succès.")},
                          parent)
{
    QWidget* contenu = corps();
    m_reference = ligne(QStringLiteral("referenceProduction"), contenu);
    appliquerStyleTexte(m_reference, AppTextStyles::titre());
    colonne()->addWidget(m_reference);
    m_article = ligne(QStringLiteral("articleProduction"), contenu);
    colonne()->addWidget(m_article);
    // Created without text; colorerStatut gives it the status and its colour at each display.
    m_statut = pastilleCarte(QString(), QStringLiteral("statutProduction"), 0xFFF2B705, contenu);
    colonne()->addWidget(m_statut, 0, Qt::AlignLeft);
    m_quantitePrevue = ligne(QStringLiteral("quantitePrevue"), contenu);
    colonne()->addWidget(m_quantitePrevue);
    m_quantiteProduite = ligne(QStringLiteral("quantiteProduite"), contenu);
    colonne()->addWidget(m_quantiteProduite);
    m_prixRevient = ligne(QStringLiteral("prixRevientCalcule"), contenu);
    appliquerStyleTexte(m_prixRevient, AppTextStyles::texteCourant().avecGraisse(QFont::Bold));
    colonne()->addWidget(m_prixRevient);
    m_notes = ligne(QStringLiteral("notesProduction"), contenu);
    colonne()->addWidget(m_notes);
    // Comes last because a display needs all the labels above to exist. The callback is an
    // ordinary function that cannot await, so the closing coroutine is launched detached.
    demarrer([this] { lancerDetache(_ouvrirDialogueCloture(), this); });
}

ProductionDetailScreen::~ProductionDetailScreen() = default;

// An undetermined permission counts as refused. The flag is used by afficherDocument to show or
// hide the cost price.
void ProductionDetailScreen::lireDroits(Lecteur& l)
{
    m_permisPrix = permissionStock(l, QStringLiteral("voir_prix_achat_prp")).value_or(false);
}

// The locations are loaded alongside the production, ready for the closing dialog, and the stream
// does not wait for them.
Abonnement ProductionDetailScreen::suivreDocument(const QString& boutiqueId)
{
    lancerDetache(chargerEmplacements(boutiqueId), this);
    QPointer<ProductionDetailScreen> moi(this);
    return conteneur()
        .lire(productionRepositoryProvider)
        ->ecouterProductionUnique(boutiqueId, documentId())
        .ecouter([moi, boutiqueId](const std::optional<AppProduction>& production) {
            if (!moi)
                return;
            moi->m_production = production;
            // The name is looked up only for an article not yet in the cache, so repeated
            // emissions do not read the article list again once it is known. The display below
            // goes ahead at once and shows "Chargement..." in the meantime.
            if (production && !moi->m_nomsArticles.contains(production->articleId))
                lancerDetache(moi->resoudreNomArticle(boutiqueId, production->articleId), moi.data());
            moi->afficher();
        });
}

// Reads the first list of locations only. No redraw follows, because the list is used when the
// closing dialog is created and not by afficherDocument.
QCoro::Task<> ProductionDetailScreen::chargerEmplacements(QString boutiqueId)
{
    QPointer<ProductionDetailScreen> moi(this);
    const std::shared_ptr<EmplacementRepository> depot = conteneur().lire(emplacementRepositoryProvider);
    QCoro::Task<QList<AppEmplacement>> lecture = depot->ecouterEmplacements(boutiqueId).premier();
    const QList<AppEmplacement> emplacements = co_await std::move(lecture);
    if (!moi)
        co_return;
    // Only locations with the status "actif" are kept, so a run cannot be closed into any other
    // one from the dialog.
    for (const AppEmplacement& e : emplacements)
        if (e.statut == QLatin1String("actif"))
            m_emplacements.append(e);
}

// Both ids are taken by value: the caller's strings belong to a callback that may have returned
// before the article list arrives.
QCoro::Task<> ProductionDetailScreen::resoudreNomArticle(QString boutiqueId, QString articleId)
{
    QPointer<ProductionDetailScreen> moi(this);
    const std::shared_ptr<ArticleRepository> depot = conteneur().lire(articleRepositoryProvider);
    QCoro::Task<QList<ArticlesTableData>> lecture = depot->ecouterArticlesAdaptatif(boutiqueId).premier();
    const QList<ArticlesTableData> articles = co_await std::move(lecture);
    if (!moi)
        co_return;
    // The id is the fallback name. It is cached like a real name, so an article missing from the
    // list shows its id instead of staying on "Chargement...", and later emissions do not search
    // for it again.
    QString nom = articleId;
    for (const ArticlesTableData& a : articles)
        if (a.id == articleId)
            nom = a.nom;
    m_nomsArticles.insert(articleId, nom);
    afficher();
}

// No value means there is no production, either because none has arrived or because the stream
// gave an absent one.
std::optional<EcranDetailDepenses::Etat> ProductionDetailScreen::etatDocument() const
{
    if (!m_production)
        return std::nullopt;
    return Etat{m_production->estEnCours(), m_production->estTerminee()};
}

// m_production must hold a value, as it is dereferenced without a test; etatDocument is what
// reports its absence.
void ProductionDetailScreen::afficherDocument()
{
    const AppProduction& p = *m_production;
    m_reference->setText(p.reference);
    m_article->setText(QStringLiteral("Article : ") +
                       m_nomsArticles.value(p.articleId, QStringLiteral("Chargement...")));
    // Any status other than finished keeps the colour the pill was created with.
    colorerStatut(m_statut, p.statut, p.estTerminee() ? 0xFF16A34A : 0xFFF2B705);
    m_quantitePrevue->setVisible(p.quantitePrevue.has_value());
    // The text is rewritten even when the label is hidden, so a quantity that disappears leaves no
    // old figure behind. The optional fields below follow the same pattern.
    m_quantitePrevue->setText(
        p.quantitePrevue ? QStringLiteral("Quantité prévue : ") + p.quantitePrevue->texte() : QString());
    m_quantiteProduite->setVisible(p.quantiteProduite.has_value());
    m_quantiteProduite->setText(p.quantiteProduite
                                    ? QStringLiteral("Quantité produite : ") + p.quantiteProduite->texte()
                                    : QString());
    // Two conditions have to hold: a calculated cost exists and the user may see purchase prices.
    // A cost of 12.5 is written 12.50, with a dot whatever the locale.
    m_prixRevient->setVisible(p.prixRevientCalculeEnc.has_value() && m_permisPrix);
    m_prixRevient->setText(p.prixRevientCalculeEnc
                               ? QStringLiteral("Prix de revient calculé : ") +
                                     QString::number(p.prixRevientCalculeEnc->versReel(), 'f', 2)
                               : QString());
    m_notes->setVisible(p.notes.has_value());
    m_notes->setText(p.notes.value_or(QString()));
}

// Passes the expense back with its own fields and sets its link to this production. There is no
// co_await here, so this is a plain function that returns the repository's task, and the caller
// awaits the outcome.
QCoro::Task<> ProductionDetailScreen::lierDepense(QString uid, QString boutiqueId, AppCharge c)
{
    const std::shared_ptr<ChargeRepository> depot = conteneur().lire(chargeRepositoryProvider);
    const std::optional<Horodatage> connu =
        c.modifTimestamp ? std::optional<Horodatage>(Horodatage::depuisQDateTime(*c.modifTimestamp))
                         : std::nullopt;
    return depot->modifierCharge(uid, boutiqueId, c.categorie, c.id, c.dateDebut, c.dateFin, documentId(),
                                 QStringLiteral("production"), c.frequence, c.libelle, connu, c.montantEnc,
                                 c.modePaiement, c.notes);
}

// Opens the closing dialog unless an operation is already running or no shop is active. The shop
// is read before the dialog, so the run is closed in the shop that was active when the user
// started.
QCoro::Task<> ProductionDetailScreen::_ouvrirDialogueCloture()
{
    const std::optional<QString> boutique = conteneur().lire(activeBoutiqueIdProvider);
    if (occupe() || !boutique)
        co_return;
    QPointer<ProductionDetailScreen> moi(this);
    QPointer<DialogueClotureProduction> dialogue = new DialogueClotureProduction(m_emplacements, this);
    QCoro::Task<int> ouverture = ouvrirEtAttendre(dialogue);
    const int reponse = co_await std::move(ouverture);
    // Either the screen or the dialog, its child, may have been destroyed while the dialog was
    // open.
    if (!moi || !dialogue)
        co_return;
    const Nombre quantite = dialogue->quantite();
    const QString emplacementId = dialogue->emplacementId();
    // Released before the answer is tested, so cancelling does not leave the dialog attached to
    // the screen.
    dialogue->deleteLater();
    if (reponse != QDialog::Accepted)
        co_return;
    const std::shared_ptr<ProductionRepository> depot = conteneur().lire(productionRepositoryProvider);
    // The write is passed as a function, so it starts only when executerCloture calls it.
    // Everything is captured by value, including the repository pointer, so the function depends
    // on neither the dialog nor this coroutine's locals.
    QCoro::Task<> cloture =
        executerCloture([depot, boutique = *boutique, emplacementId, id = documentId(), quantite] {
            return depot->cloturerProduction(boutique, emplacementId, id, quantite);
        });
    co_await std::move(cloture);
}
