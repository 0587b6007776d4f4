#pragma once

#include <QString>

#include "app/presentation/widgets/ecrans/ecran_solde_dette.h"

struct AppFournisseur;

// "Dette fournisseur" of one supplier, from the backend: its name ("nomFournisseur"), the balance
// ("soldeDette"), "Réceptions à crédit" ("listeReceptions", or "aucuneReception") with each reception's
// total, "Historique des remboursements" ("listeRemboursements", or "aucunRemboursement"), newest first,
// the error text ("erreurEcran") and, with enregistrer_paiement_fournisseur and a balance above 0,
// "Enregistrer un remboursement" ("boutonRembourser"). "Fournisseur introuvable." ("fournisseurIntrouvable")
// until the supplier is found; needs voir_fournisseurs.
class DetteFournisseurScreen final : public EcranSoldeDette
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DetteFournisseurScreen)

public:
    DetteFournisseurScreen(Conteneur& conteneur, QString fournisseurId, QWidget* parent = nullptr);
    ~DetteFournisseurScreen() override;

private:
    void construire(Lecteur& l) override;
    QWidget* corpsDette(Lecteur& l,
                        const QString& boutiqueId,
                        const AppFournisseur& fournisseur,
                        bool peutRembourser,
                        int decimales);
    std::optional<Ecriture> ecritureRemboursement() override;

    QString m_fournisseurId;
};
