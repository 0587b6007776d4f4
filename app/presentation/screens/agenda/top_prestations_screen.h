#pragma once

#include <optional>

#include <QString>

#include "app/core/utils/agenda/calculer_top_prestations.h"
#include "app/presentation/widgets/ecrans/ecran_lecture_periode.h"

// "Top prestations": the services of the jobs closed in a period chosen by the chips ("periodeJour" …
// "periodePersonnalisee"; "periodeTexte" "Du … au … (date de clôture)"), ranked by profitability: the
// summary card ("resumeTotal": "rentabiliteTotale", "detailTotal"), the notes ("noteLimite",
// "noteIgnorees", "noteExclues"), one "ligneService" per service ("rang", "nomService", "nombreService",
// "revenuService", "depensesService", "moyenneService", "rentabiliteService", "margeService");
// "Aucune prestation terminée sur cette période." ("aucunService"); a failed load's "erreur" and
// "reessayer". Needs voir_tableau_bord_financier of finance and, unless the owner, a permission of
// services_rdv.
class TopPrestationsScreen final : public EcranLecturePeriode
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TopPrestationsScreen)

public:
    explicit TopPrestationsScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~TopPrestationsScreen() override;

    // "n/a" without rate, else the rate in percent rounded half away from zero and " %".
    static QString _formaterTaux(std::optional<double> taux);

private:
    std::optional<bool> acces(Lecteur& l) override;
    void construireEntete(QVBoxLayout* colonne, QWidget* parent) override;
    QCoro::Task<Application> lire(QString boutique, bool relire) override;
    void oublier() override;
    void construireContenu(QVBoxLayout* colonne, QWidget* parent) override;
    QWidget* _ligneService(int rang, const ServiceClasse& service, QWidget* parent) const;

    std::optional<ResultatTopPrestations> m_resultat;
    bool m_limiteAtteinte = false;
};
