/*
 * Swaps the single body widget of a shop list between loading, restriction, empty text and search
 * field. A subclass's pass goes through lireAcces() and then recherchePour(), and each outcome
 * ends in remplacerCorps(), which keeps m_recherche in step with the body. Navigation, from the
 * add button or from ouvrirTrouve(), goes through pousser().
 */
#include "app/presentation/widgets/ecrans/ecran_liste_boutique.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/domain/roles/permissions.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/boutons/bouton_ajout_flottant.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/router/routeur.h"

EcranListeBoutique::EcranListeBoutique(Conteneur& conteneur, Textes textes, QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_textes(std::move(textes))
{
    setObjectName(m_textes.nomEcran);
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    m_barre = new BarreApplication(m_textes.titre, this);
    colonne->addWidget(m_barre);
    m_zoneCorps = new QVBoxLayout;
    colonne->addLayout(m_zoneCorps, 1);

    // Without a name m_ajouter stays null, so cacherAjout() and users of boutonAjout() have to
    // allow for that.
    if (m_textes.nomAjout.isEmpty())
        return;
    m_ajouter = boutonAjoutFlottant(m_textes.nomAjout, m_textes.bulleAjout, this);
    // Starts hidden, and the code here only ever hides it again: showing it is up to the screen,
    // through boutonAjout(), once it has checked the right to add.
    m_ajouter->hide();
    connect(m_ajouter, &QPushButton::clicked, this, [this] { pousser(m_textes.routeAjout, {}); });
    auto* ligneAjout = new QHBoxLayout;
    ligneAjout->setContentsMargins(16, 8, 16, 16);
    ligneAjout->addStretch(1);
    ligneAjout->addWidget(m_ajouter);
    colonne->addLayout(ligneAjout);
}

EcranListeBoutique::~EcranListeBoutique() = default;

// Any result other than an Acces means the body has already been filled and the button hidden, so
// the caller just returns. A missing profile does not block the list; the rights are then judged
// without an account type.
std::optional<EcranListeBoutique::Acces> EcranListeBoutique::lireAcces(Lecteur& l)
{
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    std::optional<AppUserProfile> profil = profilCourant(l.watch(currentUserProfileProvider));
    const EtatAsync<Carte> permissions = l.watch(currentPermissionsProvider);
    if (!boutique || !permissions.aDonnee()) {
        cacherAjout();
        afficherChargement();
        return std::nullopt;
    }
    const std::optional<AppTypeCompte> type =
        profil ? std::optional<AppTypeCompte>(profil->typeCompte) : std::nullopt;
    // Captures copies of the module, the rights and the account type, so permis stays usable after
    // the pass, but it answers from the rights of that pass.
    auto permis = [module = m_textes.module, droits = *permissions.valeur(), type](const QString& action) {
        return aLaPermission(action, module, droits, type);
    };
    if (!permis(m_textes.permissionVoir)) {
        cacherAjout();
        remplacerCorps(
            texteCentreEcran(QStringLiteral("— Accès restreint —"), QStringLiteral("accesRestreint"), this));
        return std::nullopt;
    }
    return Acces{*boutique, std::move(profil), std::move(permis)};
}

void EcranListeBoutique::cacherAjout()
{
    if (m_ajouter)
        m_ajouter->hide();
}

void EcranListeBoutique::afficherChargement()
{
    remplacerCorps(pageChargement(this));
}

void EcranListeBoutique::afficherVide()
{
    remplacerCorps(texteCentreEcran(m_textes.vide, m_textes.nomVide, this));
}

// Returns the same field as long as the shop is unchanged and the field is still the body, so text
// being typed survives an update of the records. Going from shop A to shop B, or through the empty
// text and back, makes a new field.
ListSearchField* EcranListeBoutique::recherche(const QString& boutique)
{
    if (!m_recherche || m_boutiqueListe != boutique) {
        auto* recherche = new ListSearchField(m_textes.invite, this);
        recherche->setObjectName(m_textes.nomRecherche);
        remplacerCorps(recherche);
        m_recherche = recherche;
        m_boutiqueListe = boutique;
    }
    return m_recherche;
}

void EcranListeBoutique::remplacerCorps(QWidget* corps)
{
    // Forgets the search as soon as something else takes the body, so recherche() cannot hand back
    // a field that is no longer shown.
    if (corps != m_recherche.data())
        m_recherche.clear();
    remplacerCorpsEcran(m_corps, corps, m_zoneCorps);
}

// The argument travels as std::any: empty from the add button, a copy of the record from
// ouvrirTrouve(). The receiver must cast it to exactly the stored type.
void EcranListeBoutique::pousser(const QString& route, std::any argument)
{
    conteneur().lire(appRouterProvider)->push(route, std::move(argument));
}
