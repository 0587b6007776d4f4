/*
 * Creates one PostgreSQL database per data folder and remembers its conninfo for the life of the
 * process, or returns an empty string when no cluster is configured.
 */
#include "base_postgres_test.h"

#include <QCoreApplication>
#include <QHash>

#include "platform/postgres/base_postgres.h"

QString basePostgresDeTest(const QString& dossier)
{
    static QHash<QString, QString> bases;
    const QString grappe = qEnvironmentVariable("TALVO_POSTGRES");
    if (grappe.isEmpty())
        return {};
    if (const auto it = bases.constFind(dossier); it != bases.cend())
        return *it;
    // The process id separates programs sharing a cluster, the counter the databases of one
    // program: test_4242_1, then test_4242_2.
    const QString nom =
        QStringLiteral("test_%1_%2").arg(QCoreApplication::applicationPid()).arg(bases.size() + 1);
    BasePostgres(grappe).executerScript(QStringLiteral("CREATE DATABASE %1").arg(nom));
    const QString conninfo = grappe + QStringLiteral(" dbname=") + nom;
    bases.insert(dossier, conninfo);
    return conninfo;
}
