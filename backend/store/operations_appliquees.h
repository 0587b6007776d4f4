#pragma once

#include <optional>

#include <QByteArray>
#include <QString>

class BaseSql;

// Operations identified by their client (X-Talvo-Id-Operation) that the store has applied, with the
// answer given then, per project and caller (another caller's id is another operation). A row is
// written inside the commit that applies the operation, so an operation is recorded if and only if
// its effect is there. Internal to the store.
class OperationsAppliquees final
{
public:
    explicit OperationsAppliquees(BaseSql& connexion);

    std::optional<QByteArray> reponse(const QString& projet, const QString& appelant, const QString& id);
    // Inside the commit's SQLite transaction; an id already recorded makes it fail.
    void enregistrer(const QString& projet,
                     const QString& appelant,
                     const QString& id,
                     const QByteArray& reponse,
                     qint64 dateUs);
    void viderProjet(const QString& projet);

private:
    BaseSql& m_connexion;
};
