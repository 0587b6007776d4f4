/*
 * Stores documents as SQLite rows and keeps two derived tables beside them, one row per field path
 * and one row per declared composite index, both tied to a document by its integer id. Opening the
 * depot brings the schema up to date first and then reconciles the composite declarations, because
 * filling a new composite reads the finished documents table. Writes go through ecrire and
 * supprimer, which change the document row, take its id from RETURNING and pass it on to refresh
 * or remove the index rows. Reads either decode a document or hand its raw JSON text to a visitor
 * while the statement still stands on the row. The statements of query plans live in a small
 * cache, most recently used first, so a reference to one must not be kept across other queries.
 */
#include "backend/store/depot_documents.h"

#include <algorithm>
#include <memory>

#include <QLoggingCategory>

#include "backend/store/chemin_document.h"
#include "backend/store/cle_index.h"
#include "backend/store/erreur_backend.h"
#include "platform/postgres/base_sql.h"
#include "platform/values/chemin_champ.h"
#include "platform/values/texte_json_rest.h"

Q_LOGGING_CATEGORY(lcDepot, "talvo.backend.magasin")

namespace
{

// 1: documents; 2: the query index; 3: an integer key per document, which the index rows carry.
constexpr int versionSchema = 3;
// Upper bound on the length of m_plans: requetePlan drops the least recently used statement once a
// 33rd is added.
constexpr size_t plansEnCache = 32;

// The root's parent path is the empty text, never SQL NULL.
QString nonNul(const QString& s)
{
    // The parent columns are NOT NULL, and in SQL a comparison with NULL matches no row, so a
    // parent goes through here both when it is written and when parcourir searches for it.
    return s.isNull() ? QString(QLatin1String("")) : s;
}

// The table name is a parameter so that the migration can build the new table beside the old one
// and rename it afterwards. The id is SQLite's rowid, and UNIQUE (projet, chemin) is the conflict
// target that the upsert in ecrire names.
QString schemaDocuments(const QString& table)
{
    return QStringLiteral("CREATE TABLE %1 ("
                          "  id INTEGER PRIMARY KEY,"
                          "  projet TEXT NOT NULL,"
                          "  chemin TEXT NOT NULL,"
                          "  parent TEXT NOT NULL,"
                          "  collection TEXT NOT NULL,"
                          "  champs TEXT NOT NULL,"
                          "  creation_us INTEGER NOT NULL,"
                          "  modification_us INTEGER NOT NULL,"
                          "  UNIQUE (projet, chemin));")
        .arg(table);
}

// The column order differs because the searches do: the first index can narrow by parent without
// knowing a collection, as descendants needs, while the second fixes the collection and then takes
// a range of parents, as a collection group below a document needs.
const QString indexDocuments = QStringLiteral(
    "CREATE INDEX IF NOT EXISTS documents_par_collection ON documents (projet, parent, collection);"
    "CREATE INDEX IF NOT EXISTS documents_par_groupe ON documents (projet, collection, parent);");

// The primary key of a WITHOUT ROWID table is its storage order, so the rows of one document lie
// together and deleting them by doc alone reads one short range. It also allows a field path only
// once per document.
QString schemaIndexChamps(const QString& table)
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 ("
                          "  doc INTEGER NOT NULL,"
                          "  champ TEXT NOT NULL,"
                          "  projet TEXT NOT NULL,"
                          "  collection TEXT NOT NULL,"
                          "  parent TEXT NOT NULL,"
                          "  cle BLOB NOT NULL,"
                          "  nom BLOB NOT NULL,"
                          "  PRIMARY KEY (doc, champ)) WITHOUT ROWID;")
        .arg(table);
}

const QString indexIndexChamps = QStringLiteral(
    "CREATE INDEX IF NOT EXISTS index_champs_collection ON "
    "index_champs (projet, collection, parent, champ, cle, nom);"
    "CREATE INDEX IF NOT EXISTS index_champs_groupe ON index_champs (projet, collection, champ, cle, nom);");

// Gives " c0, c1, … c7," with a space before each name and a comma after each, the last one
// included. Callers rely on that exact shape: they rewrite it by text replacement and put another
// column straight after it.
QString colonnesComposite()
{
    QString colonnes;
    for (qsizetype i = 0; i < DepotDocuments::champsCompositeMax; ++i)
        colonnes += QStringLiteral(" c%1,").arg(i);
    return colonnes;
}

// The key columns may be NULL: a composite of two fields fills c0 and c1 and leaves c2 to c7 NULL.
QString schemaIndexComposites(const QString& table)
{
    // Replacing each comma by " BLOB," turns the list of names into column declarations: " c0,
    // c1," becomes " c0 BLOB, c1 BLOB,".
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 ("
                          "  doc INTEGER NOT NULL,"
                          "  composite INTEGER NOT NULL,"
                          "  projet TEXT NOT NULL,"
                          "  parent TEXT NOT NULL,%2"
                          "  nom BLOB NOT NULL,"
                          "  PRIMARY KEY (doc, composite)) WITHOUT ROWID;")
        .arg(table, colonnesComposite().replace(QLatin1Char(','), QStringLiteral(" BLOB,")));
}

