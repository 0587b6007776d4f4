#pragma once

#include <memory>

#include <QString>

#include "platform/postgres/reserve_lecteurs.h"

class BaseSql;
class DepotDocuments;

// One read connection of the store and the depot that reads through it.
struct LecteurMagasin {
    LecteurMagasin();
    ~LecteurMagasin();

    std::unique_ptr<BaseSql> base;
    std::unique_ptr<DepotDocuments> depot;
};

// The store's read connections beside its writer: SQLite's file opened again read-only (WAL lets
// readers and the writer work at once), or further PostgreSQL connections.
class LecteursMagasin final : public ReserveLecteurs<LecteurMagasin>
{
public:
    // modele: the store's own depot, whose composite indexes the readers plan with (they never
    // change once the store is open).
    LecteursMagasin(const QString& fichier, const QString& postgres, const DepotDocuments& modele);
    ~LecteursMagasin();
};
