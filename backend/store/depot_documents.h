#pragma once

#include "backend/store/document_stocke.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class ConnexionSqlite;

// The document rows in SQLite: one row per document, its fields in the typed REST JSON encoding, its
// times in microseconds, and index columns for its parent path and collection id so that a query
// reads one collection (or one collection group) only. Internal to the store.
class DepotDocuments final {
public:
    // A condition that SQL can test before a row is decoded (a superset of the query's own test,
    // which still runs): a field equal to a text, a boolean or a number.
    struct Prefiltre {
        QString cheminJson;  // "$.\"a\".mapValue.fields.\"b\""
        enum class Genre {
            Texte,
            Booleen,
            Nombre,
        } genre = Genre::Texte;
        QString texte;
        bool booleen = false;
        double nombre = 0;
        std::optional<qint64> entier;  // the number when it is a whole number
    };

    // A row as read by parcourir: the fields still in their JSON text, and the typed JSON of the
    // requested fields (a null QByteArray when the document lacks it).
    struct Ligne {
        QString chemin;
        QByteArray champsJson;
        Horodatage creation;
        Horodatage modification;
        QList<QByteArray> extraits;
    };

    explicit DepotDocuments(ConnexionSqlite& connexion);

    std::optional<DocumentStocke> lire(const QString& projet, const QString& chemin);
    // Microseconds of the last write of the document, none when it does not exist.
    std::optional<qint64> versionDe(const QString& projet, const QString& chemin);
    void ecrire(const QString& projet, const DocumentStocke& doc);
    void supprimer(const QString& projet, const QString& chemin);
    void viderProjet(const QString& projet);

    // The documents of one collection (parent, collectionId), or of every collection named
    // collectionId at any depth under parent when descendants is true. cheminsExtraits are JSON paths
    // (as in Prefiltre) of fields that SQL extracts, so that a row need not be decoded to be tested.
    void parcourir(const QString& projet,
        const QString& parent,
        const QString& collectionId,
        bool descendants,
        const QList<Prefiltre>& prefiltres,
        const QStringList& cheminsExtraits,
        const std::function<void(Ligne&&)>& visiteur);

    // Every document below a document, in its subcollections at any depth, ordered by path.
    QList<DocumentStocke> descendants(const QString& projet, const QString& cheminDocument);

    qint64 derniereModificationUs();

    static QByteArray encoderChamps(const Carte& champs);
    static Carte decoderChamps(const QByteArray& json);
    // "$.\"a\".mapValue.fields.\"b\"" for a.b; empty when a segment holds a quote or a backslash.
    static QString cheminJson(const QStringList& segments);

private:
    ConnexionSqlite& m_connexion;
};