// Expects chemin, champs, creation_us and modification_us in four consecutive columns starting at
// premiere. The result holds decoded fields, so callers can reset the statement afterwards.
DocumentStocke lireLigne(RequeteSql& r, int premiere)
{
    DocumentStocke d;
    d.chemin = r.texte(premiere);
    d.champs = DepotDocuments::decoderChamps(r.vueTexteUtf8(premiere + 1));
    d.creation = Horodatage::depuisMicrosecondes(r.entier(premiere + 2));
    d.modification = Horodatage::depuisMicrosecondes(r.entier(premiere + 3));
    return d;
}

} // namespace

// Version 0 creates everything, 1 and 2 are migrated, 3 is taken as it is, and a higher one is
// refused before anything is written. The composites come last in each case, since they read the
// documents table and restore the indexes that a migration drops. The connection is held by
// reference and must outlive the depot.
DepotDocuments::DepotDocuments(BaseSql& connexion, const std::optional<QList<IndexComposite>>& composites)
    : m_connexion(connexion)
{
    const int version = m_connexion.versionSchema(QStringLiteral("documents"));
    if (version > versionSchema)
        throw ErreurBackend(
            CodeStatut::Interne,
            QStringLiteral("Base de documents d'une version plus récente (%1).").arg(version));
    if (version < 1) {
        // The tables and the version number are committed together, so a file does not carry the
        // number without the tables it promises.
        TransactionSql tx(m_connexion);
        m_connexion.executerScript(schemaDocuments(QStringLiteral("documents")) + indexDocuments);
        creerIndex();
        m_connexion.definirVersionSchema(QStringLiteral("documents"), versionSchema);
        tx.valider();
    } else if (version < versionSchema) {
        migrerVersCleEntiere(version);
    }
    declarerComposites(composites);
}

// Runs no SQL: the composites come from the caller, and the tables must already exist in the
// current schema.
DepotDocuments::DepotDocuments(BaseSql& lecture, QList<Composite> composites)
    : m_connexion(lecture)
    , m_composites(std::move(composites))
{
}

// The name follows from the id stored in composites_declares, so a later open finds the same
// SQLite index again; id 7 gives index_composite_7.
QString DepotDocuments::Composite::nomSql() const
{
    return QStringLiteral("index_composite_%1").arg(id);
}

// Defined here because the header only forward-declares RequeteSql, and destroying the unique_ptrs
// in m_plans needs the complete type.
DepotDocuments::~DepotDocuments() = default;

// Covers the field index only; the composite tables are created by declarerComposites at each
// open.
void DepotDocuments::creerIndex()
{
    m_connexion.executerScript(schemaIndexChamps(QStringLiteral("index_champs")) + indexIndexChamps);
}

