#pragma once

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

#include "app/domain/entities/app_pays.h"
#include "platform/state/flux.h"

class BaseDocuments;
struct ResultatApplicationPays;
struct SaisiePays;
struct SimulationMigrationPays;

// The country referential pays/{code} and the country-code migration of shops and network actors.
// Backend failures reach the caller unchanged. The database must outlive it.
class PaysRepository final
{
public:
    explicit PaysRepository(BaseDocuments& documents);

    // The whole collection sorted by name, a new list at every change; a document whose fields have
    // the wrong types makes the stream fail.
    Flux<QList<AppPays>> ecouterPays() const;

    // In one transaction: false when pays/{code} exists (nothing written), else writes it and gives
    // true. The values are written as given.
    QCoro::Task<bool> creerPays(QString auteurId, SaisiePays saisie);
    // Updates the editable fields of the existing pays/{code}; no currency deletes it.
    QCoro::Task<> modifierPays(QString auteurId, SaisiePays saisie);
    // The ids of every currency, active or not, read once.
    QCoro::Task<QSet<QString>> lireCodesDevises();
    // Writes the missing starting countries in one transaction, never touching those that exist;
    // gives the number written.
    QCoro::Task<int> initialiserPaysDepart(QString auteurId);

    // The dry run of the migration (simulerMigrationPays).
    QCoro::Task<SimulationMigrationPays> simulerMigration();
    // The migration (appliquerMigrationPays) with the counts to write that the dry run reported.
    QCoro::Task<ResultatApplicationPays> appliquerMigration(qint64 attenduBoutiques, qint64 attenduReseau);

private:
    BaseDocuments& m_documents;
};
