#pragma once

#include <QCoroTask>
#include <QPointer>

#include "platform/state/vue_observatrice.h"

class QVBoxLayout;
struct AppCollaborateurDealer;

// The dealer collaborator's home, following its record live: the envelope left ("enveloppeRestante"),
// "Total distribué", "Opérations" and "Dernière distribution" ("totalDistribue", "nbOperations",
// "derniereDistribution"), "Distribuer du Crédit Talvo" ("distribuer", without action and over
// "plafondAtteint" below 1), "Mentions légales" ("mentionsLegales") and "Se déconnecter"
// ("seDeconnecter"). A missing or inactive record gives the suspended view ("accesSuspendu").
class CollaborateurDealerAccueilScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CollaborateurDealerAccueilScreen)

public:
    explicit CollaborateurDealerAccueilScreen(Conteneur& conteneur, QWidget* parent = nullptr);

private:
    void construire(Lecteur& l);
    QWidget* pageActive(const AppCollaborateurDealer& collaborateur);
    QWidget* pageAccesSuspendu();
    QWidget* boutonDeconnexion(bool principal, QWidget* parent);
    QCoro::Task<> seDeconnecter();

    QPointer<QWidget> m_corps;
    QVBoxLayout* m_zoneCorps = nullptr;
};
