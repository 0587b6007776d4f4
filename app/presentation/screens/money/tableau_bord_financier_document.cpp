/*
 * Gathers one shop's figures for the chosen period and turns them into the bytes of a PDF report.
 * What the screen holds is copied into locals first; the finance calculations are then started
 * together and collected, and the objectives, billing details, shop name and currency are read one
 * after another. An exception from a step leaves the coroutine through its co_await, so the caller
 * gets either a whole report or an error. Storing, printing and sharing are left to the caller.
 */
#include "app/core/providers/finance_repository_provider.h"
#include "app/core/providers/objectif_repository_provider.h"
#include "app/core/repositories/caisse/session_caisse_repository.h"
#include "app/core/repositories/money/finance_repository.h"
#include "app/core/repositories/money/objectif_repository.h"
#include "app/core/services/documents/pdf_generation_service.h"
#include "app/data/models/caisse/app_infos_facturation.h"
#include "app/data/models/reference/app_devise.h"
#include "app/data/repositories/boutique/document_boutique.h"
#include "app/data/repositories/reference/devise_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/caisse/session_caisse_repository_provider.h"
#include "app/presentation/providers/reference/devise_repository_provider.h"
#include "app/presentation/screens/money/tableau_bord_financier_screen.h"
#include "app/presentation/widgets/champs/choix_periode.h"

namespace
{

QString titreRapport(PeriodePredefinie periode)
{
    switch (periode) {
    case PeriodePredefinie::jour:
        return QStringLiteral("Rapport journalier");
    case PeriodePredefinie::semaine:
        return QStringLiteral("Rapport hebdomadaire");
    case PeriodePredefinie::mois:
        return QStringLiteral("Rapport mensuel");
    case PeriodePredefinie::annee:
        return QStringLiteral("Rapport annuel");
    case PeriodePredefinie::personnalisee:
        return QStringLiteral("Rapport personnalisé");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so a compiler
    // can warn when a new period is added without a title.
    return QStringLiteral("Rapport");
}

// A year is grouped by month and a month by week; the rest falls to days, custom ranges included:
// 1/1 to 31/12 picked by hand still gives "jour".
QString groupementTendance(PeriodePredefinie periode)
{
    if (periode == PeriodePredefinie::annee)
        return QStringLiteral("mois");
    if (periode == PeriodePredefinie::mois)
        return QStringLiteral("semaine");
    return QStringLiteral("jour");
}

} // namespace

QCoro::Task<QByteArray> TableauBordFinancierScreen::_construireRapport(QString boutiqueId)
{
    Conteneur& c = conteneur();
    const std::shared_ptr<FinanceRepository> finance = c.lire(financeRepositoryProvider);
    const std::shared_ptr<SessionCaisseRepository> reglages = c.lire(sessionCaisseRepositoryProvider);
    const std::shared_ptr<DeviseRepository> devises = c.lire(deviseRepositoryProvider);
    const std::shared_ptr<ObjectifRepository> objectifsRepo = c.lire(objectifRepositoryProvider);
    BaseDocuments* documents = c.lire(firestoreProvider);
    // Both bounds are midnight at the start of their day: when fin() is 31/3/2025, fin is
    // 31/3/2025 00:00.
    const QDateTime debut(m_choix->debut(), QTime(0, 0));
    const QDateTime fin(m_choix->fin(), QTime(0, 0));
    const QString titre = titreRapport(m_choix->periode());
    const QString groupement = groupementTendance(m_choix->periode());
    // Taken from the last load that succeeded and not calculated again here; before there is one,
    // empty values go into the report.
    const AppKpisFinanciers kpis = m_kpis.value_or(FinanceRepository::kpisVides());
    const AppBreakingPoint seuil = m_seuil.value_or(AppBreakingPoint{});

    const std::shared_ptr<ContexteCalculFinance> contexte = finance->nouveauContexte(boutiqueId);
    // A QCoro task starts when it is called, not when it is awaited, so these five calculations
    // are under way together and the co_awaits below merely collect them. Four of them share one
    // context; the trend takes none.
    QCoro::Task<QList<AppPointEvolution>> tendance =
        finance->calculerEvolution(boutiqueId, debut, fin, groupement);
    QCoro::Task<AppTopArticles> tops = finance->calculerTopArticles(boutiqueId, debut, fin, contexte);
    QCoro::Task<QList<AppRepartitionCategorie>> categories =
        finance->calculerRepartitionCategories(boutiqueId, debut, fin, contexte);
    QCoro::Task<QList<AppAnalyseEmploye>> collaborateurs =
        finance->calculerAnalyseEmployes(boutiqueId, debut, fin, contexte);
    QCoro::Task<QList<AppRepartitionModePaiement>> modes =
        finance->calculerRepartitionModesPaiement(boutiqueId, debut, fin, contexte);
    const QList<AppPointEvolution> evolution = co_await std::move(tendance);
    const AppTopArticles topArticles = co_await std::move(tops);
    const QList<AppRepartitionCategorie> repartitionCategories = co_await std::move(categories);
    const QList<AppAnalyseEmploye> analyseEmployes = co_await std::move(collaborateurs);
    const QList<AppRepartitionModePaiement> repartitionModes = co_await std::move(modes);

    QCoro::Task<ObjectifsSuivis> suivi = suivreObjectifs(objectifsRepo, contexte, debut, fin);
    const ObjectifsSuivis objectifs = co_await std::move(suivi);
    QCoro::Task<AppInfosFacturation> lectureInfos = reglages->ecouterInfosFacturation(boutiqueId).premier();
    const AppInfosFacturation infos = co_await std::move(lectureInfos);
    QCoro::Task<QString> lectureNom = lireNomBoutique(documents, boutiqueId);
    const QString nomBoutique = co_await std::move(lectureNom);
    QCoro::Task<AppDevise> lectureDevise = devises->resoudreDeviseBoutique(boutiqueId);
    const AppDevise devise = co_await std::move(lectureDevise);

    // The arguments are positional, and topArticles is split into its two rankings, by margin and
    // by volume.
    QCoro::Task<QByteArray> production = PdfGenerationService::genererRapportFinancier(
        analyseEmployes, seuil, debut, fin, devise, evolution, infos, kpis, nomBoutique, objectifs, titre,
        repartitionCategories, repartitionModes, topArticles.parMarge, topArticles.parVolume);
    co_return co_await std::move(production);
}
