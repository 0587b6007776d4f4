#pragma once

#include <QString>

#include "platform/state/vue_observatrice.h"

// The dashboard's button "Demandes" ("boutonDemandesCatalogue") with, while the shop has received
// requests, an amber badge ("badgeDemandesRecues") holding their number ("99+" from 100). It opens
// /demandes-catalogue; the count is read again when that screen closes.
class BoutonDemandesCatalogue final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BoutonDemandesCatalogue)

public:
    BoutonDemandesCatalogue(Conteneur& conteneur, QString boutiqueId, QWidget* parent = nullptr);

    // "" for 0, the number up to 99, then "99+".
    static QString texteBadge(qint64 nombre);

private:
    void ouvrir();

    QString m_boutiqueId;
};
