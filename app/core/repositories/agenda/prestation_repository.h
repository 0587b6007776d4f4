#pragma once

#include <optional>

#include <QCoroTask>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>

#include "app/data/models/agenda/app_prestation.h"
#include "platform/state/flux.h"
#include "platform/values/valeur.h"

class BaseDocuments;

// The jobs finished in a period with their sales.
struct LecturePrestationsTerminees {
    QList<AppPrestation> prestations; // latest closing first
    QHash<QString, Carte> ventes;     // sale id → the sale document's fields; a missing sale is absent
    bool limiteAtteinte = false;      // the query of jobs returned its 500 documents
};

// The shop's service jobs, boutiques/{boutiqueId}/prestations: created by a direct add, closed by the
// server function cloturerPrestation (whose refusal reaches the caller as ErreurFonctionServeur). Every
// operation takes the shop id.
class PrestationRepository final
{
public:
    static constexpr int limitePrestationsTerminees = 500;
    static constexpr int tailleLotVentes = 30;

    explicit PrestationRepository(BaseDocuments& documents);

    // A new job "en_cours" for the line at ligneVenteId of the sale: its id.
    QCoro::Task<QString>
    creerPrestation(QString auteurId, QString boutiqueId, qint64 ligneVenteId, QString venteId) const;
    QCoro::Task<> cloturerPrestation(QString boutiqueId, QString prestationId) const;
    // Every job of the shop, live.
    Flux<QList<AppPrestation>> ecouterPrestations(const QString& boutiqueId) const;
    // The job, none while the document does not exist.
    Flux<std::optional<AppPrestation>> ecouterPrestationUnique(const QString& boutiqueId,
                                                               const QString& prestationId) const;
    // The "terminee" jobs closed from the first day at 00:00:00.000 to the last at 23:59:59.999 (local
    // time), latest first, at most 500 read; their sales read by batches of 30 ids sent together.
    QCoro::Task<LecturePrestationsTerminees>
    lirePrestationsTerminees(QString boutiqueId, QDate premierJour, QDate dernierJour) const;

private:
    BaseDocuments& m_documents;
};