namespace
{

bool tableExiste(BaseSql& connexion, const QString& table)
{
    const std::unique_ptr<RequeteSql> r =
        connexion.preparer(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
    r->lierTout(table);
    return r->etape();
}

} // namespace

// A data folder written before the integer keys, in one transaction (an interrupted migration starts
// again at the next open): the documents table rebuilt with an id per document; the index rows,
// when the file has them, rewritten with that id in place of the path; without them (a folder
// older still), the index filled from the documents. The composite indexes' SQLite indexes are
// made again by declarerComposites.
void DepotDocuments::migrerVersCleEntiere(int version)
{
    TransactionSql tx(m_connexion);
    qint64 total = 0;
    {
        // The block matters: after one step the count still stands on its row, and SQLite refuses
        // DROP TABLE while a read is active on the connection. Leaving the block ends the
        // statement.
        const std::unique_ptr<RequeteSql> r =
            m_connexion.preparer(QStringLiteral("SELECT count(*) FROM documents"));
        r->etape();
        total = r->entier(0);
    }
    qCInfo(lcDepot).noquote()
        << QStringLiteral("Clés des documents : reconstruction de %1 documents…").arg(total);
    // Ids are handed out in insertion order, so sorting by projet, collection and parent gives the
    // documents of one collection neighbouring ids and places them side by side in the table. The
    // indexes are created after the DROP because index names are shared by the whole database:
    // while the old table held those names, IF NOT EXISTS would skip them silently.
    m_connexion.executerScript(
        schemaDocuments(QStringLiteral("documents_cles")) +
        QStringLiteral("INSERT INTO documents_cles (projet, chemin, parent, collection, champs, creation_us, "
                       "modification_us) SELECT projet, chemin, parent, collection, champs, creation_us, "
                       "modification_us FROM documents ORDER BY projet, collection, parent, chemin;"
                       "DROP TABLE documents;"
                       "ALTER TABLE documents_cles RENAME TO documents;") +
        indexDocuments);
    if (version < 2) {
        remplirIndex(total);
    } else {
        // The stored keys are copied as they are, so no document has to be decoded. The join finds
        // each row's new id by project and path, and drops index rows whose document does not
        // exist.
        m_connexion.executerScript(
            schemaIndexChamps(QStringLiteral("index_champs_cles")) +
            QStringLiteral("INSERT INTO index_champs_cles (doc, champ, projet, collection, parent, cle, nom) "
                           "SELECT d.id, i.champ, i.projet, i.collection, i.parent, i.cle, i.nom FROM "
                           "index_champs AS i JOIN documents AS d ON d.projet = i.projet AND d.chemin = "
                           "i.chemin;"
                           "DROP TABLE index_champs;"
                           "ALTER TABLE index_champs_cles RENAME TO index_champs;") +
            indexIndexChamps);
        // The version number does not tell whether the file has composite rows, so the table
        // itself is looked up. If it is absent, declarerComposites creates it empty.
        if (tableExiste(m_connexion, QStringLiteral("index_composites"))) {
            const QString colonnes = colonnesComposite();
            // The same list of names serves twice, plain for the INSERT and prefixed for the
            // SELECT: " c0, c1," becomes " i.c0, i.c1,". The prefix names the old rows as the
            // source.
            m_connexion.executerScript(
                schemaIndexComposites(QStringLiteral("index_composites_cles")) +
                QStringLiteral("INSERT INTO index_composites_cles (doc, composite, projet, parent,%1 nom) "
                               "SELECT d.id, i.composite, i.projet, i.parent,%2 i.nom FROM index_composites "
                               "AS i JOIN documents AS d ON d.projet = i.projet AND d.chemin = i.chemin;"
                               "DROP TABLE index_composites;"
                               "ALTER TABLE index_composites_cles RENAME TO index_composites;")
                    .arg(colonnes, QString(colonnes).replace(QStringLiteral(" c"), QStringLiteral(" i.c"))));
        }
    }
    // Set inside the transaction, so version 3 and the rebuilt tables appear together or not at
    // all.
    m_connexion.definirVersionSchema(QStringLiteral("documents"), versionSchema);
    tx.valider();
    qCInfo(lcDepot).noquote() << QStringLiteral("Clés des documents : %1 documents reconstruits.").arg(total);
}

// A data folder written before the query index: the index filled from the documents.
void DepotDocuments::remplirIndex(qint64 total)
{
    creerIndex();
    {
        const std::unique_ptr<RequeteSql> r =
            m_connexion.preparer(QStringLiteral("SELECT count(*) FROM documents"));
        r->etape();
        total = r->entier(0);
    }
    qCInfo(lcDepot).noquote()
        << QStringLiteral("Index des requêtes : indexation de %1 documents…").arg(total);
    const std::unique_ptr<RequeteSql> r =
        m_connexion.preparer(QStringLiteral("SELECT id, projet, chemin, champs FROM documents"));
    qint64 n = 0;
    // Walks the documents table while indexer writes to index_champs; the table being read is not
    // changed during the walk.
    while (r->etape()) {
        const QString projet = r->texte(1);
        const QString chemin = r->texte(2);
        // Stays empty when the text cannot be decoded. The document is then passed on without
        // fields and still gets its entry under the empty field path, and one bad row does not
        // stop the whole migration.
        std::optional<Carte> champs;
        try {
            champs = decoderChamps(r->vueTexteUtf8(3));
        } catch (const std::exception& e) {
            qCWarning(lcDepot).noquote()
                << QStringLiteral("Document illisible, indexé sans ses champs : %1 (%2)")
                       .arg(nomDocument(projet, chemin), QString::fromUtf8(e.what()));
        }
        // m_composites is still empty while the constructor migrates, so the composite step of
        // indexer returns before it touches index_composites, a table that may not exist at this
        // point.
        indexer(r->entier(0), projet, chemin, champs ? &*champs : nullptr);
        if (++n % 10000 == 0)
            qCInfo(lcDepot).noquote()
                << QStringLiteral("Index des requêtes : %1 / %2 documents").arg(n).arg(total);
    }
    qCInfo(lcDepot).noquote() << QStringLiteral("Index des requêtes : %1 documents indexés.").arg(n);
}

namespace
{

// Throws at the first rule broken and returns normally only for a usable declaration. Later code
// depends on this: creerIndexSql takes the last field without checking that there is one.
void verifierDeclaration(const IndexComposite& index)
{
    const auto refuser = [&index](const QString& raison) {
        throw ErreurBackend(
            CodeStatut::Interne,
            QStringLiteral("Index composite invalide (%1) : %2").arg(index.definition(), raison));
    };
    if (index.collection.isEmpty() || index.collection.contains(QLatin1Char('/')))
        refuser(QStringLiteral("collection manquante ou invalide."));
    // The upper limit is the number of key columns in index_composites, c0 to c7; a ninth field
    // would have no column.
    if (index.champs.isEmpty() || index.champs.size() > DepotDocuments::champsCompositeMax)
        refuser(QStringLiteral("de 1 à %1 champs.").arg(DepotDocuments::champsCompositeMax));
    // Fields are compared by their joined path only, so the same field declared once ascending and
    // once descending counts as repeated.
    QStringList vus;
    for (const IndexComposite::Champ& c : index.champs) {
        const QString nom = DepotDocuments::champIndex(c.segments);
        if (nom.isEmpty() || nom == QLatin1String("__name__") || vus.contains(nom))
            refuser(
                QStringLiteral("champ vide, répété ou __name__ (l'ordre des noms termine chaque index)."));
        vus.push_back(nom);
    }
}

} // namespace

// The declarations against those of the file, in one transaction: a new one is filled from the
// documents (an interrupted fill starts again at the next open), one no longer declared is dropped.
// Without declarations, those of the file are kept as they are.
void DepotDocuments::declarerComposites(const std::optional<QList<IndexComposite>>& declares)
{
    // An empty list differs from no list: an empty one drops each composite the file holds, while
    // none leaves them alone. All declarations are checked before the transaction opens, so an
    // invalid one changes nothing.
    if (declares)
        for (const IndexComposite& d : *declares)
            verifierDeclaration(d);
    TransactionSql tx(m_connexion);
    // The id given here is what ties the parts together: it stands in each row of
    // index_composites, in composites_champs and in the name of the SQLite index.
    m_connexion.executerScript(QStringLiteral("CREATE TABLE IF NOT EXISTS composites_declares ("
                                              "  id INTEGER PRIMARY KEY,"
                                              "  definition TEXT NOT NULL UNIQUE,"
                                              "  collection TEXT NOT NULL,"
                                              "  groupe INTEGER NOT NULL);"
                                              "CREATE TABLE IF NOT EXISTS composites_champs ("
                                              "  composite INTEGER NOT NULL,"
                                              "  rang INTEGER NOT NULL,"
                                              "  chemin TEXT NOT NULL,"
                                              "  descendant INTEGER NOT NULL,"
                                              "  PRIMARY KEY (composite, rang)) WITHOUT ROWID;") +
                               schemaIndexComposites(QStringLiteral("index_composites")));
    QList<Composite> existants;
    {
        const std::unique_ptr<RequeteSql> r = m_connexion.preparer(
            QStringLiteral("SELECT id, collection, groupe FROM composites_declares ORDER BY id"));
        const std::unique_ptr<RequeteSql> champs = m_connexion.preparer(QStringLiteral(
            "SELECT chemin, descendant FROM composites_champs WHERE composite = ? ORDER BY rang"));
        // Rebuilds each declaration with its fields in the order of rang, which decides which
        // column c0, c1… belongs to which field. The inner statement is reset after each composite
        // so that it can be bound to the next id.
        while (r->etape()) {
            Composite c{r->entier(0), {r->texte(1), r->entier(2) != 0, {}}};
            champs->lierTout(c.id);
            while (champs->etape())
                c.index.champs.push_back({decouperCheminChamp(champs->texte(0)), champs->entier(1) != 0});
            champs->reinitialiser();
            existants.push_back(std::move(c));
        }
    }
    // Made again after a migration rebuilt their table.
    for (const Composite& e : existants)
        creerIndexSql(e);
    if (!declares) {
        m_composites = existants;
        tx.valider();
        return;
    }
    // m_composites grows as the loop runs, so it also catches repeats within the list: A, B, A
    // leaves A, B. Two declarations are the same when their definition() texts are equal.
    for (const IndexComposite& d : *declares) {
        const QString definition = d.definition();
        const auto meme = [&definition](const Composite& c) { return c.index.definition() == definition; };
        if (std::any_of(m_composites.cbegin(), m_composites.cend(), meme))
            continue;
        const auto it = std::find_if(existants.cbegin(), existants.cend(), meme);
        // Keeps its id and its rows without a refill, since indexerComposites maintains them on
        // each write.
        if (it != existants.cend()) {
            m_composites.push_back(*it);
            continue;
        }
        const std::unique_ptr<RequeteSql> insertion =
            m_connexion.preparer(QStringLiteral("INSERT INTO composites_declares (definition, collection, "
                                                "groupe) VALUES (?, ?, ?) RETURNING id"));
        insertion->lierTout(definition, d.collection, d.groupe ? 1 : 0);
        // SQLite carries out the whole insertion before it returns the first RETURNING row, so one
        // step is enough. The reset below ends the statement before the schema changes that
        // follow.
        insertion->etape();
        Composite c{insertion->entier(0), d};
        insertion->reinitialiser();
        const std::unique_ptr<RequeteSql> champ = m_connexion.preparer(QStringLiteral(
            "INSERT INTO composites_champs (composite, rang, chemin, descendant) VALUES (?, ?, ?, ?)"));
        // The position in the list is stored as rang and is also the number of the key column, so
        // it must not change once rows exist.
        for (qsizetype i = 0; i < d.champs.size(); ++i) {
            champ->lierTout(c.id, i, joindreCheminChamp(d.champs[i].segments),
                            d.champs[i].descendant ? 1 : 0);
            champ->executer();
        }
        creerIndexSql(c);
        remplirComposite(c);
        m_composites.push_back(std::move(c));
    }
    // Everything under the retired id has to go. The ids have no AUTOINCREMENT, so SQLite may give
    // this one to a later declaration, which would otherwise inherit foreign rows, and its CREATE
    // INDEX IF NOT EXISTS would keep the old columns.
    for (const Composite& e : existants) {
        if (std::any_of(m_composites.cbegin(), m_composites.cend(),
                        [&e](const Composite& c) { return c.id == e.id; }))
            continue;
        qCInfo(lcDepot).noquote() << QStringLiteral("Index composite retiré : %1").arg(e.index.definition());
        m_connexion.executerScript(QStringLiteral("DROP INDEX IF EXISTS %1").arg(e.nomSql()));
        for (const QString& table : {QStringLiteral("index_composites"), QStringLiteral("composites_champs")})
            m_connexion.preparer(QStringLiteral("DELETE FROM %1 WHERE composite = ?").arg(table))
                ->lierTout(e.id)
                .executer();
        m_connexion.preparer(QStringLiteral("DELETE FROM composites_declares WHERE id = ?"))
            ->lierTout(e.id)
            .executer();
    }
    tx.valider();
}

// Builds a partial index that holds one composite's rows only. For id 4, not a group, with the
// first field ascending and the second descending, the columns are projet, parent, c0, c1 DESC,
// nom DESC, restricted to composite = 4. SQLite uses it only for a query whose own conditions
// imply that restriction.
void DepotDocuments::creerIndexSql(const Composite& composite)
{
    const IndexComposite& d = composite.index;
    QStringList colonnesIndex{QStringLiteral("projet")};
    // A group query runs across all parents; with parent in front, its rows would be sorted within
    // each parent only.
    if (!d.groupe)
        colonnesIndex.push_back(QStringLiteral("parent"));
    for (qsizetype i = 0; i < d.champs.size(); ++i)
        colonnesIndex.push_back(QStringLiteral("c%1").arg(i) +
                                (d.champs[i].descendant ? QStringLiteral(" DESC") : QString()));
    // Document names break ties in the direction of the last field. This needs at least one field,
    // which verifierDeclaration ensures before a declaration is stored.
    colonnesIndex.push_back(d.champs.back().descendant ? QStringLiteral("nom DESC") : QStringLiteral("nom"));
    m_connexion.executerScript(
        QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON index_composites (%2) WHERE composite = %3")
            .arg(composite.nomSql(), colonnesIndex.join(QStringLiteral(", ")))
            .arg(composite.id));
}

// Fills one composite from the documents of its collection id in all projects. It only inserts, so
// the composite must have no rows yet; the primary key (doc, composite) would reject a second one.
void DepotDocuments::remplirComposite(const Composite& composite)
{
    const QString definition = composite.index.definition();
    qint64 total = 0;
    {
        const std::unique_ptr<RequeteSql> r =
            m_connexion.preparer(QStringLiteral("SELECT count(*) FROM documents WHERE collection = ?"));
        r->lierTout(composite.index.collection);
        r->etape();
        total = r->entier(0);
    }
    qCInfo(lcDepot).noquote()
        << QStringLiteral("Index composite %1 : indexation de %2 documents…").arg(definition).arg(total);
    const std::unique_ptr<RequeteSql> r = m_connexion.preparer(
        QStringLiteral("SELECT id, projet, chemin, champs FROM documents WHERE collection = ?"));
    r->lierTout(composite.index.collection);
    qint64 n = 0;
    while (r->etape()) {
        std::optional<Carte> champs;
        try {
            champs = decoderChamps(r->vueTexteUtf8(3));
        } catch (const std::exception&) {
            continue; // unreadable: left out of every answer anyway
        }
        indexerComposites(r->entier(0), r->texte(1), r->texte(2), &*champs, &composite);
        if (++n % 10000 == 0)
            qCInfo(lcDepot).noquote()
                << QStringLiteral("Index composite %1 : %2 / %3 documents").arg(definition).arg(n).arg(total);
    }
    qCInfo(lcDepot).noquote()
        << QStringLiteral("Index composite %1 : %2 documents indexés.").arg(definition).arg(n);
}

// Works in three ways. With champs alone, it deletes the document's composite rows and writes them
// anew for each composite that applies; with champs null, it stops after the deletion; with seul,
// it deletes nothing and writes that composite's row only.
void DepotDocuments::indexerComposites(
    qint64 doc, const QString& projet, const QString& chemin, const Carte* champs, const Composite* seul)
{
    if (m_composites.isEmpty() && !seul)
        return;
    if (!seul)
        m_connexion.requeteEnCache(QStringLiteral("DELETE FROM index_composites WHERE doc = ?"))
            .lierTout(doc)
            .executer();
    if (!champs)
        return;
    const QString collection = collectionDe(chemin);
    const auto ecrire = [&](const Composite& c) {
        if (c.index.collection != collection)
            return;
        QList<QByteArray> cles;
        for (const IndexComposite::Champ& champ : c.index.champs) {
            // One missing field leaves the document out of this composite altogether, so no partly
            // filled row is written.
            const Valeur* v = champs->trouverChemin(champ.segments);
            if (!v)
                return;
            cles.push_back(cleIndex(*v));
        }
        // The text depends only on the number of fields, so at most eight variants reach the
        // statement cache. With two fields the columns are doc, projet, composite, parent, nom,
        // c0, c1.
        QString sql = QStringLiteral("INSERT INTO index_composites (doc, projet, composite, parent, nom");
        for (qsizetype i = 0; i < cles.size(); ++i)
            sql += QStringLiteral(", c%1").arg(i);
        sql += QStringLiteral(") VALUES (?, ?, ?, ?, ?") + QStringLiteral(", ?").repeated(cles.size()) +
               QLatin1Char(')');
        RequeteSql& r = m_connexion.requeteEnCache(sql);
        r.lierTout(doc, projet, c.id, nonNul(parentDe(chemin)));
        // Keys are bound as BLOBs because SQLite sorts all TEXT before all BLOBs, and a key stored
        // as text would fall out of order. The name takes parameter 5, so the field keys start at
        // 6: c0 at 6, c1 at 7.
        r.lierOctets(5, cleNom(chemin));
        for (qsizetype i = 0; i < cles.size(); ++i)
            r.lierOctets(int(i) + 6, cles[i]);
        r.executer();
    };
    if (seul)
        ecrire(*seul);
    else
        for (const Composite& c : m_composites)
            ecrire(c);
}

QString DepotDocuments::champIndex(const QStringList& segments)
{
    return segments.isEmpty() ? QString(QLatin1String("")) : joindreCheminChamp(segments);
}

// Deletes the document's rows and inserts them afresh, so fields that the new version no longer
// has leave nothing behind. The document row must already exist, since its id is the key used
// here.
void DepotDocuments::indexer(qint64 doc, const QString& projet, const QString& chemin, const Carte* champs)
{
    m_connexion.requeteEnCache(QStringLiteral("DELETE FROM index_champs WHERE doc = ?"))
        .lierTout(doc)
        .executer();
    RequeteSql& r = m_connexion.requeteEnCache(
        QStringLiteral("INSERT INTO index_champs (doc, projet, champ, collection, parent, cle, nom) "
                       "VALUES (?, ?, ?, ?, ?, ?, ?)"));
    // These values are the same for every row of the document and are bound once; SQLite keeps
    // bindings when a statement is reset. The lambda below changes only parameter 3, the field
    // path, and 6, its key.
    r.lierTout(doc, projet);
    r.lier(4, collectionDe(chemin));
    r.lier(5, nonNul(parentDe(chemin)));
    r.lierOctets(7, cleNom(chemin));
    const auto ligne = [&r](const QString& champ, const QByteArray& cle) {
        r.lier(3, champ);
        r.lierOctets(6, cle);
        r.executer();
    };
    // Written even when champs is null, so a document without fields is still found through the
    // index.
    ligne(champIndex({}), QByteArray(""));
    // A std::function because a lambda cannot call itself by name. Its chemin is the field path,
    // not the document's path: each name is pushed before its rows and popped after them. A map
    // gets a row of its own and then one for each field inside; {a: {b: 1}} gives rows for a and
    // for b within a. Lists get a single row and are not entered.
    std::function<void(const Carte&, QStringList&)> parcourirChamps = [&](const Carte& carte,
                                                                          QStringList& chemin) {
        for (const auto& [nom, valeur] : carte) {
            chemin.push_back(nom);
            ligne(champIndex(chemin), cleIndex(valeur));
            if (valeur.estCarte())
                parcourirChamps(valeur.carte(), chemin);
            chemin.pop_back();
        }
    };
    if (champs) {
        QStringList chemin;
        parcourirChamps(*champs, chemin);
    }
    indexerComposites(doc, projet, chemin, champs);
}

QByteArray DepotDocuments::encoderChamps(const Carte& champs)
{
    return texteChampsJsonRest(champs);
}

// Counterpart of encoderChamps for the champs column. The two filling loops catch what it throws
// on a text it cannot read; lire lets it through to its caller.
Carte DepotDocuments::decoderChamps(QByteArrayView json)
{
    return champsDepuisTexteJsonRest(json);
}

std::optional<DocumentStocke> DepotDocuments::lire(const QString& projet, const QString& chemin)
{
    RequeteSql& r =
        m_connexion.requeteEnCache(QStringLiteral("SELECT chemin, champs, creation_us, modification_us FROM "
                                                  "documents WHERE projet = ? AND chemin = ?"));
    r.lierTout(projet, chemin);
    // Without a row the statement has run to its end and holds no read open, so only the path that
    // found one resets it.
    if (!r.etape())
        return std::nullopt;
    DocumentStocke d = lireLigne(r, 0);
    r.reinitialiser();
    return d;
}

bool DepotDocuments::lireTexte(const QString& projet,
                               const QString& chemin,
                               const std::function<void(const DocumentTexte&)>& visiteur)
{
    RequeteSql& r =
        m_connexion.requeteEnCache(QStringLiteral("SELECT chemin, champs, creation_us, modification_us FROM "
                                                  "documents WHERE projet = ? AND chemin = ?"));
    r.lierTout(projet, chemin);
    // Resets on every way out, also when decoding or the visitor throws. Until then the statement
    // must stay on its row, because the views in d point into it.
    const std::unique_ptr<RequeteSql, void (*)(RequeteSql*)> remiseAZero(
        &r, [](RequeteSql* q) { q->reinitialiser(); });
    if (!r.etape())
        return false;
    DocumentTexte d{r.vueTexteUtf8(0), r.vueTexteUtf8(1), Horodatage::depuisMicrosecondes(r.entier(2)),
                    Horodatage::depuisMicrosecondes(r.entier(3))};
    // Must outlive the call to visiteur, since d.champs becomes a view of it. It is filled only
    // when the stored text is not already in the form to be passed on; otherwise the stored bytes
    // go out without being decoded.
    QByteArray ecrits;
    if (!estTexteChampsJsonRest(d.champs)) {
        ecrits = texteChampsJsonRest(decoderChamps(d.champs));
        d.champs = ecrits;
    }
    visiteur(d);
    return true;
}

// Reads the time alone, so it costs no decoding and also answers for a document whose fields
// cannot be read.
std::optional<qint64> DepotDocuments::versionDe(const QString& projet, const QString& chemin)
{
    RequeteSql& r = m_connexion.requeteEnCache(
        QStringLiteral("SELECT modification_us FROM documents WHERE projet = ? AND chemin = ?"));
    r.lierTout(projet, chemin);
    if (!r.etape())
        return std::nullopt;
    const qint64 v = r.entier(0);
    r.reinitialiser();
    return v;
}

// Opens no transaction of its own: the caller's must span the call so that the document and its
// index rows are committed together.
void DepotDocuments::ecrire(const QString& projet, const DocumentStocke& doc)
{
    // On a conflict the row is updated in place and keeps its id, which the index rows refer to; a
    // REPLACE would delete it and assign a new one. The parent and collection need no update
    // because they derive from the path, which is the same by definition of the conflict.
    RequeteSql& r = m_connexion.requeteEnCache(QStringLiteral(
        "INSERT INTO documents (projet, chemin, parent, collection, champs, creation_us, modification_us)"
        " VALUES (?, ?, ?, ?, ?, ?, ?)"
        " ON CONFLICT (projet, chemin) DO UPDATE SET champs = excluded.champs,"
        " creation_us = excluded.creation_us, modification_us = excluded.modification_us RETURNING id"));
    r.lierTout(projet, doc.chemin, nonNul(parentDe(doc.chemin)), collectionDe(doc.chemin));
    r.lierTexteUtf8(5, encoderChamps(doc.champs));
    r.lier(6, doc.creation.microsecondes());
    r.lier(7, doc.modification.microsecondes());
    r.etape();
    const qint64 id = r.entier(0);
    r.reinitialiser();
    indexer(id, projet, doc.chemin, &doc.champs);
}

// Removes this one document; those in its subcollections stay. The tables declare no foreign keys,
// so the index rows are deleted explicitly by the id that RETURNING gives. An unknown path changes
// nothing.
void DepotDocuments::supprimer(const QString& projet, const QString& chemin)
{
    RequeteSql& r = m_connexion.requeteEnCache(
        QStringLiteral("DELETE FROM documents WHERE projet = ? AND chemin = ? RETURNING id"));
    r.lierTout(projet, chemin);
    if (!r.etape())
        return;
    const qint64 id = r.entier(0);
    r.reinitialiser();
    m_connexion.requeteEnCache(QStringLiteral("DELETE FROM index_champs WHERE doc = ?"))
        .lierTout(id)
        .executer();
    indexerComposites(id, projet, chemin, nullptr);
}

// Each table carries the project itself, so no join through the documents is needed. The composite
// declarations are kept, since they apply to all projects.
void DepotDocuments::viderProjet(const QString& projet)
{
    m_connexion.requeteEnCache(QStringLiteral("DELETE FROM documents WHERE projet = ?"))
        .lierTout(projet)
        .executer();
    m_connexion.requeteEnCache(QStringLiteral("DELETE FROM index_champs WHERE projet = ?"))
        .lierTout(projet)
        .executer();
    m_connexion.requeteEnCache(QStringLiteral("DELETE FROM index_composites WHERE projet = ?"))
        .lierTout(projet)
        .executer();
}

QStringList DepotDocuments::projets()
{
    RequeteSql& r = m_connexion.requeteEnCache(QStringLiteral("SELECT DISTINCT projet FROM documents"));
    QStringList resultat;
    while (r.etape())
        resultat.append(r.texte(0));
    r.reinitialiser();
    return resultat;
}

QList<DocumentStocke> DepotDocuments::descendants(const QString& projet, const QString& cheminDocument)
{
    // The range finds the deeper levels: '0' is the character right after '/', so the parents from
    // 'v/lyon/' up to but not including 'v/lyon0' are exactly those that start with 'v/lyon/'.
    // That takes in 'v/lyon/rues/r1' but neither 'v/lyonnais' nor 'v/lyon-2'. The equality adds
    // the direct subcollections, whose parent is the path itself.
    RequeteSql& r = m_connexion.requeteEnCache(
        QStringLiteral("SELECT chemin, champs, creation_us, modification_us FROM documents"
                       " WHERE projet = ?1 AND (parent = ?2 OR (parent >= ?2 || '/' AND parent < ?2 || '0')) "
                       "ORDER BY chemin"));
    r.lierTout(projet, cheminDocument);
    QList<DocumentStocke> documents;
    while (r.etape())
        documents.append(lireLigne(r, 0));
    r.reinitialiser();
    return documents;
}

qint64 DepotDocuments::derniereModificationUs()
{
    // Looks at all projects together; max over an empty table is NULL, which coalesce turns into
    // 0.
    RequeteSql& r =
        m_connexion.requeteEnCache(QStringLiteral("SELECT coalesce(max(modification_us), 0) FROM documents"));
    r.etape();
    const qint64 v = r.entier(0);
    r.reinitialiser();
    return v;
}

void DepotDocuments::parcourir(const QString& projet,
                               const QString& parent,
                               const QString& collectionId,
                               bool descendants,
                               const std::function<void(Ligne&&)>& visiteur)
{
    // Builds one of three texts: a single parent, a parent and everything below it, or no parent
    // condition at all. The last serves a group search from the root, where the range would run
    // from '/' to '0' and miss ordinary paths.
    QString sql = QStringLiteral("SELECT chemin, champs, creation_us, modification_us FROM documents WHERE "
                                 "projet = ?1 AND collection = ?2");
    if (!descendants)
        sql += QStringLiteral(" AND parent = ?3");
    else if (!parent.isEmpty())
        sql += QStringLiteral(" AND (parent = ?3 OR (parent >= ?3 || '/' AND parent < ?3 || '0'))");
    // The third value is added under the same condition as ?3 appears in the text, so the values
    // and the placeholders agree in number.
    QList<ParametreSql> parametres{projet, collectionId};
    if (!descendants || !parent.isEmpty())
        parametres.push_back(nonNul(parent));
    parcourirSql(sql, parametres, [&visiteur](Ligne&& l) {
        visiteur(std::move(l));
        return true;
    });
}

namespace
{

// List position 0 goes to parameter 1, as SQLite counts parameters from 1. A QByteArray is bound
// as a BLOB, which comparisons with the cle and nom columns need, because a TEXT value never
// equals a BLOB.
void lierParametres(RequeteSql& r, const QList<DepotDocuments::ParametreSql>& parametres)
{
    for (qsizetype i = 0; i < parametres.size(); ++i) {
        const int n = int(i) + 1;
        std::visit(
            [&r, n](const auto& v) {
                using T = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<T, QByteArray>)
                    r.lierOctets(n, v);
                else
                    r.lier(n, v);
            },
            parametres[i]);
    }
}

} // namespace

