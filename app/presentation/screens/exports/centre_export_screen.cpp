/*
 * Offers the active shop's exports as buttons grouped in cards, with a loading page in their place
 * until a shop is known. A click starts the coroutine lancerExport, which resolves the shop's
 * currency if the row needs it, then reads the period and passes the bound operation to
 * FluxExport. FluxExport asks the screen's callback for the storage folder and signals its changes
 * through etatChange, which refreshes the selector and the message. Since the screen can close
 * during the currency lookup, the coroutine holds it through a QPointer and tests it before going
 * on.
 */
#include "app/presentation/screens/exports/centre_export_screen.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/export_repository_provider.h"
#include "app/core/repositories/exports/export_repository.h"
#include "app/data/repositories/reference/devise_repository.h"
#include "app/presentation/providers/reference/devise_repository_provider.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/exports/elements_centre_export.h"
#include "app/presentation/widgets/exports/flux_export.h"
#include "app/presentation/widgets/money/selecteur_periode.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"

namespace
{

using Depot = std::shared_ptr<ExportRepository>;

// What a button's operation needs: the shop, the period when it starts, the currency of the click.
struct Appel {
    QString boutique;
    QDateTime debut;
    QDateTime fin;
    // Left default-constructed when the row has avecDevise false; the operations of those rows do
    // not read it.
    AppDevise devise;
};

// One export button, placed in the card whose title equals groupe. cle identifies the button and
// the run, while cleFichier names the file: they differ for "bc_fournisseur", stored as
// "bons_commande_fournisseur".
struct Export {
    QString libelle;
    QString groupe;
    QString cle;
    QString cleFichier;
    // Must be true for a row whose operation reads a.devise, or it would receive a default
    // currency. It is false for the lots and the stock movements, which therefore start without a
    // lookup.
    bool avecDevise;
    // Gets the whole Appel and picks what it needs: the catalogue, the lots, the suppliers and the
    // clients ignore the period.
    std::function<QCoro::Task<AppResultatExport>(Depot, Appel)> operation;
};

// Used as card titles and as the rows' groupe; a new group must also be added to the list in
// construireGroupes, or its rows get no button.
const QString caisse = QStringLiteral("Caisse & Trésorerie");
const QString stock = QStringLiteral("Stock & Articles");
const QString achats = QStringLiteral("Achats & Fournisseurs");
const QString clients = QStringLiteral("Clients & Finance");
const QString rentabilite = QStringLiteral("Rentabilité");

const QList<Export>& tableExports()
{
    // Within a card the buttons follow the order of these rows. The table is built on the first
    // call and lives as long as the program, so callers may keep the reference.
    static const QList<Export> table{
        {QStringLiteral("les ventes"), caisse, QStringLiteral("ventes"), QStringLiteral("ventes"), true,
         [](Depot d, Appel a) { return d->exporterVentes(a.boutique, a.debut, a.fin, a.devise); }},
        {QStringLiteral("les ventes (détail)"), caisse, QStringLiteral("ventes_detail"),
         QStringLiteral("ventes_detail"), true,
         [](Depot d, Appel a) { return d->exporterVentesDetail(a.boutique, a.debut, a.fin, a.devise); }},
        {QStringLiteral("la trésorerie"), caisse, QStringLiteral("tresorerie"), QStringLiteral("tresorerie"),
         true, [](Depot d, Appel a) { return d->exporterTresorerie(a.boutique, a.debut, a.fin, a.devise); }},
        {QStringLiteral("les RDV"), caisse, QStringLiteral("rdv"), QStringLiteral("rdv"), true,
         [](Depot d, Appel a) { return d->exporterRdv(a.boutique, a.debut, a.fin, a.devise); }},
        {QStringLiteral("le catalogue articles"), stock, QStringLiteral("catalogue_articles"),
         QStringLiteral("catalogue_articles"), true,
         [](Depot d, Appel a) { return d->exporterCatalogueArticles(a.boutique, a.devise); }},
        {QStringLiteral("les lots & péremption"), stock, QStringLiteral("lots_peremption"),
         QStringLiteral("lots_peremption"), false,
         [](Depot d, Appel a) { return d->exporterLotsPeremption(a.boutique); }},
        {QStringLiteral("les mouvements de stock"), stock, QStringLiteral("mouvements_stock"),
         QStringLiteral("mouvements_stock"), false,
         [](Depot d, Appel a) { return d->exporterMouvementsStock(a.boutique, a.debut, a.fin); }},
        {QStringLiteral("les inventaires"), stock, QStringLiteral("inventaires"),
         QStringLiteral("inventaires"), true,
         [](Depot d, Appel a) { return d->exporterInventaires(a.boutique, a.debut, a.fin, a.devise); }},
        {QStringLiteral("les réceptions"), achats, QStringLiteral("receptions"), QStringLiteral("receptions"),
         true, [](Depot d, Appel a) { return d->exporterReceptions(a.boutique, a.debut, a.fin, a.devise); }},
        {QStringLiteral("les BC fournisseur"), achats, QStringLiteral("bc_fournisseur"),
         QStringLiteral("bons_commande_fournisseur"), true,
         [](Depot d, Appel a) {
             return d->exporterBonsCommandeFournisseur(a.boutique, a.debut, a.fin, a.devise);
         }},
        {QStringLiteral("les fournisseurs & dettes"), achats, QStringLiteral("fournisseurs_dettes"),
         QStringLiteral("fournisseurs_dettes"), true,
         [](Depot d, Appel a) { return d->exporterFournisseursDettes(a.boutique, a.devise); }},
        {QStringLiteral("les clients"), clients, QStringLiteral("clients"), QStringLiteral("clients"), true,
         [](Depot d, Appel a) { return d->exporterClients(a.boutique, a.devise); }},
        {QStringLiteral("les charges"), clients, QStringLiteral("charges"), QStringLiteral("charges"), true,
         [](Depot d, Appel a) { return d->exporterCharges(a.boutique, a.debut, a.fin, a.devise); }},
        {QStringLiteral("le rapport financier"), clients, QStringLiteral("rapport_financier"),
         QStringLiteral("rapport_financier"), true,
         [](Depot d, Appel a) {
             return d->exporterRapportFinancierPeriodique(a.boutique, a.debut, a.fin, a.devise);
         }},
        {QStringLiteral("les productions"), rentabilite, QStringLiteral("productions"),
         QStringLiteral("productions"), true,
         [](Depot d, Appel a) { return d->exporterProductions(a.boutique, a.debut, a.fin, a.devise); }},
        {QStringLiteral("les prestations"), rentabilite, QStringLiteral("prestations"),
         QStringLiteral("prestations"), true,
         [](Depot d, Appel a) { return d->exporterPrestations(a.boutique, a.debut, a.fin, a.devise); }},
    };
    return table;
}

// The click: the currency first (a failure starts nothing and shows nothing), then the common flow with the
// period read when it starts.
QCoro::Task<> lancerExport(QPointer<CentreExportScreen> ecran, FluxExport* flux, Export e, QString boutique)
{
    // Read before the first suspension, while the screen that made the call still exists; after a
    // co_await, ecran may have become null.
    Conteneur& c = ecran->conteneur();
    AppDevise devise;
    // Rows without a currency skip the wait and the test after it: nothing has suspended, so the
    // screen is still there.
    if (e.avecDevise) {
        try {
            QCoro::Task<AppDevise> lecture =
                c.lire(deviseRepositoryProvider)->resoudreDeviseBoutique(boutique);
            devise = co_await std::move(lecture);
        } catch (...) {
            co_return;
        }
        // During the wait the screen may have closed or another export may have started. Clicks on
        // "les ventes" and then "les charges" can both be waiting here, and the one that resumes
        // to find an export running gives up. ecran is tested first so that flux, created by the
        // screen, is not touched once the screen is gone.
        if (!ecran || flux->enCours())
            co_return;
    }
    // The shop is the one of the click, but the period is read here: if the user moves the start
    // from the 1st to the 10th while the currency loads, the export begins on the 10th.
    const Appel appel{boutique, ecran->debut(), ecran->fin(), devise};
    const Depot depot = c.lire(exportRepositoryProvider);
    // Captured by value, so the operation keeps its own repository pointer, arguments and row,
    // whenever the flow calls it.
    const auto operation = [depot, appel, e] { return e.operation(depot, appel); };
    QCoro::Task<> flot = flux->exporter(operation, e.cle, e.cleFichier);
    co_await std::move(flot);
}

} // namespace

