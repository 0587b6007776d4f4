#pragma once

#include <optional>

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include "app/core/utils/agenda/calculer_top_prestations.h"
#include "app/data/models/reference/app_devise.h"
#include "platform/state/vue_observatrice.h"

class ChoixPeriode;
class PucesPeriode;
class QLabel;
class QVBoxLayout;

// "Top prestations": the services of the jobs closed in a period chosen by the chips ("periodeJour" …
// "periodePersonnalisee"; "periodeTexte" "Du … au … (date de clôture)"), ranked by profitability: the
// summary card ("resumeTotal": "rentabiliteTotale", "detailTotal"), the notes ("noteLimite",
// "noteIgnorees", "noteExclues"), one "ligneService" per service ("rang", "nomService", "nombreService",
// "revenuService", "depensesService", "moyenneService", "rentabiliteService", "margeService");
// "Aucune prestation terminée sur cette période." ("aucunService"); a failed load's "erreur" and
// "reessayer". Needs voir_tableau_bord_financier of finance and, unless the owner, a permission of
// services_rdv.
class TopPrestationsScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TopPrestationsScreen)

public:
    explicit TopPrestationsScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~TopPrestationsScreen() override;

    // "n/a" without rate, else the rate in percent rounded half away from zero and " %".
    static QString _formaterTaux(std::optional<double> taux);

    QCoro::Task<> _charger();
    ChoixPeriode& periode() const { return *m_periode; }

private:
    void construire(Lecteur& l);
    void afficherContenu();
    void construireResultat(const ResultatTopPrestations& r, QVBoxLayout* colonne, QWidget* parent) const;
    QWidget* _ligneService(int rang, const ServiceClasse& service, QWidget* parent) const;

    ChoixPeriode* m_periode = nullptr;
    std::optional<ResultatTopPrestations> m_resultat;
    bool m_limiteAtteinte = false;
    AppDevise m_devise;
    bool m_chargement = true;
    std::optional<QString> m_erreur;
    bool m_premierChargementDemande = false;
    int m_compteur = 0;
    QString m_etatPorte;
    QVBoxLayout* m_colonne = nullptr;
    QPointer<QWidget> m_porte;
    QPointer<QWidget> m_entete;
    QPointer<PucesPeriode> m_puces;
    QPointer<QLabel> m_textePeriode;
    QPointer<QWidget> m_contenu;
};
