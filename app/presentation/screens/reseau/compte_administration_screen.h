#pragma once

#include <memory>

#include "app/data/models/reseau/app_mouvements_plateforme.h"
#include "platform/state/abonnement.h"
#include "platform/state/vue_observatrice.h"

class QLabel;
class QStackedLayout;
template <typename T> class HistoriqueRepliable;

// The fees account at /admin/compte-administration, read-only, for both operators ("— Accès restreint —"
// in "etatCompte" otherwise): the live balance ("soldeFrais") and the collapsible history ("historique"),
// whose live query ("listeFrais" or "aucunFrais") runs only while it is open.
class CompteAdministrationScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CompteAdministrationScreen)

public:
    explicit CompteAdministrationScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~CompteAdministrationScreen() override;

    // The fee kind's label, raw when unknown.
    static QString libelleType(const QString& type);

private:
    void construire(Lecteur& l);
    static QWidget* ligne(const AppMouvementAdministration& mouvement, QWidget* parent);

    bool m_suivi = false;
    Abonnement m_abonnementSolde;

    QStackedLayout* m_pages = nullptr;
    QLabel* m_etat = nullptr;
    QLabel* m_solde = nullptr;
    std::unique_ptr<HistoriqueRepliable<AppMouvementAdministration>> m_historique;
};
