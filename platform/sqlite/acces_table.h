#pragma once

// The statements that every table of a described schema offers: the rows whose column equals a value
// (as a watched list, or one row), an upsert of one insert/update set or of a batch of them, and a
// deletion by key. Every value is bound. The DescriptionTable must outlive the statements (keep it in
// a static).

#include <optional>
#include <vector>

#include <QCoroTask>
#include <QList>
#include <QString>

#include "platform/sqlite/connexion_sqlite.h"
#include "platform/sqlite/description_table.h"
#include "platform/sqlite/requete_sqlite.h"
#include "platform/sqlite/requete_surveillee.h"
#include "platform/sqlite/transaction_sqlite.h"
#include "platform/sqlite/travailleur_sqlite.h"
#include "platform/state/flux.h"

// SELECT "a", "b", ... FROM "table"
QString texteSelection(const QString& table, const QStringList& colonnes);
void lierValeur(RequeteSqlite& requete, int index, const ValeurSql& valeur);
// Insert; on a conflict of the key, the given columns take the new values and the others keep theirs.
// An insert that lacks required columns is refused with ErreurDonneesInvalides naming each of them,
// before any SQL runs.
void ecrireUpsert(ConnexionSqlite& connexion,
                  const QString& table,
                  const QString& cle,
                  const QStringList& requises,
                  const std::vector<ValeurColonne>& valeurs);

// The upserts of many rows of one table, as ecrireUpsert each: one prepared statement is bound again
// for every row that gives the same columns as the row before, and built again only when they differ.
class UpsertsEnSerie final
{
public:
    UpsertsEnSerie(ConnexionSqlite& connexion, QString table, QString cle, QStringList requises);
    void ecrire(const std::vector<ValeurColonne>& valeurs);

private:
    bool memesColonnes(const std::vector<ValeurColonne>& valeurs) const;

    ConnexionSqlite& m_connexion;
    QString m_table;
    QString m_cle;
    QStringList m_requises;
    QStringList m_colonnes;
    RequeteSqlite* m_requete = nullptr;
};

int supprimerParCle(ConnexionSqlite& connexion,
                    const QString& table,
                    const QString& cle,
                    const QString& valeur);
QCoro::Task<int> supprimerLigne(TravailleurSqlite& travailleur, QString table, QString cle, QString valeur);

template <typename D, typename C>
QList<D> lireLignes(ConnexionSqlite& connexion,
                    const DescriptionTable<D, C>& table,
                    const QString& colonne,
                    const QString& valeur)
{
    RequeteSqlite& r = connexion.requeteEnCache(texteSelection(table.nom, table.colonnes) +
                                                QStringLiteral(" WHERE \"%1\" = ?").arg(colonne));
    r.lier(1, valeur);
    QList<D> lignes;
    while (r.etape())
        lignes.append(table.lire(r, 0));
    return lignes;
}

template <typename D, typename C>
Flux<QList<D>> ecouterLignes(TravailleurSqlite& travailleur,
                             const DescriptionTable<D, C>& table,
                             QString colonne,
                             QString valeur)
{
    const DescriptionTable<D, C>* t = &table;
    return requeteSurveillee<QList<D>>(travailleur, {table.nom}, [t, colonne, valeur](ConnexionSqlite& c) {
        return lireLignes(c, *t, colonne, valeur);
    });
}

// The first row whose column equals the value, or none.
template <typename D, typename C>
Flux<std::optional<D>> ecouterLigne(TravailleurSqlite& travailleur,
                                    const DescriptionTable<D, C>& table,
                                    QString colonne,
                                    QString valeur)
{
    return ecouterLignes(travailleur, table, std::move(colonne), std::move(valeur))
        .map([](const QList<D>& lignes) {
            return lignes.isEmpty() ? std::nullopt : std::optional<D>(lignes.first());
        });
}

template <typename D, typename C>
QCoro::Task<>
upsertLigne(TravailleurSqlite& travailleur, const DescriptionTable<D, C>& table, const C& compagnon)
{
    const DescriptionTable<D, C>* t = &table;
    return travailleur.executer<void>([t, valeurs = table.valeurs(compagnon)](ConnexionSqlite& c) {
        ecrireUpsert(c, t->nom, t->cle, t->requises, valeurs);
    });
}

// Every row in one statement sent to the worker and one transaction there (nested in the one that is
// open, if any): all or none.
template <typename D, typename C>
QCoro::Task<>
upsertLignes(TravailleurSqlite& travailleur, const DescriptionTable<D, C>& table, std::vector<C> compagnons)
{
    const DescriptionTable<D, C>* t = &table;
    return travailleur.executer<void>([t, lignes = std::move(compagnons)](ConnexionSqlite& c) {
        if (lignes.empty())
            return;
        TransactionSqlite transaction(c);
        UpsertsEnSerie upserts(c, t->nom, t->cle, t->requises);
        for (const C& ligne : lignes)
            upserts.ecrire(t->valeurs(ligne));
        transaction.valider();
    });
}
