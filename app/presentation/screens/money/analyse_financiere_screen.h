#pragma once

#include <optional>

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QString>

#include "app/data/models/money/app_analyses_financieres.h"
#include "platform/state/vue_observatrice.h"

class GraphiqueEvolution;
class GraphiqueRepartition;
class PuceChoix;
class QLabel;
class QVBoxLayout;
class SelecteurEmploye;

// "Analyse financière": the period chips ("periodeJour", "periodeSemaine", "periodeMois", "periodeAnnee";
// each tap, the selected one included, loads again), the period line ("textePeriode"), the error
// ("erreur", the previous lists kept), then while loading an indicator ("chargementAnalyse"), otherwise
// the six sections: the trend chart ("graphiqueEvolution") or "Aucune donnée pour cette période.", the
// top articles by margin and by volume, the categories' pie ("graphiqueRepartition"), the collaborators
// under their picker ("selecteurEmploye", which only filters) and the payment modes; rows "ligne…" with
// "libelle", "detail" and "montant"; "Aucune donnée." ("aucuneDonnee") for an empty list. Needs
// voir_tableau_bord_financier of finance. Only the latest period's load ends on screen.
class AnalyseFinanciereScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AnalyseFinanciereScreen)

public:
    enum class Periode { Jour, Semaine, Mois, Annee };

    explicit AnalyseFinanciereScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~AnalyseFinanciereScreen() override;

    // The first day of the period ending aujourdhui.
    static QDate debutPeriode(Periode periode, const QDate& aujourdhui);
    // "jour", "jour", "semaine", "mois".
    static QString granularite(Periode periode);

private:
    void lire(Lecteur& l);
    void construireContenu(QWidget* contenu, QVBoxLayout* colonne);
    void appliquer(Periode periode);
    void afficherPeriode();
    void afficherResultats();
    void afficherCollaborateurs();
    QCoro::Task<> _charger();

    Periode m_periode = Periode::Mois;
    QDate m_debut;
    QDate m_fin;
    QList<AppPointEvolution> m_evolution;
    QList<AppTopArticle> m_topMarge;
    QList<AppTopArticle> m_topVolume;
    QList<AppRepartitionCategorie> m_categories;
    QList<AppAnalyseEmploye> m_employes;
    QList<AppRepartitionModePaiement> m_modes;
    bool m_chargement = true;
    int m_chargementCourant = 0;
    std::optional<QString> m_employeChoisi;
    std::optional<bool> m_permis;
    bool m_boutique = false;
    bool m_premierChargement = false;

    QWidget* m_pageChargement = nullptr;
    QLabel* m_restreint = nullptr;
    QWidget* m_analyse = nullptr;
    QList<PuceChoix*> m_puces;
    QLabel* m_textePeriode = nullptr;
    QLabel* m_erreur = nullptr;
    QWidget* m_indicateur = nullptr;
    QWidget* m_sections = nullptr;
    GraphiqueEvolution* m_graphiqueEvolution = nullptr;
    QLabel* m_aucuneEvolution = nullptr;
    QVBoxLayout* m_lignesTopMarge = nullptr;
    QVBoxLayout* m_lignesTopVolume = nullptr;
    GraphiqueRepartition* m_graphiqueRepartition = nullptr;
    QLabel* m_aucuneCategorie = nullptr;
    SelecteurEmploye* m_selecteur = nullptr;
    QVBoxLayout* m_lignesEmployes = nullptr;
    QVBoxLayout* m_lignesModes = nullptr;
};
