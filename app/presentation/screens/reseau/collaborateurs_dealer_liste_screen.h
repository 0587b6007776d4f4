#pragma once

#include <any>

#include <QCoroTask>
#include <QList>
#include <QPointer>

#include "app/data/models/reseau/app_collaborateur_dealer.h"
#include "platform/state/vue_observatrice.h"

class QVBoxLayout;
class QWidget;

// "Mes collaborateurs": a dealer's collaborators, read once at opening, by "Actualiser" ("actualiser") and
// when a pushed form or detail reports a change; "Nouveau collaborateur" ("nouveauCollaborateur"), the
// totals ("totalCollaborateurs", "totalDistribue", "totalOperations"), one card per collaborator
// ("carteCollaborateur", accessible name its id) opening its detail. Any profile but an active dealer's
// sees "— Accès restreint —" ("etatCollaborateurs").
class CollaborateursDealerListeScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CollaborateursDealerListeScreen)

public:
    explicit CollaborateursDealerListeScreen(Conteneur& conteneur, QWidget* parent = nullptr);

private:
    void construire(Lecteur& l);
    QCoro::Task<> _charger();
    void _actualiserSiChange();
    void ouvrir(const QString& chemin, std::any extra = {});
    void afficher();
    QWidget* corps();

    bool m_accesAutorise = false;
    bool m_chargeAuMoinsUneFois = false;
    bool m_chargement = true;
    std::optional<QString> m_erreur;
    QList<AppCollaborateurDealer> m_collaborateurs;
    bool m_tronquee = false;
    QPointer<QWidget> m_corps;
    QVBoxLayout* m_zoneCorps = nullptr;
};
