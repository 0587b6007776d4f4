#pragma once

#include <optional>

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QString>

#include "app/data/models/reference/app_devise.h"
#include "app/domain/diagnostic/calcul_pertes.h"
#include "app/presentation/widgets/champs/choix_periode.h"
#include "platform/state/vue_observatrice.h"

class QLabel;
class QVBoxLayout;

// "Pertes": the losses of a period chosen by the chips ("periodeJour", "periodeSemaine", "periodeMois",
// "periodeAnnee", "periodePersonnalisee"; "periodeTexte" "Du … au …"), read from the stock movements: the
// total card ("totalPertes": "valeurTotale", "quantiteTotale"), the breakdown ("repartitionPertes", one
// "ligneOrigine" per origin) and the 200 most recent lines ("carteLignePerte": "nomArticle", "detail",
// "quantite", "valeur"), "Résultats limités aux 200 plus récents" ("noteLimite"); "Aucune perte sur cette
// période." ("aucunePerte"). Open with voir_tableau_bord_financier or voir_conseils_strategiques of finance;
// amounts with voir_prix_achat_prp of stock.
class PertesScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PertesScreen)

public:
    static constexpr qsizetype lignesAffichees = 200;

    explicit PertesScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~PertesScreen() override;

    QCoro::Task<> _charger();
    // The range picker while it is open (a test seam), else null.
    DialogueIntervalleDates* dialogue() const;
    QDate debut() const;
    QDate fin() const;

private:
    void construire(Lecteur& l);
    QDate aujourdhui() const;
    void afficherContenu();
    void construireResultat(const PertesPeriode& pertes, QVBoxLayout* colonne, QWidget* parent) const;

    ChoixPeriode* m_choix = nullptr;
    std::optional<PertesPeriode> m_pertes;
    AppDevise m_devise;
    bool m_chargement = true;
    std::optional<QString> m_erreur;
    bool m_premierChargementDemande = false;
    int m_compteur = 0;
    bool m_montants = false;
    QString m_etatPorte;
    QPointer<PucesPeriode> m_puces;
    QVBoxLayout* m_colonne = nullptr;
    QPointer<QWidget> m_porte;
    QPointer<QWidget> m_entete;
    QPointer<QLabel> m_texteperiode;
    QPointer<QWidget> m_contenu;
};
