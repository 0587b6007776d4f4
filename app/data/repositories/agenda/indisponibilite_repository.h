#pragma once

#include <optional>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "app/data/models/agenda/app_indisponibilite.h"
#include "platform/state/flux.h"

class BaseDocuments;
class Horloge;

// The only reader and writer of boutiques/{boutiqueId}/indisponibilites, directly through the kit (not
// the offline-aware writer). Every operation takes the shop id; the kit's errors reach the caller.
class IndisponibiliteRepository final
{
public:
    // horloge: the dates of a period without them (horlogeProvider's).
    IndisponibiliteRepository(BaseDocuments& documents, const Horloge& horloge);

    // One add of the seven fields, motif present as null when none (the caller trims it); the new id.
    QCoro::Task<QString> creerIndisponibilite(QString auteurUid,
                                              QString boutiqueId,
                                              Horodatage debut,
                                              Horodatage fin,
                                              QString employeUid,
                                              std::optional<QString> motif);
    // The whole collection at each snapshot; a document that cannot be read makes the stream fail.
    Flux<QList<AppIndisponibilite>> ecouterIndisponibilites(const QString& boutiqueId) const;
    QCoro::Task<> supprimerIndisponibilite(QString boutiqueId, QString id);
    // Whether one of the collaborator's periods overlaps the slot (half-open, to the microsecond), from
    // one query employe_id == employeUid with the kit's default source.
    QCoro::Task<bool>
    estIndisponible(QString boutiqueId, Horodatage debut, Horodatage fin, QString employeUid);

private:
    BaseDocuments& m_documents;
    const Horloge& m_horloge;
};