CentreExportScreen::CentreExportScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("centreExportScreen"));
    AppTheme::fondEcran(*this);
    // A single clock reading gives both bounds, so the initial period is exactly 2,592,000 seconds
    // long.
    m_fin = conteneur.lire(horlogeProvider)->maintenantDateTime();
    m_debut = m_fin.addSecs(-30 * 24 * 3600);
    // The folder is worked out when the flow asks for it, not when the screen is built: shop "b1"
    // gives "boutiques/b1/exports", and no active shop gives no folder. The container is captured
    // by reference and must outlive the flow.
    m_flux = new FluxExport(conteneur, this, [&conteneur]() -> std::optional<QString> {
        const std::optional<QString> boutique = conteneur.lire(activeBoutiqueIdProvider);
        if (!boutique)
            return std::nullopt;
        return QStringLiteral("boutiques/%1/exports").arg(*boutique);
    });
    connect(m_flux, &FluxExport::etatChange, this, &CentreExportScreen::actualiserEtat);

    auto* disposition = new QVBoxLayout(this);
    disposition->setContentsMargins(0, 0, 0, 0);
    // The loading page and the content share one layout, and the part below shows one and hides
    // the other.
    m_chargement = pageChargement(this);
    disposition->addWidget(m_chargement);
    m_page = new QWidget(this);
    disposition->addWidget(m_page, 1);
    const ColonneDefilante zone = ecranAvecBarre(m_page, QStringLiteral("Centre d'export"));
    // The selector works on the screen's own bounds through these pointers, which is how
    // lancerExport sees the period chosen last through debut() and fin().
    m_selecteur = ajouterPeriodeExport(conteneur, m_flux, &m_debut, &m_fin, zone.contenu, zone.colonne);
    m_message = ligneMessage(QStringLiteral("messageExport"), CouleursApp::erreur, zone.contenu);
    zone.colonne->addWidget(m_message);
    construireGroupes(zone.contenu, zone.colonne);
    zone.colonne->addStretch(1);

    partie([this](Lecteur& l) {
        const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
        // An absent shop is stored as an empty string, which the click handler tests.
        m_boutiqueId = boutique.value_or(QString());
        m_chargement->setVisible(!boutique);
        m_page->setVisible(boutique.has_value());
    });
    // Sets the selector and the message line before the first signal; both widgets must already
    // have been created.
    actualiserEtat();
}

