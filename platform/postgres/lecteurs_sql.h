#pragma once

#include <QString>

#include "platform/postgres/reserve_lecteurs.h"

class BaseSql;

// Read connections to one database (ouvrirLectureSql) beside its writer.
class LecteursSql final : public ReserveLecteurs<BaseSql>
{
public:
    LecteursSql(const QString& fichierSqlite, const QString& conninfo);
    ~LecteursSql();
};
