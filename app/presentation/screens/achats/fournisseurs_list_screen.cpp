/*
 * Shows the active shop's suppliers as searchable cards and turns the signals of each card into
 * navigation or a status change. The base screen gets its texts, routes and permission names from
 * the constructor; construire() then runs as an observed part, reads the access, watches the
 * cached rows and feeds them to the search field. The field calls back with the rows it kept, and
 * a model and a card list are built for them. Taps and status requests start detached tasks, which
 * work on copies of the ids rather than on the card.
 */
#include "app/presentation/screens/achats/fournisseurs_list_screen.h"

#include <QPushButton>

#include "app/core/repositories/achats/fournisseur_repository.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/presentation/providers/achats/fournisseur_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/widgets/achats/carte_fournisseur.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/models/modele_liste.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"

namespace
{
// Keyed by shop id, so that each shop has its own stream and a change of active shop makes
// construire() watch another one instead of filtering a shared list.
const auto fournisseursCachesProvider = familleFlux<QString>(
    QStringLiteral("fournisseursCachesProvider"),
    [](Ref& ref, const QString& boutiqueId) {
        return ref.watch(fournisseurRepositoryProvider)->ecouterFournisseursAdaptatif(boutiqueId);
    },
    OptionsProvider{.liberationAuto = true});
} // namespace

// Designated initialisers must stay in the order in which the struct declares its fields, so a new
// entry cannot be put just anywhere in this list.
FournisseursListScreen::FournisseursListScreen(Conteneur& conteneur, QWidget* parent)
    : EcranListeBoutique(conteneur,
                         {.nomEcran = QStringLiteral("fournisseursListScreen"),
                          .titre = QStringLiteral("Fournisseurs"),
                          .nomAjout = QStringLiteral("boutonAjouterFournisseur"),
                          .bulleAjout = QStringLiteral("Nouveau fournisseur"),
                          .routeAjout = QStringLiteral("/fournisseurs/nouveau"),
                          .module = QStringLiteral("achats_fournisseurs"),
                          .permissionVoir = QStringLiteral("voir_fournisseurs"),
                          .vide = QStringLiteral("Aucun fournisseur."),
                          .nomVide = QStringLiteral("aucunFournisseur"),
                          .invite = QStringLiteral("Rechercher un fournisseur..."),
                          .nomRecherche = QStringLiteral("rechercheFournisseurs")},
                         parent)
{
    partie([this](Lecteur& l) { construire(l); });
}

FournisseursListScreen::~FournisseursListScreen() = default;

