#pragma once

#include <functional>

#include <QList>
#include <QWidget>

#include "platform/values/valeur.h"

class QCheckBox;
class QLabel;

// Editor of a permission map: one card per catalogue module with its count "<n>/<m> activées" and,
// once unfolded, one check box per action. It shows the map it is given; a tick hands a new map to
// the change callback, and the box shows again what the panel holds once the callback returns (the
// caller stores the new map and gives it back with definirPermissions).
// Object names: "module_<module>", "deplier_<module>", "compte_<module>", "permission_<module>_<action>".
class PermissionsPanel final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PermissionsPanel)

public:
    using RappelChangement = std::function<void(const Carte&)>;

    PermissionsPanel(const Carte& permissions, RappelChangement surChangement, QWidget* parent = nullptr);

    void definirPermissions(const Carte& permissions);

private:
    struct SectionModule {
        QLabel* compte = nullptr;
        QList<QCheckBox*> cases;
    };

    void afficher();
    void onCaseBasculee(const QString& module, const QString& action, bool cochee);

    Carte m_permissions;
    RappelChangement m_surChangement;
    QList<SectionModule> m_sections;
};
