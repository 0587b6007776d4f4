#pragma once

#include <QString>

// The backend tests run on SQLite, or on PostgreSQL when TALVO_POSTGRES names a cluster (scripts/pg-temp
// run sets it): the conninfo of a new empty database of that cluster for the data folder dossier (the
// same database for the same folder, so that a server restarted on its folder finds its documents);
// empty without TALVO_POSTGRES.
QString basePostgresDeTest(const QString& dossier);
