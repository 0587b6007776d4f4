#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include <QString>

class BaseSql;

// Read connections to one database (ouvrirLectureSql) beside its writer, made on demand and kept: a
// thread takes one for a read and gives it back after, so there are never more than threads reading
// at once. Shared by the reading threads: the free ones are guarded by a mutex.
class LecteursSql final
{
public:
    LecteursSql(QString fichierSqlite, QString conninfo);
    ~LecteursSql();
    LecteursSql(const LecteursSql&) = delete;
    LecteursSql& operator=(const LecteursSql&) = delete;

    // Throws the engine's error when a new connection cannot be opened.
    std::unique_ptr<BaseSql> prendre();
    // A connection whose read failed is not given back: it is dropped.
    void rendre(std::unique_ptr<BaseSql> base);

private:
    const QString m_fichier;
    const QString m_conninfo;
    std::mutex m_verrou;
    std::vector<std::unique_ptr<BaseSql>> m_libres; // guarded by m_verrou
};