// Finds the statement by its exact SQL text, so values belong in parameters: written into the
// text, each would take a cache entry of its own. The reference lasts until the statement is
// evicted, and asking for the same text again clears it, which is why a visitor must not use the
// depot during a walk.
RequeteSql& DepotDocuments::requetePlan(const QString& sql)
{
    auto it = std::find_if(m_plans.begin(), m_plans.end(), [&sql](const auto& p) { return p.first == sql; });
    if (it != m_plans.end()) {
        // Moves the list node to the front without copying or preparing anything: A, B, C becomes
        // C, A, B when C is asked for. The last entry is therefore the one unused for longest.
        m_plans.splice(m_plans.begin(), m_plans, it);
    } else {
        m_plans.emplace_front(sql, m_connexion.preparer(sql));
        if (m_plans.size() > plansEnCache)
            m_plans.pop_back();
    }
    RequeteSql& r = *m_plans.front().second;
    r.effacer();
    return r;
}

// Columns are read by number, so the query must select them in the agreed order. Fields are handed
// over undecoded, which lets the visitor decide whether a row is worth parsing.
void DepotDocuments::parcourirSql(const QString& sql,
                                  const QList<ParametreSql>& parametres,
                                  const std::function<bool(Ligne&&)>& visiteur)
{
    RequeteSql& r = requetePlan(sql);
    lierParametres(r, parametres);
    // Reset however the walk ends, so that no read stays open on the database.
    const std::unique_ptr<RequeteSql, void (*)(RequeteSql*)> remiseAZero(
        &r, [](RequeteSql* q) { q->reinitialiser(); });
    while (r.etape()) {
        Ligne l;
        l.chemin = r.vueTexteUtf8(0);
        l.champsJson = r.vueTexteUtf8(1);
        l.creation = Horodatage::depuisMicrosecondes(r.entier(2));
        l.modification = Horodatage::depuisMicrosecondes(r.entier(3));
        if (!visiteur(std::move(l)))
            return;
    }
}

qint64 DepotDocuments::entierSql(const QString& sql, const QList<ParametreSql>& parametres)
{
    RequeteSql& r = requetePlan(sql);
    lierParametres(r, parametres);
    // A query without rows counts as 0. The value is read before the reset, which ends access to
    // the row.
    const qint64 v = r.etape() ? r.entier(0) : 0;
    r.reinitialiser();
    return v;
}
