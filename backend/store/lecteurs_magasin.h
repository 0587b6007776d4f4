#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include <QString>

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
// readers and the writer work at once), or further PostgreSQL connections. A thread takes one for a
// request and gives it back after, so there are never more than threads reading at once; they are
// made on demand and kept. Shared by the reading threads: the free ones are guarded by a mutex.
class LecteursMagasin final
{
public:
    // modele: the store's own depot, whose composite indexes the readers plan with (they never
    // change once the store is open).
    LecteursMagasin(QString fichier, QString postgres, const DepotDocuments& modele);
    ~LecteursMagasin();
    LecteursMagasin(const LecteursMagasin&) = delete;
    LecteursMagasin& operator=(const LecteursMagasin&) = delete;

    // Throws the engine's error when a new connection cannot be opened.
    std::unique_ptr<LecteurMagasin> prendre();
    void rendre(std::unique_ptr<LecteurMagasin> lecteur);

private:
    const QString m_fichier;
    const QString m_postgres;
    const DepotDocuments& m_modele;
    std::mutex m_verrou;
    std::vector<std::unique_ptr<LecteurMagasin>> m_libres; // guarded by m_verrou
};
