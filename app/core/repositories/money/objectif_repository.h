#pragma once

#include <memory>
#include <optional>

#include <QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>

#include "app/data/models/money/app_objectif.h"
#include "platform/state/flux.h"

class BaseDocuments;
class ContexteCalculFinance;
class FinanceRepository;
class Horloge;

// The shop's objectives, boutiques/{boutiqueId}/objectifs, and their follow-up.
class ObjectifRepository final
{
public:
    ObjectifRepository(BaseDocuments& documents,
                       std::shared_ptr<FinanceRepository> finance,
                       const Horloge& horloge);

    // One list per snapshot of the whole collection, the most recent start first.
    Flux<QList<AppObjectif>> ecouterObjectifs(const QString& boutiqueId) const;
    // The whole collection once, as the run's context reads it, in the same order.
    QCoro::Task<QList<AppObjectif>> objectifs(std::shared_ptr<ContexteCalculFinance> contexte) const;

    // Added directly (not through the offline-aware writer): an absent target stored as null, statut
    // "en_cours"; the client's failure reaches the caller.
    QCoro::Task<> creerObjectif(QString auteurUid,
                                QString boutiqueId,
                                QDateTime dateDebut,
                                QDateTime dateFin,
                                std::optional<Nombre> objectifCa,
                                std::optional<Nombre> objectifMarge,
                                QString periodeType) const;

    // The key figures of the objective's period through the caller's context, then the turnover and
    // the margin (turnover less cost of goods) progressions of the targets it sets.
    QCoro::Task<AppSuiviObjectif> calculerSuivi(std::shared_ptr<ContexteCalculFinance> contexte,
                                                AppObjectif objectif) const;

    // The progress toward `objectif` of `realise` over debut..fin at `maintenant`: the pace of the whole
    // days elapsed (the current one included) carried over the period's days; no projection before the
    // period's eve. "atteint" only when the projection equals the target exactly.
    static AppProgressionObjectif calculerProgression(const QDateTime& debut,
                                                      const QDateTime& fin,
                                                      Nombre objectif,
                                                      Nombre realise,
                                                      const QDateTime& maintenant);

private:
    BaseDocuments& m_documents;
    std::shared_ptr<FinanceRepository> m_finance;
    const Horloge& m_horloge;
};
