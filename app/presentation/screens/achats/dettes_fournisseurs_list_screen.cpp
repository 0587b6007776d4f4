#include "app/presentation/screens/achats/dettes_fournisseurs_list_screen.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/data/models/app_user_profile.h"
#include "app/domain/roles/permissions.h"
#include "app/presentation/providers/achats/dettes_fournisseurs_providers.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/barre_application.h"
#include "app/presentation/widgets/elements_carte.h"
#include "app/presentation/widgets/indicateur_progression.h"
#include "app/presentation/widgets/list_search_field.h"
#include "app/presentation/widgets/textes_ecran.h"
#include "app/presentation/widgets/vue_liste_cartes.h"
#include "platform/models/modele_liste.h"
#include "platform/router/routeur.h"

namespace
{
// The supplier's name and, on the right, its balance in bold red; the click is the caller's.
QPushButton* ligneDette(const AppFournisseur& f, QWidget* parent)
{
    auto* ligne = new BoutonCarte(parent);
    ligne->setObjectName(QStringLiteral("ligneDette"));
    ligne->setAccessibleName(f.id);
    ligne->setCursor(Qt::PointingHandCursor);
    ligne->setStyleSheet(
        QStringLiteral("QPushButton#ligneDette { background: %1; border: none; border-radius: 12px; }")
            .arg(CouleursApp::nomCss(CouleursApp::surface)));
    auto* disposition = new QHBoxLayout(ligne);
    disposition->setContentsMargins(12, 12, 12, 12);
    auto* nom = new QLabel(f.raisonSociale, ligne);
    nom->setObjectName(QStringLiteral("nomFournisseur"));
    nom->setAttribute(Qt::WA_TransparentForMouseEvents);
    appliquerStyleTexte(nom, AppTextStyles::texteCourant().avecGraisse(QFont::Medium));
    disposition->addWidget(nom, 1);
    auto* solde = new QLabel(texteMontantArrondi(f.soldeDetteEnc.versReel()), ligne);
    solde->setObjectName(QStringLiteral("soldeDette"));
    solde->setAttribute(Qt::WA_TransparentForMouseEvents);
    solde->setStyleSheet(
        QStringLiteral("color: %1; font-weight: 700;").arg(CouleursApp::nomCss(CouleursApp::erreur)));
    disposition->addWidget(solde);
    return ligne;
}
} // namespace

DettesFournisseursListScreen::DettesFournisseursListScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("dettesFournisseursListScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new BarreApplication(QStringLiteral("Dettes fournisseurs"), this));
    m_zoneCorps = new QVBoxLayout;
    colonne->addLayout(m_zoneCorps, 1);
    partie([this](Lecteur& l) { construire(l); });
}

DettesFournisseursListScreen::~DettesFournisseursListScreen() = default;

void DettesFournisseursListScreen::construire(Lecteur& l)
{
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    const std::optional<AppUserProfile> profil = profilCourant(l.watch(currentUserProfileProvider));
    const EtatAsync<Carte> permissions = l.watch(currentPermissionsProvider);
    if (!boutique || !permissions.aDonnee()) {
        remplacerCorps(pageChargement(this));
        return;
    }
    const std::optional<AppTypeCompte> type =
        profil ? std::optional<AppTypeCompte>(profil->typeCompte) : std::nullopt;
    if (!aLaPermission(QStringLiteral("voir_fournisseurs"), QStringLiteral("achats_fournisseurs"),
                       *permissions.valeur(), type)) {
        remplacerCorps(
            texteCentreEcran(QStringLiteral("— Accès restreint —"), QStringLiteral("accesRestreint"), this));
        return;
    }
    QList<AppFournisseur> endettes;
    for (const AppFournisseur& f :
         l.watch(fournisseursBoutiqueProvider(*boutique)).valeur().value_or(QList<AppFournisseur>{}))
        if (f.soldeDetteEnc.versReel() > 0)
            endettes.append(f);
    if (endettes.isEmpty()) {
        remplacerCorps(texteCentreEcran(QStringLiteral("Aucune dette fournisseur en cours."),
                                        QStringLiteral("aucuneDette"), this));
        return;
    }
    std::stable_sort(endettes.begin(), endettes.end(), [](const AppFournisseur& a, const AppFournisseur& b) {
        return a.soldeDetteEnc.versReel() > b.soldeDetteEnc.versReel();
    });
    if (!m_recherche || m_boutiqueListe != boutique) {
        auto* recherche = new ListSearchField(QStringLiteral("Rechercher un fournisseur..."), this);
        recherche->setObjectName(QStringLiteral("rechercheDettes"));
        remplacerCorps(recherche);
        m_recherche = recherche;
        m_boutiqueListe = boutique;
    }
    m_recherche->definirElements<AppFournisseur>(
        endettes, [](const AppFournisseur& f) { return f.raisonSociale; },
        [this](const QList<AppFournisseur>& retenus) -> QWidget* {
            auto* modele = new ModeleListe<AppFournisseur>([](const AppFournisseur& f) { return f.id; },
                                                           [](const AppFournisseur& f, int role) {
                                                               return role == Qt::DisplayRole
                                                                          ? QVariant(f.raisonSociale)
                                                                          : QVariant();
                                                           });
            modele->remplacer(retenus);
            auto* liste = new VueListeCartes(
                nullptr, [this, modele](const QModelIndex& index, QWidget* parent) -> QWidget* {
                    const AppFournisseur& f = modele->ligne(index.row());
                    QPushButton* ligne = ligneDette(f, parent);
                    const QString id = f.id;
                    connect(ligne, &QPushButton::clicked, this, [this, id] {
                        this->conteneur()
                            .lire(appRouterProvider)
                            ->push(QStringLiteral("/fournisseurs/%1/dette").arg(id));
                    });
                    return ligne;
                });
            liste->setObjectName(QStringLiteral("listeDettes"));
            modele->setParent(liste);
            liste->setModel(modele);
            return liste;
        });
}

void DettesFournisseursListScreen::remplacerCorps(QWidget* corps)
{
    if (corps != m_recherche.data())
        m_recherche.clear();
    remplacerCorpsEcran(m_corps, corps, m_zoneCorps);
}
