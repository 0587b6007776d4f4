#pragma once

#include <optional>

#include <QDate>

#include "app/domain/diagnostic/calcul_pertes.h"
#include "app/presentation/widgets/ecrans/ecran_lecture_periode.h"

class DialogueIntervalleDates;

// "Pertes": the losses of a period chosen by the chips ("periodeJour", "periodeSemaine", "periodeMois",
// "periodeAnnee", "periodePersonnalisee"; "periodeTexte" "Du … au …"), read from the stock movements: the
// total card ("totalPertes": "valeurTotale", "quantiteTotale"), the breakdown ("repartitionPertes", one
// "ligneOrigine" per origin) and the 200 most recent lines ("carteLignePerte": "nomArticle", "detail",
// "quantite", "valeur"), "Résultats limités aux 200 plus récents" ("noteLimite"); "Aucune perte sur cette
// période." ("aucunePerte"). Open with voir_tableau_bord_financier or voir_conseils_strategiques of finance;
// amounts with voir_prix_achat_prp of stock.
class PertesScreen final : public EcranLecturePeriode
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PertesScreen)

public:
    static constexpr qsizetype lignesAffichees = 200;

    explicit PertesScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~PertesScreen() override;

    // The range picker while it is open (a test seam), else null.
    DialogueIntervalleDates* dialogue() const;
    QDate debut() const;
    QDate fin() const;

private:
    std::optional<bool> acces(Lecteur& l) override;
    QCoro::Task<Application> lire(QString boutique, bool relire) override;
    void oublier() override;
    void construireContenu(QVBoxLayout* colonne, QWidget* parent) override;
    void construireResultat(const PertesPeriode& pertes, QVBoxLayout* colonne, QWidget* parent) const;

    std::optional<PertesPeriode> m_pertes;
    bool m_montants = false;
};
