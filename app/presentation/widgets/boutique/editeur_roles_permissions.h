#pragma once

#include <QList>
#include <QStringList>
#include <QWidget>

#include "platform/values/valeur.h"

class PermissionsPanel;
class PuceChoix;
class QPushButton;

// The role and permission part of the staff forms: "Rôle (optionnel)" with its note, one chip per
// catalogue role ("role_<key>"), "Réinitialiser (tout décocher)" ("reinitialiserRoles") while a role is
// selected, and the PermissionsPanel over the edited map. Choosing a role adds or removes it and sets
// the map to the presets of the selected roles over an all-false map; a tick in the panel takes the
// panel's map and deselects every role; the reset deselects every role and clears every action.
class EditeurRolesPermissions final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EditeurRolesPermissions)

public:
    EditeurRolesPermissions(const Carte& permissions, const QStringList& roles, QWidget* parent = nullptr);

    const Carte& permissions() const { return m_permissions; }
    // The selected role keys, in the order they were selected.
    const QStringList& roles() const { return m_roles; }
    // Puts the widget (a title, a note) between the role chips and the permission panel.
    void insererAvantPanneau(QWidget* element);

private:
    void basculerRole(const QString& cle);
    void afficher();

    Carte m_permissions;
    QStringList m_roles;
    QList<std::pair<QString, PuceChoix*>> m_puces;
    QPushButton* m_reinitialiser = nullptr;
    PermissionsPanel* m_panneau = nullptr;
};
