#pragma once

#include <optional>

#include <QPointer>
#include <QString>

#include "platform/state/vue_observatrice.h"

class Carte;
class QVBoxLayout;

// The home screen of a shop's staff: the title, the status panels (pending operations, the warm-up's
// history phase, the conflicts link), the active shop line ("ligneBoutiqueActive"), the withdrawn
// access line ("ligneRetraits"), the invitations banner and the entries the user may use ("entree" +
// route, "changerBoutique", "seDeconnecter"). An entry whose location has no screen in the route table is not
// shown.
class DashboardScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DashboardScreen)

public:
    explicit DashboardScreen(Conteneur& conteneur, QWidget* parent = nullptr);

    // Whether the route table has a screen for the location.
    static bool routeConstruite(const QString& route);

private:
    void construire(Lecteur& l);
    QWidget*
    construireEntrees(bool proprietaire, const Carte& permissions, const std::optional<QString>& boutique);

    QVBoxLayout* m_colonne = nullptr;
    int m_positionLien = 0;
    QPointer<QWidget> m_lienConflits;
    std::optional<std::optional<QString>> m_boutiqueLien;
    QPointer<QWidget> m_variable;
};
