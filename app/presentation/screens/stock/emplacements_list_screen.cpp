/*
 * Builds a searchable card list from one shop's cached stream of locations and lets a card open
 * its edit page or request a status change. The base class supplies the page frame, the access
 * check and the search field; construire fills them on each pass, reading access first, then rows,
 * then handing the search field a text function and a list builder. The two coroutines run
 * detached from card signals and reach the repository on their own, so they depend on nothing
 * construire leaves behind.
 */
#include "app/presentation/screens/stock/emplacements_list_screen.h"

#include <QPushButton>

#include "app/data/local/connexion/app_database.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/repositories/stock/emplacement_repository.h"
#include "app/presentation/providers/stock/emplacement_repository_provider.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "app/presentation/widgets/stock/carte_emplacement.h"
#include "platform/models/modele_liste.h"
#include "platform/state/tache_detachee.h"

namespace
{
// Keyed by shop id, so changing the active shop makes construire watch another stream rather than
// filter the previous one.
const auto emplacementsCachesProvider = familleFlux<QString>(
    QStringLiteral("emplacementsCachesProvider"),
    [](Ref& ref, const QString& boutiqueId) {
        return ref.watch(emplacementRepositoryProvider)->ecouterEmplacementsAdaptatif(boutiqueId);
    },
    OptionsProvider{.liberationAuto = true});
} // namespace

EmplacementsListScreen::EmplacementsListScreen(Conteneur& conteneur, QWidget* parent)
    : EcranListeBoutique(conteneur,
                         {.nomEcran = QStringLiteral("emplacementsListScreen"),
                          .titre = QStringLiteral("Emplacements"),
                          .nomAjout = QStringLiteral("boutonAjouterEmplacement"),
                          .bulleAjout = QStringLiteral("Nouvel emplacement"),
                          .routeAjout = QStringLiteral("/emplacements/nouveau"),
                          .module = QStringLiteral("emplacements"),
                          .permissionVoir = QStringLiteral("voir_emplacements"),
                          .vide = QStringLiteral("Aucun emplacement."),
                          .nomVide = QStringLiteral("aucunEmplacement"),
                          .invite = QStringLiteral("Rechercher un emplacement..."),
                          .nomRecherche = QStringLiteral("rechercheEmplacements")},
                         parent)
{
    partie([this](Lecteur& l) { construire(l); });
}

EmplacementsListScreen::~EmplacementsListScreen() = default;

