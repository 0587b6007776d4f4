#pragma once

#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <variant>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include "backend/store/document_stocke.h"
#include "backend/store/document_texte.h"
#include "backend/store/index_composite.h"

class BaseSql;
class RequeteSql;

// The document rows in SQLite: one row per document, its integer key (id), its fields in the typed
// REST JSON encoding, its times in microseconds, and index columns for its parent path and collection
// id so that a query reads one collection (or one collection group) only.
// Beside them, the query index (table index_champs), written in the same transaction as the document:
// one row per field path of the document (maps' fields too) holding the field's cleIndex, plus one row
// with an empty field path for the document itself; every row carries the document's id (doc), its
// cleNom, its parent and collection. Indexes on (projet, collection, parent, champ, cle, nom) and (projet,
// collection, champ, cle, nom) give a collection's or a collection group's documents in the order of
// one field, then of their names.
// Declared composite indexes (table index_composites) hold, for each document of their collection id
// that has all their fields, one row with those fields' keys in columns c0, c1, …, its id, its parent and its
// cleNom; each declaration has its own SQLite index over them in the declared directions. The
// declarations given at open are compared with those the file holds: a new one is filled from the
// documents, one no longer declared is dropped; none given keeps those of the file. Internal to the store.
class DepotDocuments final
{
public:
    // A document row as read by a query, its path and its fields still in their UTF-8 and JSON texts,
    // which are the engine's buffers: valid during the visit only.
    struct Ligne {
        QByteArrayView chemin;
        QByteArrayView champsJson;
        Horodatage creation;
        Horodatage modification;
    };
    using ParametreSql = std::variant<QString, QByteArray, qint64>;
    // A declared composite index as the file holds it.
    struct Composite {
        qint64 id = 0;
        IndexComposite index;

        QString nomSql() const; // the SQLite index over its rows
    };
    static constexpr qsizetype champsCompositeMax = 8;

    // composites: the declared composite indexes, none to keep those of the file. Throws
    // ErreurBackend when a declaration is invalid (no field, too many, a field twice).
    explicit DepotDocuments(BaseSql& connexion,
                            const std::optional<QList<IndexComposite>>& composites = std::nullopt);
    // Reads through a further connection of a store already open: the schema is left as it is and the
    // composite indexes are those the store's own depot holds.
    DepotDocuments(BaseSql& lecture, QList<Composite> composites);
    ~DepotDocuments();
    DepotDocuments(const DepotDocuments&) = delete;
    DepotDocuments& operator=(const DepotDocuments&) = delete;

    std::optional<DocumentStocke> lire(const QString& projet, const QString& chemin);
    // The document as an answer passes it on (see DocumentTexte), given to visiteur; false when it
    // does not exist. Throws as lire when it cannot be read.
    bool lireTexte(const QString& projet,
                   const QString& chemin,
                   const std::function<void(const DocumentTexte&)>& visiteur);
    // Microseconds of the last write of the document, none when it does not exist.
    std::optional<qint64> versionDe(const QString& projet, const QString& chemin);
    void ecrire(const QString& projet, const DocumentStocke& doc);
    void supprimer(const QString& projet, const QString& chemin);
    void viderProjet(const QString& projet);
    // The projects that hold at least one document.
    QStringList projets();

    // The documents of one collection (parent, collectionId), or of every collection named
    // collectionId at any depth under parent when descendants is true, in no particular order.
    void parcourir(const QString& projet,
                   const QString& parent,
                   const QString& collectionId,
                   bool descendants,
                   const std::function<void(Ligne&&)>& visiteur);
    // Runs a query whose columns are chemin, champs, creation_us, modification_us (in that order),
    // until the visitor returns false. The visitor must not use the depot.
    void parcourirSql(const QString& sql,
                      const QList<ParametreSql>& parametres,
                      const std::function<bool(Ligne&&)>& visiteur);
    // The first column of the first row of a query (a count).
    qint64 entierSql(const QString& sql, const QList<ParametreSql>& parametres);

    // Every document below a document, in its subcollections at any depth, ordered by path.
    QList<DocumentStocke> descendants(const QString& projet, const QString& cheminDocument);

    qint64 derniereModificationUs();

    const QList<Composite>& composites() const { return m_composites; }

    static QByteArray encoderChamps(const Carte& champs);
    static Carte decoderChamps(QByteArrayView json);
    // The field path as the query index names it; "" names the document itself.
    static QString champIndex(const QStringList& segments);

private:
    void creerIndex();
    // doc: the document's integer key.
    void indexer(qint64 doc, const QString& projet, const QString& chemin, const Carte* champs);
    void migrerVersCleEntiere(int version);
    void remplirIndex(qint64 total);
    void declarerComposites(const std::optional<QList<IndexComposite>>& declares);
    void creerIndexSql(const Composite& composite);
    void remplirComposite(const Composite& composite);
    // The composite rows of a document (champs none: removed only); seul: that index's row only, on
    // a document that has none yet.
    void indexerComposites(qint64 doc,
                           const QString& projet,
                           const QString& chemin,
                           const Carte* champs,
                           const Composite* seul = nullptr);
    RequeteSql& requetePlan(const QString& sql);

    BaseSql& m_connexion;
    QList<Composite> m_composites;
    // The prepared statements of query plans, the last used first. Plans take as many shapes as the
    // queries do, so only the most recent are kept.
    std::list<std::pair<QString, std::unique_ptr<RequeteSql>>> m_plans;
};
