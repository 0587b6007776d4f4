#include "app/presentation/screens/achats/fournisseurs_list_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/repositories/achats/fournisseur_repository.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/models/app_user_profile.h"
#include "app/domain/roles/permissions.h"
#include "app/presentation/providers/achats/fournisseur_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/achats/carte_fournisseur.h"
#include "app/presentation/widgets/barre_application.h"
#include "app/presentation/widgets/bouton_ajout_flottant.h"
#include "app/presentation/widgets/indicateur_progression.h"
#include "app/presentation/widgets/list_search_field.h"
#include "app/presentation/widgets/textes_ecran.h"
#include "app/presentation/widgets/vue_liste_cartes.h"
#include "platform/models/modele_liste.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"

namespace
{
const auto fournisseursCachesProvider = familleFlux<QString>(
    QStringLiteral("fournisseursCachesProvider"),
    [](Ref& ref, const QString& boutiqueId) {
        return ref.watch(fournisseurRepositoryProvider)->ecouterFournisseursAdaptatif(boutiqueId);
    },
    OptionsProvider{.liberationAuto = true});
} // namespace

FournisseursListScreen::FournisseursListScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("fournisseursListScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new BarreApplication(QStringLiteral("Fournisseurs"), this));
    m_zoneCorps = new QVBoxLayout;
    colonne->addLayout(m_zoneCorps, 1);

    m_ajouter = boutonAjoutFlottant(QStringLiteral("boutonAjouterFournisseur"),
                                    QStringLiteral("Nouveau fournisseur"), this);
    m_ajouter->hide();
    connect(m_ajouter, &QPushButton::clicked, this, [this] {
        this->conteneur().lire(appRouterProvider)->push(QStringLiteral("/fournisseurs/nouveau"));
    });
    auto* ligneAjout = new QHBoxLayout;
    ligneAjout->setContentsMargins(16, 8, 16, 16);
    ligneAjout->addStretch(1);
    ligneAjout->addWidget(m_ajouter);
    colonne->addLayout(ligneAjout);

    partie([this](Lecteur& l) { construire(l); });
}

FournisseursListScreen::~FournisseursListScreen() = default;

void FournisseursListScreen::construire(Lecteur& l)
{
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    const std::optional<AppUserProfile> profil = profilCourant(l.watch(currentUserProfileProvider));
    const EtatAsync<Carte> permissions = l.watch(currentPermissionsProvider);
    if (!boutique || !permissions.aDonnee()) {
        m_ajouter->hide();
        remplacerCorps(pageChargement(this));
        return;
    }
    const std::optional<AppTypeCompte> type =
        profil ? std::optional<AppTypeCompte>(profil->typeCompte) : std::nullopt;
    const auto permis = [&](const QString& action) {
        return aLaPermission(action, QStringLiteral("achats_fournisseurs"), *permissions.valeur(), type);
    };
    if (!permis(QStringLiteral("voir_fournisseurs"))) {
        m_ajouter->hide();
        remplacerCorps(
            texteCentreEcran(QStringLiteral("— Accès restreint —"), QStringLiteral("accesRestreint"), this));
        return;
    }
    const bool modifiable = permis(QStringLiteral("creer_modifier_fournisseur"));
    m_ajouter->setVisible(modifiable);
    const std::optional<QList<FournisseursTableData>> lignes =
        l.watch(fournisseursCachesProvider(*boutique)).valeur();
    if (!lignes) {
        remplacerCorps(pageChargement(this));
        return;
    }
    if (lignes->isEmpty()) {
        remplacerCorps(
            texteCentreEcran(QStringLiteral("Aucun fournisseur."), QStringLiteral("aucunFournisseur"), this));
        return;
    }
    if (!m_recherche || m_boutiqueListe != boutique) {
        auto* recherche = new ListSearchField(QStringLiteral("Rechercher un fournisseur..."), this);
        recherche->setObjectName(QStringLiteral("rechercheFournisseurs"));
        remplacerCorps(recherche);
        m_recherche = recherche;
        m_boutiqueListe = boutique;
    }
    const QString boutiqueId = *boutique;
    const QString auteur = profil ? profil->uid : QString();
    m_recherche->definirElements<FournisseursTableData>(
        *lignes,
        [](const FournisseursTableData& f) {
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
            std::shared_ptr<AppDatabase> database = this->conteneur().lire(appDatabaseProvider);
            auto* liste = new VueListeCartes(
                nullptr,
                [this, modele, modifiable, boutiqueId, auteur, database](const QModelIndex& index,
                                                                         QWidget* parent) -> QWidget* {
                    const FournisseursTableData& fournisseur = modele->ligne(index.row());
                    const QString id = fournisseur.id;
                    const bool local = id.startsWith(QLatin1String("LOCAL-"));
                    auto* carte = new CarteFournisseur(fournisseur, database->operationsEnAttenteDao(),
                                                       modifiable, parent);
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
            modele->setParent(liste);
            liste->setModel(modele);
            return liste;
        });
}

void FournisseursListScreen::remplacerCorps(QWidget* corps)
{
    if (corps != m_recherche.data())
        m_recherche.clear();
    remplacerCorpsEcran(m_corps, corps, m_zoneCorps);
}

QCoro::Task<> FournisseursListScreen::ouvrirEdition(QString boutiqueId, QString fournisseurId)
{
    if (m_ouvertureEnCours)
        co_return;
    QPointer<FournisseursListScreen> moi(this);
    m_ouvertureEnCours = true;
    std::optional<AppFournisseur> trouve;
    bool lu = true;
    try {
        const QList<AppFournisseur> fournisseurs = co_await conteneur()
                                                       .lire(fournisseurRepositoryProvider)
                                                       ->ecouterFournisseurs(boutiqueId)
                                                       .premier();
        for (const AppFournisseur& fournisseur : fournisseurs) {
            if (fournisseur.id == fournisseurId) {
                trouve = fournisseur;
                break;
            }
        }
    } catch (...) {
        lu = false; // a failed read shows nothing
    }
    if (!moi)
        co_return;
    m_ouvertureEnCours = false;
    if (!lu)
        co_return;
    if (!trouve) {
        afficherMessage(this, QStringLiteral("Fournisseur introuvable."), BarreMessage::Genre::Info, 4000);
        co_return;
    }
    conteneur()
        .lire(appRouterProvider)
        ->push(QStringLiteral("/fournisseurs/%1/edition").arg(fournisseurId), *trouve);
}

// A failure shows nothing: the row keeps the status the cache holds.
QCoro::Task<> FournisseursListScreen::changerStatut(QString boutiqueId,
                                                    QString fournisseurId,
                                                    QString auteurUid,
                                                    bool activer)
{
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