void EmplacementsListScreen::construire(Lecteur& l)
{
    const std::optional<Acces> acces = lireAcces(l);
    if (!acces)
        return;
    const bool modifiable = acces->permis(QStringLiteral("creer_modifier_emplacement"));
    const bool statutModifiable = acces->permis(QStringLiteral("desactiver_emplacement"));
    boutonAjout()->setVisible(modifiable);
    // Empty as long as the stream has no value to give. recherchePour takes it in that state too,
    // and the dereference of lignes further down relies on it returning null then.
    const std::optional<QList<EmplacementsTableData>> lignes =
        l.watch(emplacementsCachesProvider(acces->boutique)).valeur();
    ListSearchField* recherche = recherchePour(lignes, acces->boutique);
    if (!recherche)
        return;
    // Local copies for the lambdas below: they run when the list or a card is built or clicked,
    // long after acces has gone out of scope.
    const QString boutiqueId = acces->boutique;
    const QString auteur = acces->profil ? acces->profil->uid : QString();
    recherche->definirElements<EmplacementsTableData>(
        *lignes,
        [](const EmplacementsTableData& e) {
            // The text the search runs on. A location without a code adds an empty last part: site
            // "Nord", warehouse "A", number "12" gives "Nord A 12 ".
            return QStringList{e.site, e.warehouse, e.locationNum, e.code.value_or(QString())}.join(
                QLatin1Char(' '));
        },
        [this, modifiable, statutModifiable, boutiqueId,
         auteur](const QList<EmplacementsTableData>& retenus) -> QWidget* {
            auto* modele = new ModeleListe<EmplacementsTableData>(
                [](const EmplacementsTableData& e) { return e.id; },
                [](const EmplacementsTableData& e, int role) {
                    return role == Qt::DisplayRole ? QVariant(libelleCompletEmplacement(e)) : QVariant();
                });
            modele->remplacer(retenus);
            // The row builder captures this shared pointer, so the database lives at least as long
            // as the builder that takes the DAO from it for each new card.
            std::shared_ptr<AppDatabase> database = this->conteneur().lire(appDatabaseProvider);
            auto* liste = new VueListeCartes(
                nullptr,
                [this, modele, modifiable, statutModifiable, boutiqueId, auteur,
                 database](const QModelIndex& index, QWidget* parent) -> QWidget* {
                    const EmplacementsTableData& emplacement = modele->ligne(index.row());
                    auto* carte = new CarteEmplacement(emplacement, database->operationsEnAttenteDao(),
                                                       statutModifiable, parent);
                    // The id is copied because emplacement refers to a row inside the model, which
                    // may be replaced before the card is clicked.
                    const QString id = emplacement.id;
                    // An id such as "LOCAL-7" never opens the edit page, even for a user who may
                    // modify; the click is still connected but does nothing.
                    const bool ouvrable = modifiable && !id.startsWith(QLatin1String("LOCAL-"));
                    connect(carte, &QPushButton::clicked, this, [this, ouvrable, boutiqueId, id] {
                        if (ouvrable)
                            lancerDetache(ouvrirEdition(boutiqueId, id), this);
                    });
                    connect(carte, &CarteEmplacement::statutDemande, this,
                            [this, boutiqueId, id, auteur](bool activer) {
                                lancerDetache(changerStatut(boutiqueId, id, auteur, activer), this);
                            });
                    return carte;
                });
            liste->setObjectName(QStringLiteral("listeEmplacements"));
            // The row builder holds modele as a raw pointer, so the model must live as long as the
            // view; making the view its parent also frees it when the search field drops the list.
            modele->setParent(liste);
            liste->setModel(modele);
            return liste;
        });
}

QCoro::Task<> EmplacementsListScreen::ouvrirEdition(QString boutiqueId, QString emplacementId)
{
    // Not a coroutine itself: it returns the task made by ouvrirTrouve. The lambda owns its copies
    // of depot and boutiqueId, since this function's locals are gone once it returns. It takes the
    // first value of ecouterEmplacements, not of the adaptive stream that feeds the list.
    const std::shared_ptr<EmplacementRepository> depot = conteneur().lire(emplacementRepositoryProvider);
    return ouvrirTrouve<AppEmplacement>(
        [depot, boutiqueId] { return depot->ecouterEmplacements(boutiqueId).premier(); }, emplacementId,
        QStringLiteral("/emplacements/%1/edition").arg(emplacementId),
        QStringLiteral("Emplacement introuvable."), false);
}

// A failure shows nothing: the row keeps the status the cache holds.
QCoro::Task<> EmplacementsListScreen::changerStatut(QString boutiqueId,
                                                    QString emplacementId,
                                                    QString auteurUid,
                                                    bool activer)
{
    // Held in the coroutine frame so the repository stays alive across the co_await; the
    // parameters are taken by value for the same reason.
    const std::shared_ptr<EmplacementRepository> depot = conteneur().lire(emplacementRepositoryProvider);
    try {
        if (activer)
            co_await depot->reactiverEmplacement(auteurUid, boutiqueId, emplacementId);
        else
            co_await depot->desactiverEmplacement(auteurUid, boutiqueId, emplacementId);
    } catch (...) {
        // Any exception ends here with the same line, whichever of the two calls threw it, so the
        // log does not tell the cause.
        qInfo("Changement de statut d'emplacement refusé");
    }
}