CentreExportScreen::~CentreExportScreen() = default;

void CentreExportScreen::construireGroupes(QWidget* contenu, QLayout* colonne)
{
    // This list sets the order of the cards; the first one starts open.
    const QStringList groupes{caisse, stock, achats, clients, rentabilite};
    for (qsizetype g = 0; g < groupes.size(); ++g) {
        QVBoxLayout* boutons = carteGroupeExport(int(g), groupes.at(g), g == 0, contenu, colonne);
        for (const Export& e : tableExports()) {
            if (e.groupe != groupes.at(g))
                continue;
            boutons->addWidget(m_flux->bouton(
                e.libelle, e.cle,
                [this, e] {
                    // Without a shop there is nothing to export, so the click is dropped without a
                    // message.
                    if (m_boutiqueId.isEmpty())
                        return;
                    // lancerExport takes its arguments by value, so the row and the shop are
                    // copied into the coroutine and survive its suspensions even if the button and
                    // its handler are destroyed meanwhile. A change of active shop after the click
                    // does not alter the copy.
                    lancerDetache(lancerExport(QPointer<CentreExportScreen>(this), m_flux, e, m_boutiqueId),
                                  this);
                },
                boutons->parentWidget()));
        }
    }
}

void CentreExportScreen::actualiserEtat()
{
    // The selector is inactive while an export runs. It stays active during the currency lookup
    // that precedes the flow, which is why the period is read after that lookup.
    m_selecteur->definirActif(!m_flux->enCours());
    definirMessage(m_message, m_flux->message());
}
