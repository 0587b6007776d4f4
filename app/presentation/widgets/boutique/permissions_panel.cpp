/*
 * Shows a permission map as foldable cards of check boxes and reports each tick as a whole new
 * map. The constructor builds the widgets once from the catalogue; afficher then fills them from
 * m_permissions, and is called again after each change. A tick never writes to m_permissions: it
 * goes out through the callback, and only definirPermissions replaces what the panel holds.
 * Sections and boxes are matched to the catalogue by position.
 */
#include "app/presentation/widgets/boutique/permissions_panel.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/domain/roles/catalogue_permissions.h"

// The widgets are created empty and unchecked; the final call to afficher gives them their counts
// and ticks, so it must come after the loop.
PermissionsPanel::PermissionsPanel(const Carte& permissions, RappelChangement surChangement, QWidget* parent)
    : QWidget(parent)
    , m_permissions(permissions)
    , m_surChangement(std::move(surChangement))
{
    auto* colonne = new QVBoxLayout(this);
    for (const AppPermissionModule& module : cataloguePermissions()) {
        auto* carte = new QFrame(this);
        carte->setObjectName(QStringLiteral("module_") + module.cle);
        carte->setFrameShape(QFrame::StyledPanel);
        auto* contenuCarte = new QVBoxLayout(carte);

        auto* entete = new QHBoxLayout;
        auto* deplier = new QToolButton(carte);
        deplier->setObjectName(QStringLiteral("deplier_") + module.cle);
        deplier->setCheckable(true);
        deplier->setArrowType(Qt::RightArrow);
        auto* titres = new QVBoxLayout;
        titres->addWidget(new QLabel(module.libelle, carte));
        SectionModule section;
        section.compte = new QLabel(carte);
        section.compte->setObjectName(QStringLiteral("compte_") + module.cle);
        titres->addWidget(section.compte);
        entete->addWidget(deplier);
        entete->addLayout(titres, 1);
        contenuCarte->addLayout(entete);

        auto* actions = new QWidget(carte);
        auto* lignes = new QVBoxLayout(actions);
        for (const AppPermissionAction& action : module.actions) {
            auto* caseAction = new QCheckBox(action.libelle, actions);
            caseAction->setObjectName(QStringLiteral("permission_%1_%2").arg(module.cle, action.cle));
            // toggled also fires on a programmatic setChecked, which is why afficher blocks the
            // signals of each box. The two keys are copied into the lambda.
            connect(caseAction, &QCheckBox::toggled, this,
                    [this, cleModule = module.cle, cleAction = action.cle](bool cochee) {
                        onCaseBasculee(cleModule, cleAction, cochee);
                    });
            lignes->addWidget(caseAction);
            section.cases.append(caseAction);
        }
        actions->setVisible(false);
        contenuCarte->addWidget(actions);
        connect(deplier, &QToolButton::toggled, this, [deplier, actions](bool deplie) {
            deplier->setArrowType(deplie ? Qt::DownArrow : Qt::RightArrow);
            actions->setVisible(deplie);
        });

        colonne->addWidget(carte);
        // Added in catalogue order, because afficher pairs section i with module i and box j with
        // action j.
        m_sections.append(section);
    }
    colonne->addStretch();
    afficher();
}

void PermissionsPanel::definirPermissions(const Carte& permissions)
{
    m_permissions = permissions;
    afficher();
}

void PermissionsPanel::afficher()
{
    const QList<AppPermissionModule>& catalogue = cataloguePermissions();
    for (qsizetype i = 0; i < catalogue.size(); ++i) {
        const AppPermissionModule& module = catalogue[i];
        const Valeur entree = m_permissions.valeur(module.cle);
        qsizetype activees = 0;
        // Counts the entries granted in the map: with one true and one false for a module of three
        // actions, the label reads "1/3 activées".
        for (const auto& [action, accordee] : entree.carte()) {
            if (accordee.versBooleen(false))
                ++activees;
        }
        SectionModule& section = m_sections[i];
        section.compte->setText(QStringLiteral("%1/%2 activées").arg(activees).arg(module.actions.size()));
        for (qsizetype j = 0; j < module.actions.size(); ++j) {
            // Without the blocker, setting a box from the map would call onCaseBasculee and report
            // a change the user did not make.
            const QSignalBlocker bloqueur(section.cases[j]);
            section.cases[j]->setChecked(entree[module.actions[j].cle].versBooleen(false));
        }
    }
}

void PermissionsPanel::onCaseBasculee(const QString& module, const QString& action, bool cochee)
{
    // Works on a copy, so the panel keeps the old map unless the caller hands back the new one.
    Carte nouvelle = m_permissions;
    Valeur& entree = nouvelle[module];
    // A module whose entry is absent or not a map starts from an empty one before the action is
    // inserted.
    if (!entree.estCarte())
        entree = Carte{};
    entree.carteModifiable().inserer(action, cochee);
    const QPointer<PermissionsPanel> garde(this); // the callback may replace the panel
    if (m_surChangement)
        m_surChangement(nouvelle);
    // If the callback did not call definirPermissions, this puts the box back to its former state.
    if (garde)
        afficher();
}