// Runs again when a watched value changes. The permission, shop and author are captured by value
// below, so the cards keep those of the pass that built them, and a new pass hands the field fresh
// callbacks.
void FournisseursListScreen::construire(Lecteur& l)
{
    const std::optional<Acces> acces = lireAcces(l);
    if (!acces)
        return;
    const bool modifiable = acces->permis(QStringLiteral("creer_modifier_fournisseur"));
    // Set before the checks on the rows, so the add button follows the permission even while there
    // is no list to show.
    boutonAjout()->setVisible(modifiable);
    const std::optional<QList<FournisseursTableData>> lignes =
        l.watch(fournisseursCachesProvider(acces->boutique)).valeur();
    // *lignes is dereferenced below without a check of its own: the code relies on a null result
    // here whenever the rows have no value yet.
    ListSearchField* recherche = recherchePour(lignes, acces->boutique);
    if (!recherche)
        return;
    const QString boutiqueId = acces->boutique;
    // Stays empty when there is no profile; the status handler below tests for that and then sends
    // nothing.
    const QString auteur = acces->profil ? acces->profil->uid : QString();
    recherche->definirElements<FournisseursTableData>(
        *lignes,
        [](const FournisseursTableData& f) {
            // One text per supplier to search in, with absent parts left empty: "Alpha" with phone
            // 700 and no e-mail gives "Alpha 700 ".
            return QStringList{f.raisonSociale, f.telephone.value_or(QString()), f.email.value_or(QString())}
                .join(QLatin1Char(' '));
        },
        [this, modifiable, boutiqueId, auteur](const QList<FournisseursTableData>& retenus) -> QWidget* {
            auto* modele = new ModeleListe<FournisseursTableData>(
                [](const FournisseursTableData& f) { return f.id; },
                [](const FournisseursTableData& f, int role) {
                    return role == Qt::DisplayRole ? QVariant(f.raisonSociale) : QVariant();
                });
            modele->remplacer(retenus);
            // The card factory holds this shared pointer because cards may be created long after
            // this callback has returned, and each one asks the database for its DAO.
            std::shared_ptr<AppDatabase> database = this->conteneur().lire(appDatabaseProvider);
            auto* liste = new VueListeCartes(
                nullptr,
                [this, modele, modifiable, boutiqueId, auteur, database](const QModelIndex& index,
                                                                         QWidget* parent) -> QWidget* {
                    const FournisseursTableData& fournisseur = modele->ligne(index.row());
                    // Copied out of the model row, since the handlers below run later and must not
                    // depend on a reference into the model.
                    const QString id = fournisseur.id;
                    const bool local = id.startsWith(QLatin1String("LOCAL-"));
                    auto* carte = new CarteFournisseur(fournisseur, database->operationsEnAttenteDao(),
                                                       modifiable, parent);
                    // A tap on an id such as "LOCAL-12" opens nothing, even with the edit
                    // permission. The debt and status signals of that card are still connected.
                    connect(carte, &QPushButton::clicked, this, [this, modifiable, local, boutiqueId, id] {
                        if (modifiable && !local)
                            lancerDetache(ouvrirEdition(boutiqueId, id), this);
                    });
                    connect(carte, &CarteFournisseur::detteDemandee, this, [this, id] {
                        this->conteneur()
                            .lire(appRouterProvider)
                            ->push(QStringLiteral("/fournisseurs/%1/dette").arg(id));
                    });
                    connect(carte, &CarteFournisseur::statutDemande, this,
                            [this, boutiqueId, id, auteur](bool activer) {
                                if (!auteur.isEmpty())
                                    lancerDetache(changerStatut(boutiqueId, id, auteur, activer), this);
                            });
                    return carte;
                });
            liste->setObjectName(QStringLiteral("listeFournisseurs"));
            // The factory captured the model as a raw pointer. Making the list its parent lets
            // both go together, so a rebuilt list leaves no model behind and no factory with a
            // dangling one.
            modele->setParent(liste);
            liste->setModel(modele);
            return liste;
        });
}

// Not a coroutine itself: it passes on the task of ouvrirTrouve. The lambda therefore captures the
// repository and shop id by value, as this function's locals are gone by the time the task goes
// on.
QCoro::Task<> FournisseursListScreen::ouvrirEdition(QString boutiqueId, QString fournisseurId)
{
    const std::shared_ptr<FournisseurRepository> depot = conteneur().lire(fournisseurRepositoryProvider);
    return ouvrirTrouve<AppFournisseur>(
        [depot, boutiqueId] { return depot->ecouterFournisseurs(boutiqueId).premier(); }, fournisseurId,
        QStringLiteral("/fournisseurs/%1/edition").arg(fournisseurId),
        QStringLiteral("Fournisseur introuvable."), false);
}

// A failure shows nothing: the row keeps the status the cache holds.
QCoro::Task<> FournisseursListScreen::changerStatut(QString boutiqueId,
                                                    QString fournisseurId,
                                                    QString auteurUid,
                                                    bool activer)
{
    // The coroutine keeps the repository and its by-value arguments alive across the await, even
    // if the card that asked has been replaced. No member is used after the await; code added
    // there that touches the screen would first have to check that it still exists.
    const std::shared_ptr<FournisseurRepository> depot = conteneur().lire(fournisseurRepositoryProvider);
    try {
        if (activer)
            co_await depot->reactiverFournisseur(auteurUid, boutiqueId, fournisseurId);
        else
            co_await depot->desactiverFournisseur(auteurUid, boutiqueId, fournisseurId);
    } catch (...) {
        qInfo("Changement de statut de fournisseur refusé");
    }
}
