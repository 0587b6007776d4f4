#pragma once

#include <QPointer>
#include <QString>

#include "platform/state/vue_observatrice.h"

class Observation;
class QVBoxLayout;
struct AppFournisseur;

// "Dette fournisseur" of one supplier, from the backend: its name ("nomFournisseur"), the balance
// ("soldeDette"), "Réceptions à crédit" ("listeReceptions", or "aucuneReception") with each reception's
// total, "Historique des remboursements" ("listeRemboursements", or "aucunRemboursement"), newest first,
// the error text ("erreurEcran") and, with enregistrer_paiement_fournisseur and a balance above 0,
// "Enregistrer un remboursement" ("boutonRembourser"). "Fournisseur introuvable." ("fournisseurIntrouvable")
// until the supplier is found; needs voir_fournisseurs.
class DetteFournisseurScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DetteFournisseurScreen)

public:
    DetteFournisseurScreen(Conteneur& conteneur, QString fournisseurId, QWidget* parent = nullptr);
    ~DetteFournisseurScreen() override;

    bool occupe() const { return m_occupe; }

private:
    void construire(Lecteur& l);
    QWidget*
    corpsDette(Lecteur& l, const QString& boutiqueId, const AppFournisseur& fournisseur, bool peutRembourser);
    QCoro::Task<> rembourser(double solde);

    QString m_fournisseurId;
    QPointer<QWidget> m_corps;
    QVBoxLayout* m_zoneCorps = nullptr;
    Observation* m_partie = nullptr;
    bool m_occupe = false;
    QString m_erreur;
};
