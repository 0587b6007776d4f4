#pragma once

#include <memory>
#include <optional>
#include <utility>

#include <QByteArray>
#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>

#include "app/data/models/money/app_analyses_financieres.h"
#include "app/data/models/money/app_kpis_financiers.h"
#include "app/data/models/money/app_objectif.h"
#include "app/domain/diagnostic/diagnostic_models.h"
#include "app/presentation/widgets/champs/choix_periode.h"
#include "platform/state/vue_observatrice.h"

class ContexteCalculFinance;
class ObjectifRepository;
class QGridLayout;
class QLabel;
class QVBoxLayout;

// "Tableau de bord financier": the diagnostic card, the period chips and line ("periodeTexte"), the
// shortcuts allowed ("raccourciAnalyse", "raccourciObjectifs", "raccourciPertes", "raccourciTopPrestations",
// "raccourciTresorerie", "raccourciProductions"), the error ("erreurChargement"), then with
// voir_tableau_bord_financier the key-figure blocks ("blocKpis" of "carteKpi": "libelleKpi", "valeurKpi"),
// the break-even ("sectionSeuil"), the objectives in progress ("carteObjectif") and "Rapport PDF"
// ("boutonRapport", "boutonPartagerRapport"); "— Accès restreint —"
// under "Finance" without any of voir_tableau_bord_financier, gerer_tresorerie and gerer_productions.
class TableauBordFinancierScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TableauBordFinancierScreen)

public:
    explicit TableauBordFinancierScreen(Conteneur& conteneur, QWidget* parent = nullptr);
    ~TableauBordFinancierScreen() override;

    void _appliquerPeriode(PeriodePredefinie periode);
    QCoro::Task<> _charger();
    // The report of the period shown: the figures on screen, the breakdowns of a context of its own.
    QCoro::Task<QByteArray> _construireRapport(QString boutiqueId);
    // Stored under boutiques/<shop>/rapports_financiers/<ms>.pdf, then printed.
    QCoro::Task<> _genererEtOuvrirRapport();
    // Offered to the share sheet, not stored.
    QCoro::Task<> _genererEtPartagerRapport();
    // The range picker while it is open (a test seam), else null.
    DialogueIntervalleDates* dialogue() const;
    // Loads not ended yet, superseded ones too (a test seam).
    int chargementsEnCours() const { return m_enCours; }
    // The last load asked has ended, its figures and diagnostic card shown (a test seam).
    bool chiffresAffiches() const { return m_droits && !m_chargement; }

    // The nearest whole number, a half away from zero, without symbol or separator.
    static QString texteValeur(double valeur);
    static QString texteValeur(Nombre valeur);

private:
    struct Droits {
        bool tableau = false;
        bool tresorerie = false;
        bool productions = false;
        bool strategie = false;
        bool collaborateurs = false;
        bool topPrestations = false;
        friend bool operator==(const Droits&, const Droits&) = default;
    };

    using ObjectifsSuivis = QList<std::pair<AppObjectif, AppSuiviObjectif>>;

    void construire(Lecteur& l);
    // The objectives "en_cours" meeting [debut, fin], each followed up in turn.
    static QCoro::Task<ObjectifsSuivis> suivreObjectifs(std::shared_ptr<ObjectifRepository> objectifs,
                                                        std::shared_ptr<ContexteCalculFinance> contexte,
                                                        QDateTime debut,
                                                        QDateTime fin);
    // Makes the report, then hands it on; the error prefixed on failure.
    QCoro::Task<> produireRapport(bool stocker);
    // Shows the state: the page is built again when the rights change, else updated in place.
    void afficher();
    void construirePage();
    void afficherDiagnostic();
    // The key figures updated in place, the break-even and objectives made anew for new figures.
    void afficherDetail();
    void afficherSuite();
    void construireKpis(QVBoxLayout* colonne, QWidget* parent);
    // The value's text, and its colour's style sheet only when the colour changes.
    static void definirValeur(QLabel* valeur, const QString& texte, std::optional<QRgb> couleur);
    void ajouterRaccourcis(QVBoxLayout* colonne, QWidget* parent);
    void ajouterRapport(QVBoxLayout* colonne, QWidget* parent);
    QWidget* _blocKpis(const QString& titre, const QList<QWidget*>& cartes, QWidget* parent) const;
    QWidget*
    _carteKpi(const QString& libelle, double valeur, QWidget* parent, std::optional<QRgb> couleur = {}) const;
    QWidget* _carteKpiCliquable(
        const QString& libelle, double valeur, QRgb couleur, const QString& route, QWidget* parent);
    QWidget* _sectionBreakingPoint(const AppBreakingPoint& seuil, QWidget* parent) const;
    QWidget*
    _sectionObjectif(const AppObjectif& objectif, const AppSuiviObjectif& suivi, QWidget* parent) const;
    QWidget* _barreProgressionDimension(const QString& libelle,
                                        const AppProgressionObjectif& p,
                                        QWidget* parent) const;
    void ouvrir(const QString& route);

    ChoixPeriode* m_choix = nullptr;
    std::optional<AppKpisFinanciers> m_kpis;
    std::optional<AppBreakingPoint> m_seuil;
    std::optional<ResultatDiagnostic> m_diagnostic;
    QList<AppObjectif> m_objectifs;
    QHash<QString, AppSuiviObjectif> m_suivis;
    bool m_chargement = true;
    bool m_rapportEnCours = false;
    std::optional<QString> m_erreur;
    int m_compteur = 0;
    int m_enCours = 0;
    std::optional<QString> m_boutique;
    std::optional<Droits> m_droits;
    bool m_tvaActive = false;
    bool m_premierChargement = false;
    QVBoxLayout* m_racine = nullptr;
    int m_versionChiffres = 0; // counts the loads published
    // The page, for the rights it was built with, and its parts (none until built).
    QPointer<QWidget> m_page;
    std::optional<Droits> m_droitsPage;
    struct PartiesPage {
        PucesPeriode* puces = nullptr;
        QLabel* periodeTexte = nullptr;
        QLabel* erreurTexte = nullptr;
        QWidget* zoneDiagnostic = nullptr;
        std::optional<int> diagnosticAffiche; // the loads' version it shows
        QWidget* zoneDetail = nullptr;
        QWidget* indicateur = nullptr;
        QWidget* detail = nullptr;
        QWidget* blocTva = nullptr;
        QWidget* suite = nullptr;         // the break-even and the objectives
        std::optional<int> suiteAffichee; // the figures' version it shows
        QWidget* zoneRapport = nullptr;
        std::optional<bool> rapportAffiche; // whether the report zone shows its making
        QHash<QString, QLabel*> valeurs;    // the key figures' value labels, by label
    };
    PartiesPage m_parties;
};
