#include "app/presentation/screens/stock/emplacements_list_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/models/app_user_profile.h"
#include "app/data/repositories/stock/emplacement_repository.h"
#include "app/domain/roles/permissions.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/providers/stock/emplacement_repository_provider.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/barre_application.h"
#include "app/presentation/widgets/indicateur_progression.h"
#include "app/presentation/widgets/list_search_field.h"
#include "app/presentation/widgets/stock/carte_emplacement.h"
#include "app/presentation/widgets/vue_liste_cartes.h"
#include "platform/models/modele_liste.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"

namespace
{
const auto emplacementsCachesProvider = familleFlux<QString>(
    QStringLiteral("emplacementsCachesProvider"),
    [](Ref& ref, const QString& boutiqueId) {
        return ref.watch(emplacementRepositoryProvider)->ecouterEmplacementsAdaptatif(boutiqueId);
    },
    OptionsProvider{.liberationAuto = true});

QLabel* texteCentre(const QString& texte, const QString& nom, QWidget* parent)
{
    auto* label = new QLabel(texte, parent);
    label->setObjectName(nom);
    label->setAlignment(Qt::AlignCenter);
    appliquerStyleTexte(label, AppTextStyles::texteCourant());
    return label;
}
} // namespace

EmplacementsListScreen::EmplacementsListScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("emplacementsListScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new BarreApplication(QStringLiteral("Emplacements"), this));
    m_zoneCorps = new QVBoxLayout;
    colonne->addLayout(m_zoneCorps, 1);

    m_ajouter = new QPushButton(QStringLiteral("+"), this);
    m_ajouter->setObjectName(QStringLiteral("boutonAjouterEmplacement"));
    m_ajouter->setAccessibleName(QStringLiteral("Nouvel emplacement"));
    m_ajouter->setFixedSize(56, 56);
    m_ajouter->setCursor(Qt::PointingHandCursor);
    m_ajouter->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 28px;"
                       " font-size: 26px; font-weight: 700; }")
            .arg(CouleursApp::nomCss(CouleursApp::primaire), CouleursApp::nomCss(CouleursApp::surface)));
    connect(m_ajouter, &QPushButton::clicked, this, [this] {
        this->conteneur().lire(appRouterProvider)->push(QStringLiteral("/emplacements/nouveau"));
    });
    auto* ligneAjout = new QHBoxLayout;
    ligneAjout->setContentsMargins(16, 8, 16, 16);
    ligneAjout->addStretch(1);
    ligneAjout->addWidget(m_ajouter);
    colonne->addLayout(ligneAjout);
    m_ajouter->hide();

    partie([this](Lecteur& l) { construire(l); });
}

EmplacementsListScreen::~EmplacementsListScreen() = default;

void EmplacementsListScreen::construire(Lecteur& l)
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
        return aLaPermission(action, QStringLiteral("emplacements"), *permissions.valeur(), type);
    };
    if (!permis(QStringLiteral("voir_emplacements"))) {
        m_ajouter->hide();
        remplacerCorps(
            texteCentre(QStringLiteral("— Accès restreint —"), QStringLiteral("accesRestreint"), this));
        return;
    }
    const bool modifiable = permis(QStringLiteral("creer_modifier_emplacement"));
    const bool statutModifiable = permis(QStringLiteral("desactiver_emplacement"));
    m_ajouter->setVisible(modifiable);
    const std::optional<QList<EmplacementsTableData>> lignes =
        l.watch(emplacementsCachesProvider(*boutique)).valeur();
    if (!lignes) {
        remplacerCorps(pageChargement(this));
        return;
    }
    if (lignes->isEmpty()) {
        remplacerCorps(
            texteCentre(QStringLiteral("Aucun emplacement."), QStringLiteral("aucunEmplacement"), this));
        return;
    }
    if (!m_recherche || m_boutiqueListe != boutique) {
        auto* recherche = new ListSearchField(QStringLiteral("Rechercher un emplacement..."), this);
        recherche->setObjectName(QStringLiteral("rechercheEmplacements"));
        remplacerCorps(recherche);
        m_recherche = recherche;
        m_boutiqueListe = boutique;
    }
    const QString boutiqueId = *boutique;
    const QString auteur = profil ? profil->uid : QString();
    m_recherche->definirElements<EmplacementsTableData>(
        *lignes,
        [](const EmplacementsTableData& e) {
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
            std::shared_ptr<AppDatabase> database = this->conteneur().lire(appDatabaseProvider);
            auto* liste = new VueListeCartes(
                nullptr,
                [this, modele, modifiable, statutModifiable, boutiqueId, auteur,
                 database](const QModelIndex& index, QWidget* parent) -> QWidget* {
                    const EmplacementsTableData& emplacement = modele->ligne(index.row());
                    auto* carte = new CarteEmplacement(emplacement, database->operationsEnAttenteDao(),
                                                       statutModifiable, parent);
                    const QString id = emplacement.id;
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
            modele->setParent(liste);
            liste->setModel(modele);
            return liste;
        });
}

void EmplacementsListScreen::remplacerCorps(QWidget* corps)
{
    if (corps != m_recherche.data())
        m_recherche.clear();
    remplacerCorpsEcran(m_corps, corps, m_zoneCorps);
}

QCoro::Task<> EmplacementsListScreen::ouvrirEdition(QString boutiqueId, QString emplacementId)
{
    if (m_ouvertureEnCours)
        co_return;
    QPointer<EmplacementsListScreen> moi(this);
    m_ouvertureEnCours = true;
    std::optional<AppEmplacement> trouve;
    bool lu = true;
    try {
        const QList<AppEmplacement> emplacements = co_await conteneur()
                                                       .lire(emplacementRepositoryProvider)
                                                       ->ecouterEmplacements(boutiqueId)
                                                       .premier();
        for (const AppEmplacement& emplacement : emplacements) {
            if (emplacement.id == emplacementId) {
                trouve = emplacement;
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
        afficherMessage(this, QStringLiteral("Emplacement introuvable."), BarreMessage::Genre::Info, 4000);
        co_return;
    }
    conteneur()
        .lire(appRouterProvider)
        ->push(QStringLiteral("/emplacements/%1/edition").arg(emplacementId), *trouve);
}

// A failure shows nothing: the row keeps the status the cache holds.
QCoro::Task<> EmplacementsListScreen::changerStatut(QString boutiqueId,
                                                    QString emplacementId,
                                                    QString auteurUid,
                                                    bool activer)
{
    const std::shared_ptr<EmplacementRepository> depot = conteneur().lire(emplacementRepositoryProvider);
    try {
        if (activer)
            co_await depot->reactiverEmplacement(auteurUid, boutiqueId, emplacementId);
        else
            co_await depot->desactiverEmplacement(auteurUid, boutiqueId, emplacementId);
    } catch (...) {
        qInfo("Changement de statut d'emplacement refusé");
    }
}
