#include "platform/sqlite/acces_table.h"

#include <QStringBuilder>

#include "platform/sqlite/erreur_donnees_invalides.h"

namespace {

QString ident(const QString& nom)
{
    return QLatin1Char('"') + nom + QLatin1Char('"');
}

}  // namespace

QString texteSelection(const QString& table, const QStringList& colonnes)
{
    QStringList noms;
    for (const QString& c : colonnes)
        noms << ident(c);
    return QStringLiteral("SELECT ") + noms.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + ident(table);
}

void lierValeur(RequeteSqlite& requete, int index, const ValeurSql& valeur)
{
    // A text value is text even when empty: NULL comes only from the null alternative.
    if (const auto* texte = std::get_if<QString>(&valeur))
        requete.lierTexteUtf8(index, texte->toUtf8());
    else
        std::visit([&](const auto& v) { requete.lier(index, v); }, valeur);
}

void ecrireUpsert(ConnexionSqlite& connexion,
    const QString& table,
    const QString& cle,
    const QStringList& requises,
    const std::vector<ValeurColonne>& valeurs)
{
    QStringList manquantes = requises;
    for (const ValeurColonne& v : valeurs)
        manquantes.removeAll(v.colonne);
    if (!manquantes.isEmpty()) {
        throw ErreurDonneesInvalides(QStringLiteral("Données invalides pour %1 : colonne(s) obligatoire(s) manquante(s) : %2.")
                .arg(table, manquantes.join(QStringLiteral(", "))));
    }
    QStringList colonnes;
    QStringList parametres;
    QStringList miseAJour;
    for (const ValeurColonne& v : valeurs) {
        colonnes << ident(v.colonne);
        parametres << QStringLiteral("?");
        if (v.colonne != cle)
            miseAJour << ident(v.colonne) + QStringLiteral(" = excluded.") + ident(v.colonne);
    }
    const QString conflit = miseAJour.isEmpty() ? QStringLiteral(" DO NOTHING")
                                                : QStringLiteral(" DO UPDATE SET ") + miseAJour.join(QStringLiteral(", "));
    RequeteSqlite& r = connexion.requeteEnCache(QStringLiteral("INSERT INTO ") + ident(table) + QStringLiteral(" (")
        + colonnes.join(QStringLiteral(", ")) + QStringLiteral(") VALUES (") + parametres.join(QStringLiteral(", "))
        + QStringLiteral(") ON CONFLICT(") + ident(cle) + QLatin1Char(')') + conflit);
    int i = 0;
    for (const ValeurColonne& v : valeurs)
        lierValeur(r, ++i, v.valeur);
    r.executer();
}

int supprimerParCle(ConnexionSqlite& connexion, const QString& table, const QString& cle, const QString& valeur)
{
    RequeteSqlite& r = connexion.requeteEnCache(
        QStringLiteral("DELETE FROM ") + ident(table) + QStringLiteral(" WHERE ") + ident(cle) + QStringLiteral(" = ?"));
    r.lier(1, valeur);
    return r.executer();
}

QCoro::Task<int> supprimerLigne(TravailleurSqlite& travailleur, QString table, QString cle, QString valeur)
{
    return travailleur.executer<int>([table, cle, valeur](ConnexionSqlite& c) {
        return supprimerParCle(c, table, cle, valeur);
    });
}
