/*
 * Edits a permission map through two linked controls, role chips and a detailed panel. m_roles and
 * m_permissions are the single source of truth: a chip, the reset link or the panel changes them
 * first, then afficher copies them back to the controls. A role choice rewrites the map, while a
 * manual change to the map drops the roles.
 */
#include "app/presentation/widgets/boutique/editeur_roles_permissions.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/domain/roles/permissions.h"
#include "app/domain/roles/roles_predefinis.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/widgets/boutique/permissions_panel.h"
#include "app/presentation/widgets/boutons/puce_choix.h"
#include "app/presentation/widgets/disposition/disposition_flux.h"

EditeurRolesPermissions::EditeurRolesPermissions(const Carte& permissions,
                                                 const QStringList& roles,
                                                 QWidget* parent)
    : QWidget(parent)
    , m_permissions(permissions)
    , m_roles(roles)
{
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(8);
    auto* titre = new QLabel(QStringLiteral("Rôle (optionnel)"), this);
    appliquerStyleTexte(titre, AppTextStyles::texteCourant().avecGraisse(QFont::Bold));
    colonne->addWidget(titre);
    auto* note =
        new QLabel(QStringLiteral("Pré-coche un ensemble de permissions cohérent, ajustable librement "
                                  "ensuite. N'est jamais une vérification de sécurité en soi — seules "
                                  "les cases cochées ci-dessous comptent réellement."),
                   this);
    note->setWordWrap(true);
    colonne->addWidget(note);

    auto* zonePuces = new QWidget(this);
    auto* flux = new DispositionFlux(zonePuces);
    for (const auto& [cle, definition] : rolesPredefinis()) {
        auto* puce = new PuceChoix(definition.libelle, QStringLiteral("role_") + cle, zonePuces);
        connect(puce, &QPushButton::clicked, this, [this, cle = cle] { basculerRole(cle); });
        flux->addWidget(puce);
        m_puces.append({cle, puce});
    }
    colonne->addWidget(zonePuces);
    m_reinitialiser = lienTexte(QStringLiteral("reinitialiserRoles"),
                                QStringLiteral("Réinitialiser (tout décocher)"), this);
    connect(m_reinitialiser, &QPushButton::clicked, this, [this] {
        m_roles.clear();
        m_permissions = permissionsVides();
        afficher();
    });
    colonne->addWidget(m_reinitialiser, 0, Qt::AlignLeft);

    // A manual edit may no longer match any preset, so the roles are cleared while the panel's map
    // is kept as it is.
    m_panneau = new PermissionsPanel(
        m_permissions,
        [this](const Carte& carte) {
            m_permissions = carte;
            m_roles.clear();
            afficher();
        },
        this);
    colonne->addWidget(m_panneau);
    // The map and roles received are shown as given; the presets are not applied until a chip is
    // clicked.
    afficher();
}

// The panel's position is looked up on each call, so successive widgets appear in the order they
// were inserted. The cast relies on the QVBoxLayout installed by the constructor.
void EditeurRolesPermissions::insererAvantPanneau(QWidget* element)
{
    auto* colonne = static_cast<QVBoxLayout*>(layout());
    colonne->insertWidget(colonne->indexOf(m_panneau), element);
}

void EditeurRolesPermissions::basculerRole(const QString& cle)
{
    if (m_roles.contains(cle))
        m_roles.removeAll(cle);
    else
        m_roles.append(cle);
    // The map is rebuilt from all-false rather than adjusted, so manual ticks are lost. With roles
    // A and B selected, a click on A leaves B alone, and permissions that only A gave disappear.
    m_permissions = permissionsDepuisRoles(m_roles, permissionsVides());
    afficher();
}

void EditeurRolesPermissions::afficher()
{
    // setChecked does not emit clicked, so refreshing the chips cannot call basculerRole again.
    for (const auto& [cle, puce] : m_puces)
        puce->setChecked(m_roles.contains(cle));
    m_reinitialiser->setVisible(!m_roles.isEmpty());
    m_panneau->definirPermissions(m_permissions);
}
