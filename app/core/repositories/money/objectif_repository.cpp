/*
 * Lists a shop's objectives, adds new ones and measures how far the period's results carry them.
 * The live list and the single read through a context both build each objective with the clock's
 * time and pass through trierObjectifs, so they come out in the same order. The follow-up asks the
 * finance repository for the key figures over the objective's own dates, then hands each target to
 * calculerProgression, which depends on its arguments alone.
 */
#include "app/core/repositories/money/objectif_repository.h"

#include <algorithm>

#include "app/core/repositories/money/finance_repository.h"
#include "app/core/services/contexte_calcul_finance.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/models/money/app_kpis_financiers.h"
#include "app/data/repositories/ecoute_collection.h"
#include "platform/cloud/base_documents.h"
#include "platform/system/horloge.h"
#include "platform/values/horodatage.h"
#include "platform/values/montant_mineur.h"
#include "platform/values/valeur.h"

namespace
{

// Whole days of 24 hours, truncated toward zero.
qint64 joursEntiers(const QDateTime& de, const QDateTime& a)
{
    return de.msecsTo(a) / (24LL * 3600 * 1000);
}

// The most recent start first.
QList<AppObjectif> trierObjectifs(QList<AppObjectif> objectifs)
{
    // The sort is not stable, so objectives with the same start may come in either order.
    std::sort(objectifs.begin(), objectifs.end(),
              [](const AppObjectif& a, const AppObjectif& b) { return a.dateDebut > b.dateDebut; });
    return objectifs;
}

// A target of 0 is stored as a number and stays distinct from an absent one.
Valeur cibleStockee(const std::optional<Nombre>& cible)
{
    return cible ? cible->versValeur() : Valeur();
}

} // namespace

ObjectifRepository::ObjectifRepository(BaseDocuments& documents,
                                       std::shared_ptr<FinanceRepository> finance,
                                       const Horloge& horloge)
    : m_documents(documents)
    , m_finance(std::move(finance))
    , m_horloge(horloge)
{
}

Flux<QList<AppObjectif>> ObjectifRepository::ecouterObjectifs(const QString& boutiqueId) const
{
    return ecouterCollection<AppObjectif>(
               m_documents, QStringLiteral("boutiques/%1/objectifs").arg(boutiqueId),
               [horloge = &m_horloge](const QString& id, const Carte& donnees) {
                   // Captures the clock and not the repository, so the stream depends only on the
                   // clock staying alive. The time is read again for each conversion.
                   return AppObjectif::depuisFirestore(id, donnees, horloge->maintenantDateTime());
               })
        .map(trierObjectifs);
}

QCoro::Task<QList<AppObjectif>>
ObjectifRepository::objectifs(std::shared_ptr<ContexteCalculFinance> contexte) const
{
    // The context is required here: unlike the finance breakdowns, there is no query to fall back
    // on.
    QCoro::Task<RequetePartagee> lecture = contexte->objectifs();
    const RequetePartagee instantane = co_await std::move(lecture);
    // Read once, after the wait, so that the whole list is judged at the same instant.
    const QDateTime maintenant = m_horloge.maintenantDateTime();
    QList<AppObjectif> objectifs;
    for (const InstantaneDocument& document : instantane->documents)
        objectifs.append(AppObjectif::depuisFirestore(document.id(), document.donnees(), maintenant));
    co_return trierObjectifs(std::move(objectifs));
}

QCoro::Task<> ObjectifRepository::creerObjectif(QString auteurUid,
                                                QString boutiqueId,
                                                QDateTime dateDebut,
                                                QDateTime dateFin,
                                                std::optional<Nombre> objectifCa,
                                                std::optional<Nombre> objectifMarge,
                                                QString periodeType) const
{
    // The last field is a marker that the server replaces with its own time, so it does not depend
    // on the device's clock.
    Carte champs{{QStringLiteral("periode_type"), periodeType},
                 {QStringLiteral("date_debut"), Horodatage::depuisQDateTime(dateDebut)},
                 {QStringLiteral("date_fin"), Horodatage::depuisQDateTime(dateFin)},
                 {QStringLiteral("objectif_ca_enc"), cibleStockee(objectifCa)},
                 {QStringLiteral("objectif_marge_enc"), cibleStockee(objectifMarge)},
                 {QStringLiteral("statut"), QStringLiteral("en_cours")},
                 {QStringLiteral("appareil_id"), AppareilIdService::identifiantOuInconnu()},
                 {QStringLiteral("auteur_id"), auteurUid},
                 {QStringLiteral("modif_timestamp"), Valeur(Sentinelle::heureServeur())}};
    QCoro::Task<RefDocument> ajout = m_documents.ajouter(
        m_documents.collection(QStringLiteral("boutiques/%1/objectifs").arg(boutiqueId)), std::move(champs));
    co_await std::move(ajout);
}

