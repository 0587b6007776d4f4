#pragma once

#include <optional>

#include <QList>
#include <QString>

#include "platform/values/valeur.h"

class BaseSql;

// One committed write that a trigger must react to: the document before and after (none when absent).
struct TravailDeclencheur {
    qint64 numero = 0; // commit order
    QString projet;
    QString chemin;
    std::optional<Carte> avant;
    std::optional<Carte> apres;
};

// The triggers' outbox: a row is written inside the commit that causes it and removed inside the
// commit that applies its effects, so a stop between the two neither loses nor repeats the work.
// Internal to the store.
class FileDeclencheurs final
{
public:
    explicit FileDeclencheurs(BaseSql& connexion);

    // Inside the commit's SQLite transaction.
    void enregistrer(const QString& projet,
                     const QString& chemin,
                     const std::optional<Carte>& avant,
                     const std::optional<Carte>& apres);
    // False when the work is no longer there (another server sharing the database took it).
    bool retirer(qint64 numero);
    // The oldest pending work, none when the outbox is empty.
    std::optional<TravailDeclencheur> premier();
    void viderProjet(const QString& projet);

private:
    BaseSql& m_connexion;
};