QCoro::Task<AppSuiviObjectif>
ObjectifRepository::calculerSuivi(std::shared_ptr<ContexteCalculFinance> contexte, AppObjectif objectif) const
{
    // The context is moved because this is its last use; the objective is not, since its dates and
    // targets are needed after the wait.
    QCoro::Task<AppKpisFinanciers> calcul =
        m_finance->calculerKpis(std::move(contexte), objectif.dateDebut, objectif.dateFin);
    const AppKpisFinanciers kpis = co_await std::move(calcul);
    const QDateTime maintenant = m_horloge.maintenantDateTime();
    AppSuiviObjectif suivi;
    // A target that is not set leaves its progression unset, which differs from a target of 0.
    if (objectif.objectifCaEnc)
        suivi.ca = calculerProgression(objectif.dateDebut, objectif.dateFin, *objectif.objectifCaEnc,
                                       kpis.caEnc, maintenant);
    if (objectif.objectifMargeEnc)
        suivi.marge = calculerProgression(objectif.dateDebut, objectif.dateFin, *objectif.objectifMargeEnc,
                                          kpis.caEnc - kpis.cogsEnc, maintenant);
    co_return suivi;
}

AppProgressionObjectif ObjectifRepository::calculerProgression(const QDateTime& debut,
                                                               const QDateTime& fin,
                                                               Nombre objectif,
                                                               Nombre realise,
                                                               const QDateTime& maintenant)
{
    // Capped at the end of the period: once it is over, elapsed and total days are equal and the
    // projection is simply what was achieved.
    const QDateTime reference = maintenant < fin ? maintenant : fin;
    const qint64 ecoules = joursEntiers(debut, reference);
    const qint64 total = joursEntiers(debut, fin);
    AppProgressionObjectif p;
    p.objectif = objectif;
    p.realise = realise;
    // From 1 June 00:00 to 30 June 23:59 there are 29 whole days, so 30 with the added one; on 10
    // June at noon, 10 have counted. With 500 achieved the projection is 500 / 10 × 30 = 1500. A
    // start a full day or more ahead gives 0 and avoids dividing by zero.
    p.prevision = ecoules + 1 <= 0 ? Nombre(0) : Nombre(realise / Nombre(ecoules + 1) * double(total + 1));
    // A target of zero or less cannot be divided by: it counts as 100 as soon as anything positive
    // is achieved.
    if (objectif > Nombre(0))
        p.pourcentage = realise / objectif * 100;
    else
        p.pourcentage = realise > Nombre(0) ? 100 : 0;
    // The verdict compares the projection exactly, realise × (total + 1) against objectif × (ecoules + 1),
    // both to the millionth: a projection of exactly the target is reached, never above it by a residue.
    const __int128 projete =
        ecoules + 1 <= 0 ? 0 : __int128(MontantMineur(realise, decimalesQuantite).unites()) * (total + 1);
    // Multiplying both sides avoids the rounding of a division: 500 × 30 equals 1500 × 10, so the
    // target is "atteint". The 128-bit type leaves room for millionths times days. Before the
    // period the factor is 1 and the projection 0, so a positive target reads "manque".
    const __int128 vise =
        __int128(MontantMineur(objectif, decimalesQuantite).unites()) * (ecoules + 1 <= 0 ? 1 : ecoules + 1);
    if (projete > vise)
        p.statut = QStringLiteral("depasse");
    else if (projete == vise)
        p.statut = QStringLiteral("atteint");
    else
        p.statut = QStringLiteral("manque");
    return p;
}
