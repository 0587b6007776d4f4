/*
 * Runs each query twice, through executer and through executerSansPlan, and requires both to give
 * the same text: number skipped, paths in order, or error message. comparerTout does this for one
 * filter over a grid of targets, orders, cursors and pages, and the data-driven slots supply the
 * filters. initTestCase must come first, since it fills the two stores that later slots only read;
 * slots that write open a file of their own in the same temporary folder. The documents come from
 * a generator with a fixed seed, so stores filled separately can be compared with each other.
 */
#include <cmath>
#include <limits>
#include <memory>

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include "backend/index_composites_declares.h"
#include "backend/store/chemin_document.h"
#include "backend/store/cle_index.h"
#include "backend/store/depot_documents.h"
#include "backend/store/erreur_backend.h"
#include "backend/store/magasin_documents.h"
#include "backend/store/plan_requete.h"
#include "platform/postgres/base_sqlite.h"
#include "platform/sqlite/connexion_sqlite.h"
#include "platform/sqlite/requete_sqlite.h"
#include "platform/values/comparaison.h"
#include "tests/backend/ecritures_essai.h"

// The SQL plan of queries against the engine's own evaluation of every document: the index keys sort
// as comparerValeurs does, and on generated collections (mixed types in the ordered field, missing
// fields, equal values, collection groups) every combination of filter, order, cursor, offset and
// limit gives the same documents in the same order. Also: a data folder written before the index
// is migrated at open, and a stored document that cannot be read is left out, never failing a query.
class TestPlanRequetes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void clesDansLOrdreDesValeurs();
    void planEtMoteur_data();
    void planEtMoteur();
    void agregationsParLePlan();
    void migrationDUnDossierExistant();
    void migrationVersLesClesEntieres();
    void documentIllisibleLaisseDeCote();
    void planParIndexComposites_data();
    void planParIndexComposites();
    void indexCompositesDeclaresEtRetires();
    void requetesDeLApplicationParIndexComposites_data();
    void requetesDeLApplicationParIndexComposites();
    void ventesDUnEmployeParIndexComposite();

private:
    // Declared before the stores so that it is destroyed after them: they close their files before
    // the folder is deleted.
    QTemporaryDir m_dossier;
    // Holds the generated documents with no composite index declared. The migration slots also use
    // it as the reference for what a rebuilt file must answer.
    std::unique_ptr<MagasinDocuments> m_magasin;
    std::unique_ptr<MagasinDocuments> m_composites; // the same documents, with declared composite indexes
};

namespace
{

// References stored in documents carry the full name made here, while several cursors and filters
// below pass a shorter form such as "c/d500". Both forms are exercised.
QString nomComplet(const QString& chemin)
{
    return nomDocument(projet, chemin);
}

// Positions in this list matter: comparerTout takes its cursors from 13 and 26, and
// collectionGeneree picks values by index. Inserting or moving an entry shifts those cursors and
// changes the generated documents, so new values that only concern the keys are better added in
// clesDansLOrdreDesValeurs.
Liste valeursMelangees()
{
    // Many neighbours are chosen to separate close orderings. 3 and 3.0 are the same number in two
    // types. 9007199254740993 is 2^53 + 1, which a double cannot hold, so comparing it as a double
    // would make it equal to 9007199254740992.0. U+1F600 sorts before U+FFFD by UTF-16 units but
    // after it by code points. The byte strings with zeros try prefixes and terminators, and c-d/x
    // against c/d1 differs between text order and segment order, '-' being below '/'.
    Liste l{Valeur(nullptr),
            Valeur(false),
            Valeur(true),
            Valeur(std::nan("")),
            Valeur(-std::numeric_limits<double>::infinity()),
            Valeur(std::numeric_limits<qint64>::min()),
            Valeur(-7),
            Valeur(-2.5),
            Valeur(-0.0),
            Valeur(0),
            Valeur(1e-300),
            Valeur(1),
            Valeur(2.5),
            Valeur(3),
            Valeur(3.0),
            Valeur(9007199254740993),
            Valeur(9007199254740992.0),
            Valeur(std::numeric_limits<qint64>::max()),
            Valeur(1e300),
            Valeur(std::numeric_limits<double>::infinity()),
            Valeur(Horodatage(-1, 999999000)),
            Valeur(Horodatage(0, 0)),
            Valeur(Horodatage(1700000000, 1000)),
            Valeur(Horodatage(1700000000, 2000)),
            Valeur(QString()),
            Valeur("a"),
            Valeur("a b"),
            Valeur("ab"),
            Valeur(u"é"),
            Valeur(u"\uFFFD"),
            Valeur(u"\U0001F600"),
            Valeur::octets(QByteArray()),
            Valeur::octets(QByteArray("\0", 1)),
            Valeur::octets(QByteArray("\0\x01", 2)),
            Valeur::octets("\xff"),
            Valeur(ReferenceDocument{nomComplet(QStringLiteral("c/d1"))}),
            Valeur(ReferenceDocument{nomComplet(QStringLiteral("c/d1/s/x"))}),
            Valeur(ReferenceDocument{nomComplet(QStringLiteral("c-d/x"))}),
            Valeur(PointGeo{-10, 5}),
            Valeur(PointGeo{-10, 6}),
            Valeur(PointGeo{20, -180}),
            Valeur(Liste{}),
            Valeur(Liste{Valeur(nullptr)}),
            Valeur(Liste{Valeur(1)}),
            Valeur(Liste{Valeur(1.0), Valeur("a")}),
            Valeur(Liste{Valeur("a")}),
            Valeur(Liste{Valeur("ab")}),
            Valeur(Carte{}),
            Valeur(Carte{{QStringLiteral(" "), Valeur(1)}}),
            Valeur(Carte{{QStringLiteral("a"), Valeur(1)}}),
            Valeur(Carte{{QStringLiteral("a"), Valeur(1)}, {QStringLiteral("b"), Valeur(nullptr)}}),
            Valeur(Carte{{QStringLiteral("b"), Valeur(0)}, {QStringLiteral("a"), Valeur(2)}}),
            Valeur(Carte{{QStringLiteral("ab"), Valeur(0)}})};
    return l;
}

// Comparison functions promise only the sign of their result, so it is reduced to -1, 0 or 1
// before two of them are tested for equality.
int signe(int c)
{
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

Filtre champ(const char* chemin, Filtre::Operateur op, Valeur v = {})
{
    Filtre f;
    f.genre = Filtre::Genre::Champ;
    // A dot separates segments, so "m.x" means field x inside the map m. A field whose own name
    // contains a dot cannot be written this way.
    f.champ.segments = QString::fromLatin1(chemin).split(QLatin1Char('.'));
    f.champ.texte = QString::fromLatin1(chemin);
    f.operateur = op;
    f.valeur = std::move(v);
    // The four tests for null and NaN take no operand: they become unary filters, and f.valeur
    // keeps the default value.
    if (op == Filtre::Operateur::EstNul || op == Filtre::Operateur::EstNaN ||
        op == Filtre::Operateur::NEstPasNul || op == Filtre::Operateur::NEstPasNaN)
        f.genre = Filtre::Genre::Unaire;
    return f;
}

Filtre composite(Filtre::Composition c, QList<Filtre> filtres)
{
    Filtre f;
    f.genre = Filtre::Genre::Composite;
    f.composition = c;
    f.sousFiltres = std::move(filtres);
    return f;
}

// Splits the path as champ does, so an order and a filter on "m.x" name the same field. "__name__"
// stays a single segment and stands for the document's name.
Tri tri(const char* chemin, bool descendant = false)
{
    return Tri{CheminChamp{QString::fromLatin1(chemin).split(QLatin1Char('.')), QString::fromLatin1(chemin)},
               descendant};
}

// Two answers give the same text when they skip the same number of documents and list the same
// paths in the same order, as in "0 ignorés : c/d000,c/d081". Field values are not part of it, so
// a difference in content alone would go unnoticed here.
QString decrire(const ResultatRequete& r)
{
    QStringList chemins;
    for (const DocumentStocke& d : r.documents)
        chemins.push_back(d.chemin);
    return QStringLiteral("%1 ignorés : ").arg(r.ignores) + chemins.join(QLatin1Char(','));
}

// The answer, or the error's message when the query is refused.
QString resultat(const std::function<ResultatRequete()>& requete)
{
    // A refusal becomes text as well, so a query that one side refuses must be refused by the
    // other with the same message. An exception of another type is not caught and leaves the
    // function.
    try {
        return decrire(requete());
    } catch (const ErreurBackend& e) {
        return QStringLiteral("erreur : ") + e.message();
    }
}

Ecriture miseAJour(const QString& chemin, Carte champs)
{
    Ecriture e;
    e.genre = Ecriture::Genre::MiseAJour;
    e.chemin = chemin;
    e.champs = std::move(champs);
    return e;
}

// Collections "c" at the root, under g/x and g/y, and "cx" beside them: about a hundred documents
// with v of every type class (or missing), k of 0..3 (or missing), tags, and a map m.
QList<Ecriture> collectionGeneree()
{
    // The fixed seed makes each call return the same writes, which is what allows a migrated store
    // to be compared with m_magasin. The draws form one sequence: adding, removing or reordering a
    // call to alea changes every document generated after it.
    QRandomGenerator alea(20241215);
    const Liste valeurs = valeursMelangees();
    QList<Ecriture> ecritures;
    // g/xy begins with the same text as g/x without being under it, so a group search below g/x
    // that matched a plain text prefix would wrongly return its documents.
    const QStringList parents{QString(), QStringLiteral("g/x"), QStringLiteral("g/y"),
                              QStringLiteral("g/xy")};
    int numero = 0;
    for (const QString& parent : parents) {
        for (const QString& collection : {QStringLiteral("c"), QStringLiteral("cx")}) {
            // The root "c" gets 70 documents and the seven other collections 12 each, 154 in all,
            // of which 106 are in a collection named "c".
            const int n = parent.isEmpty() && collection == QLatin1String("c") ? 70 : 12;
            for (int i = 0; i < n; ++i) {
                Carte champs;
                // One draw in six leaves v out, so orders and filters on v also meet documents
                // that lack the field.
                if (alea.bounded(6) != 0)
                    champs.inserer(QStringLiteral("v"), valeurs[size_t(alea.bounded(int(valeurs.size())))]);
                // About a third of the k values are stored as doubles, so 1 and 1.0 both occur and
                // a filter on k == 1 has to find the two.
                if (alea.bounded(5) != 0)
                    champs.inserer(QStringLiteral("k"), alea.bounded(3) == 0 ? Valeur(double(alea.bounded(4)))
                                                                             : Valeur(alea.bounded(4)));
                if (alea.bounded(3) != 0) {
                    Liste tags;
                    // Draws zero, one or two tags out of t0, t1 and t2. The list can therefore be
                    // empty or hold the same tag twice, and a document with a repeated tag must
                    // still be answered once.
                    for (int t = alea.bounded(3); t > 0; --t)
                        tags.push_back(Valeur(QStringLiteral("t%1").arg(alea.bounded(3))));
                    champs.inserer(QStringLiteral("tags"), Valeur(std::move(tags)));
                }
                if (alea.bounded(2) != 0)
                    champs.inserer(QStringLiteral("m"),
                                   Valeur(Carte{{QStringLiteral("x"), Valeur(alea.bounded(3))}}));
                // Scatters the ids so that insertion order is not name order: 0, 1, 2 and 3 give
                // d000, d919, d838 and d757. As 7919 shares no factor with 1000, ids stay distinct
                // for the first thousand documents, and padding to three digits keeps text order
                // equal to numeric order.
                const QString id = QStringLiteral("d%1").arg(numero++ * 7919 % 1000, 3, 10, QLatin1Char('0'));
                const QString chemin = (parent.isEmpty() ? QString() : parent + QLatin1Char('/')) +
                                       collection + QLatin1Char('/') + id;
                ecritures.push_back(miseAJour(chemin, std::move(champs)));
            }
        }
    }
    return ecritures;
}

struct Cible {
    const char* nom;
    QString parent;
    bool descendants;
};

// nom only labels a failure. With descendants false, the collection directly under parent is
// searched; with true, those of that name at greater depth too. An empty parent stands for the
// root.
const QList<Cible> cibles{{"collection", QString(), false},
                          {"sous-collection", QStringLiteral("g/x"), false},
                          {"groupe", QString(), true},
                          {"groupe sous g", QStringLiteral("g"), true},
                          {"groupe sous g/x", QStringLiteral("g/x"), true}};

// Every combination of target, order, cursor, offset and limit for one filter: the planned answer
// against the engine's; the first difference is reported.
void comparerTout(MagasinDocuments& magasin, const std::optional<Filtre>& filtre)
{
    // Six orders, five targets, seven cursor choices and four pages make 840 queries for one
    // filter, each run twice. Adding an entry to one of these lists multiplies the time of every
    // data row that calls this function.
    const QList<QList<Tri>> ordres{{},
                                   {tri("v")},
                                   {tri("v", true)},
                                   {tri("k"), tri("v", true)},
                                   {tri("__name__", true)},
                                   {tri("m.x", true), tri("__name__")}};
    // Position 13 is the integer 3 and position 26 the text "a b". Paired with the second is
    // c/d500, which is no generated document: with numbers from 0 to 153 the id formula never
    // gives 500, so that name falls between existing ones.
    const Liste valeurs = valeursMelangees();
    for (const Cible& cible : cibles) {
        for (const QList<Tri>& ordre : ordres) {
            // (cursor, at the end): none, then three cursors at the start and three at the end.
            const QList<std::pair<std::optional<Curseur>, bool>> curseurs{
                {std::nullopt, false},
                {Curseur{Liste{valeurs[13]}, true}, false},
                {Curseur{Liste{valeurs[26], Valeur(ReferenceDocument{QStringLiteral("c/d500")})}, false},
                 false},
                {Curseur{Liste{Valeur(2), Valeur(std::nan(""))}, true}, false},
                {Curseur{Liste{valeurs[13]}, false}, true},
                {Curseur{Liste{valeurs[26], Valeur(ReferenceDocument{QStringLiteral("c/d500")})}, true},
                 true},
                {Curseur{Liste{Valeur(2), Valeur(std::nan(""))}, false}, true}};
            // Despite its name, debut holds the cursor for either end, and enFin decides whether
            // it goes to q.fin or q.debut. A cursor may have more values than the order has
            // entries; if that is refused, both evaluations must refuse it alike.
            for (const auto& [debut, enFin] : curseurs) {
                for (const auto& [decalage, limite] :
                     {std::pair<qint64, std::optional<qint64>>{0, std::nullopt},
                      {0, 3},
                      {2, std::nullopt},
                      {4, 5}}) {
                    RequeteStructuree q;
                    q.parent = cible.parent;
                    q.collectionId = QStringLiteral("c");
                    q.descendants = cible.descendants;
                    q.filtre = filtre;
                    q.tris = ordre;
                    (enFin ? q.fin : q.debut) = debut;
                    q.decalage = decalage;
                    q.limite = limite;
                    // The evaluation without a plan is the reference. Both calls receive the same
                    // unchanged q, so a difference can only come from how the query is answered.
                    const QString attendu = resultat([&] { return magasin.executerSansPlan(projet, q); });
                    const QString obtenu = resultat([&] { return magasin.executer(projet, q); });
                    if (obtenu != attendu) {
                        // QFAIL returns from this function only, so a caller that goes on
                        // afterwards has to look at QTest::currentTestFailed(). The last three
                        // texts are given in one arg call, which keeps a percent sign in an answer
                        // from being read as a place marker.
                        QFAIL(
                            qPrintable(QStringLiteral("%1, %2 tris, curseur %3 %4, décalage %5, limite %6 "
                                                      ":\n plan   %7\n moteur %8")
                                           .arg(QLatin1String(cible.nom))
                                           .arg(ordre.size())
                                           .arg(debut ? qsizetype(debut->valeurs.size()) : 0)
                                           .arg(enFin ? QStringLiteral("fin") : QStringLiteral("début"))
                                           .arg(decalage)
                                           .arg(limite ? QString::number(*limite) : QStringLiteral("aucune"),
                                                obtenu, attendu)));
                    }
                }
            }
        }
    }
}

void creerMagasin(std::unique_ptr<MagasinDocuments>& magasin,
                  const QString& fichier,
                  std::optional<QList<IndexComposite>> composites = std::nullopt)
{
    // Closes the store held so far before the new one opens, which matters when both use the same
    // file. If the constructor throws, magasin stays null.
    magasin.reset();
    MagasinDocuments::Options o;
    o.fichier = fichier;
    // No value and an empty list are different things: with std::nullopt the file's own composite
    // indexes are kept, as the migration and declaration slots check, whereas a list says which
    // ones are wanted.
    o.indexComposites = std::move(composites);
    magasin = std::make_unique<MagasinDocuments>(o);
}

// The second argument chooses between one collection and the collection group. In each pair the
// flag means descending, so {"k", false} is k ascending.
IndexComposite indexComposite(const char* collection, bool groupe, QList<std::pair<const char*, bool>> champs)
{
    IndexComposite i{QString::fromLatin1(collection), groupe, {}};
    for (const auto& [chemin, descendant] : champs)
        i.champs.push_back({QString::fromLatin1(chemin).split(QLatin1Char('.')), descendant});
    return i;
}

// Indexes for the orders and equalities of comparerTout, in both scopes, one in mixed directions
// (never usable backwards) and one of another collection.
QList<IndexComposite> compositesDeTest()
{
    // migrationVersLesClesEntieres compares the number of SQL indexes in the file with the size of
    // this list. It holds an index on the whole map m beside those on m.x, since a filter can
    // compare either.
    return {indexComposite("c", false, {{"k", false}, {"v", false}}),
            indexComposite("c", true, {{"k", false}, {"v", true}}),
            indexComposite("c", false, {{"k", false}, {"v", true}}),
            indexComposite("c", false, {{"v", false}}),
            indexComposite("c", true, {{"v", true}}),
            indexComposite("c", false, {{"m.x", false}, {"k", false}, {"v", true}}),
            indexComposite("c", true, {{"m.x", true}}),
            indexComposite("c", false, {{"m", false}}),
            indexComposite("c", false, {{"v", false}, {"k", true}}),
            indexComposite("cx", false, {{"k", false}, {"v", false}})};
}

// Counts over all composite indexes together, through a connection of its own, so it also works
// while a store has the file open. A document covered by two indexes counts twice.
qint64 lignesComposites(const QString& fichier)
{
    RequeteSqlite r =
        ConnexionSqlite(fichier).preparer(QStringLiteral("SELECT count(*) FROM index_composites"));
    r.etape();
    return r.entier(0);
}

} // namespace

void TestPlanRequetes::initTestCase()
{
    QVERIFY(m_dossier.isValid());
    // No declaration is given, so queries on this store are planned without composite indexes.
    creerMagasin(m_magasin, m_dossier.filePath(QStringLiteral("plan.sqlite")));
    m_magasin->valider(projet, collectionGeneree());

    // Half the documents written before the indexes are declared (filled at open), the rest after,
    // then some updated (k changed or removed) and some deleted.
    const QString fichier = m_dossier.filePath(QStringLiteral("composites.sqlite"));
    const QList<Ecriture> ecritures = collectionGeneree();
    creerMagasin(m_composites, fichier);
    m_composites->valider(projet, ecritures.mid(0, ecritures.size() / 2));
    // Opens the same file again, now with the declarations, while half of the documents are
    // already there. The second half then goes through the ordinary write path, so both ways of
    // filling the index rows are covered.
    creerMagasin(m_composites, fichier, compositesDeTest());
    m_composites->valider(projet, ecritures.mid(ecritures.size() / 2));
    QList<Ecriture> changements;
    // Takes every seventh document: 0 is deleted, 7 loses k, 14 gets k = 14 % 4 = 2, 21 is
    // deleted, and so on. From here the contents differ from those of m_magasin, so m_composites
    // can only be compared with its own evaluation without a plan.
    for (qsizetype i = 0; i < ecritures.size(); i += 7) {
        Ecriture e = ecritures[i];
        if (i % 3 == 0) {
            e.genre = Ecriture::Genre::Suppression;
        } else if (i % 3 == 1) {
            e.champs.retirer(QStringLiteral("k"));
        } else {
            e.champs.inserer(QStringLiteral("k"), Valeur(qint64(i % 4)));
        }
        changements.push_back(e);
    }
    m_composites->valider(projet, changements);
}

void TestPlanRequetes::clesDansLOrdreDesValeurs()
{
    Liste valeurs = valeursMelangees();
    // These nested values test where an inner list ends. [[1], 2] must sort before [[1, ""], 2],
    // so in the key the end of the inner list has to rank below a further element, even an empty
    // text.
    valeurs.push_back(Valeur(Liste{Valeur(Liste{Valeur(1)}), Valeur(2)}));
    valeurs.push_back(Valeur(Liste{Valeur(Liste{Valeur(1), Valeur("")}), Valeur(2)}));
    valeurs.push_back(Valeur(
        Carte{{QStringLiteral("a"), Valeur(Carte{{QString(), Valeur::octets(QByteArray("\0", 1))}})}}));
    // Covers each pair in both directions and each value with itself. A zero counts as much as a
    // sign: 3 and 3.0 must produce identical keys, otherwise an equality looked up through the
    // index would miss one of them.
    for (const Valeur& a : valeurs) {
        for (const Valeur& b : valeurs) {
            const QByteArray ca = cleIndex(a);
            const QByteArray cb = cleIndex(b);
            const int octets = signe(ca.compare(cb));
            const int valeursCompare = signe(comparerValeurs(a, b));
            if (octets != valeursCompare)
                QFAIL(qPrintable(QStringLiteral("%1 et %2 : clés %3, valeurs %4")
                                     .arg(QString::fromLatin1(ca.toHex()), QString::fromLatin1(cb.toHex()))
                                     .arg(octets)
                                     .arg(valeursCompare)));
        }
    }
    // Document names: segment by segment, not as one text.
    QVERIFY(cleNom(u"a/b") < cleNom(u"a-c"));
    // A document's key also sorts before the keys of documents beneath it, the shorter path being
    // a prefix of the longer one.
    QVERIFY(cleNom(u"a/b") < cleNom(u"a/b/c/d"));
}

// planParIndexComposites_data reuses these rows, so a filter added here is tried on both shared
// stores, with all the combinations of comparerTout each time.
void TestPlanRequetes::planEtMoteur_data()
{
    using Op = Filtre::Operateur;
    using C = Filtre::Composition;
    // The column is optional so that the absence of a filter can be a row like the others.
    QTest::addColumn<std::optional<Filtre>>("filtre");
    const Liste v = valeursMelangees();
    QTest::newRow("sans filtre") << std::optional<Filtre>();
    QTest::newRow("k == 1 (et 1.0)") << std::optional(champ("k", Op::Egal, Valeur(1)));
    QTest::newRow("v == null") << std::optional(champ("v", Op::Egal, Valeur(nullptr)));
    QTest::newRow("v IS_NAN") << std::optional(champ("v", Op::EstNaN));
    QTest::newRow("v IS_NOT_NULL") << std::optional(champ("v", Op::NEstPasNul));
    QTest::newRow("v IS_NOT_NAN") << std::optional(champ("v", Op::NEstPasNaN));
    QTest::newRow("k IN [0, 2.0]") << std::optional(
        champ("k", Op::Dans, Valeur(Liste{Valeur(0), Valeur(2.0)})));
    // Even positions give texts that no k holds. Odd ones give i / 50, that is 0, 1 or 2, each
    // repeated 25 times. The long list with its duplicates must still return every matching
    // document once.
    Liste beaucoup;
    for (int i = 0; i < 150; ++i)
        beaucoup.push_back(i % 2 ? Valeur(i / 50) : Valeur(QStringLiteral("v%1").arg(i)));
    QTest::newRow("k IN 150 valeurs") << std::optional(champ("k", Op::Dans, Valeur(beaucoup)));
    QTest::newRow("v > 1") << std::optional(champ("v", Op::Superieur, Valeur(1)));
    QTest::newRow("v <= 3.0") << std::optional(champ("v", Op::InferieurOuEgal, Valeur(3.0)));
    QTest::newRow("v < NaN") << std::optional(champ("v", Op::Inferieur, Valeur(std::nan(""))));
    QTest::newRow("v >= \"a\"") << std::optional(champ("v", Op::SuperieurOuEgal, Valeur("a")));
    QTest::newRow("v < [1]") << std::optional(champ("v", Op::Inferieur, Valeur(Liste{Valeur(1)})));
    QTest::newRow("v >= null") << std::optional(champ("v", Op::SuperieurOuEgal, Valeur(nullptr)));
    QTest::newRow("v != 3") << std::optional(champ("v", Op::Different, Valeur(3)));
    QTest::newRow("k NOT_IN [1, 3]") << std::optional(
        champ("k", Op::PasDans, Valeur(Liste{Valeur(1), Valeur(3)})));
    QTest::newRow("k NOT_IN [null]") << std::optional(
        champ("k", Op::PasDans, Valeur(Liste{Valeur(nullptr)})));
    QTest::newRow("tags ARRAY_CONTAINS t1")
        << std::optional(champ("tags", Op::TableauContient, Valeur("t1")));
    QTest::newRow("tags ARRAY_CONTAINS_ANY")
        << std::optional(champ("tags", Op::TableauContientUnDe, Valeur(Liste{Valeur("t0"), Valeur("t2")})));
    QTest::newRow("m.x == 2") << std::optional(champ("m.x", Op::Egal, Valeur(2)));
    QTest::newRow("m == {x: 1}") << std::optional(
        champ("m", Op::Egal, Valeur(Carte{{QStringLiteral("x"), Valeur(1)}})));
    // The reference is a short path and names no generated document, so the bound lies between two
    // existing names.
    QTest::newRow("__name__ > c/d500") << std::optional(
        champ("__name__", Op::Superieur, Valeur(ReferenceDocument{QStringLiteral("c/d500")})));
    // The list mixes a bare id with a full resource name, two ways to designate a document that
    // both evaluations must resolve alike.
    QTest::newRow("__name__ IN") << std::optional(
        champ("__name__", Op::Dans,
              Valeur(Liste{Valeur(ReferenceDocument{QStringLiteral("d000")}),
                           Valeur(ReferenceDocument{nomComplet(QStringLiteral("g/x/c/d623"))})})));
    // The bound belongs to a different project from the one queried. Whether the result is an
    // answer or an error, the two evaluations have to agree on it.
    QTest::newRow("__name__ d'un autre projet") << std::optional(
        champ("__name__", Op::SuperieurOuEgal,
              Valeur(ReferenceDocument{nomDocument(QStringLiteral("autre"), QStringLiteral("c/d1"))})));
    QTest::newRow("k == 1 ET v > 0") << std::optional(
        composite(C::Et, {champ("k", Op::Egal, Valeur(1)), champ("v", Op::Superieur, Valeur(0))}));
    // The first two conditions say the same thing with an integer and a double, so together they
    // must not exclude what either would accept alone.
    QTest::newRow("k == 2 ET k == 2.0 ET m.x IN")
        << std::optional(composite(C::Et, {champ("k", Op::Egal, Valeur(2)), champ("k", Op::Egal, Valeur(2.0)),
                                           champ("m.x", Op::Dans, Valeur(Liste{Valeur(0), Valeur(1)}))}));
    QTest::newRow("k == 1 OU v == true") << std::optional(
        composite(C::Ou, {champ("k", Op::Egal, Valeur(1)), champ("v", Op::Egal, Valeur(true))}));
    // A disjunction inside a conjunction, whose branches are an array test and a null test on
    // another field: a plan that used the condition on k alone would return too many documents
    // unless the rest is tested as well.
    QTest::newRow("k == 0 ET (tags OU v IS_NULL)") << std::optional(composite(
        C::Et,
        {champ("k", Op::Egal, Valeur(0)),
         composite(C::Ou, {champ("tags", Op::TableauContient, Valeur("t0")), champ("v", Op::EstNul)})}));
}

void TestPlanRequetes::planEtMoteur()
{
    QFETCH(std::optional<Filtre>, filtre);
    comparerTout(*m_magasin, filtre);
}

void TestPlanRequetes::agregationsParLePlan()
{
    // champ is filled in for counts too, although only the sum needs it. jusquA caps a count and
    // is left unset by default.
    const auto agregation = [](GenreAgregation genre, std::optional<qint64> jusquA = {}) {
        Agregation a;
        a.alias = QStringLiteral("a");
        a.genre = genre;
        a.champ = CheminChamp{{QStringLiteral("k")}, QStringLiteral("k")};
        a.jusquA = jusquA;
        return a;
    };
    RequeteStructuree q;
    q.collectionId = QStringLiteral("c");
    q.descendants = true;
    q.filtre = champ("k", Filtre::Operateur::Dans, Valeur(Liste{Valeur(1), Valeur(2)}));
    const ResultatRequete tous = m_magasin->executerSansPlan(projet, q);
    // Makes sure the figures below mean something: the capped count needs at least four documents,
    // and an offset of 3 followed by a limit of 5 needs at least eight.
    QVERIFY(tous.documents.size() > 10);
    qint64 sommeEntiere = 0;
    // k is stored sometimes as an integer and sometimes as a double, hence the reading through
    // versReel. The filter keeps only 1 and 2, so the conversion back to an integer loses nothing.
    for (const DocumentStocke& d : tous.documents)
        sommeEntiere += qint64(d.champs.valeur(QStringLiteral("k")).versReel());
    const auto un = [&](const Agregation& a) {
        return m_magasin->agreger(projet, q, {a}).valeur(QStringLiteral("a"));
    };
    QCOMPARE(un(agregation(GenreAgregation::Compte)), Valeur(qint64(tous.documents.size())));
    QCOMPARE(un(agregation(GenreAgregation::Compte, 4)), Valeur(4));
    QCOMPARE(un(agregation(GenreAgregation::Somme)).versReel(), double(sommeEntiere));
    // The aggregate must apply offset and limit before counting: more than ten documents match, so
    // skipping three still leaves the five that the limit allows.
    q.decalage = 3;
    q.limite = 5;
    QCOMPARE(un(agregation(GenreAgregation::Compte)), Valeur(5));
    // Only the last two documents remain after this offset. The limit of 5 still applies, so the
    // count must be 2 and not the limit.
    q.decalage = qint64(tous.documents.size()) - 2;
    QCOMPARE(un(agregation(GenreAgregation::Compte)), Valeur(2));
    q.filtre = champ("tags", Filtre::Operateur::TableauContient, Valeur("t1")); // counted by the engine
    // Offset and limit are cleared because the same q is now compared over the whole result.
    q.decalage = 0;
    q.limite.reset();
    QCOMPARE(un(agregation(GenreAgregation::Compte)),
             Valeur(qint64(m_magasin->executerSansPlan(projet, q).documents.size())));
}

void TestPlanRequetes::migrationDUnDossierExistant()
{
    // A documents file as written before the query index: the documents table alone, version 1.
    const QString fichier = m_dossier.filePath(QStringLiteral("ancien.sqlite"));
    {
        // Kept in an inner block so that the connection and its statement are gone before the
        // store opens the file and migrates it.
        ConnexionSqlite c(fichier);
        c.executerScript(
            QStringLiteral("CREATE TABLE documents (projet TEXT NOT NULL, chemin TEXT NOT NULL, parent TEXT "
                           "NOT NULL, collection TEXT NOT NULL,"
                           "  champs TEXT NOT NULL, creation_us INTEGER NOT NULL, modification_us INTEGER "
                           "NOT NULL, PRIMARY KEY (projet, chemin));"
                           "CREATE INDEX documents_par_collection ON documents (projet, parent, collection);"
                           "CREATE INDEX documents_par_groupe ON documents (projet, collection, parent);"
                           "PRAGMA user_version=1;"));
        RequeteSqlite r = c.preparer(QStringLiteral("INSERT INTO documents VALUES (?, ?, ?, ?, ?, 1, 2)"));
        for (const Ecriture& e : collectionGeneree()) {
            // The parent column is NOT NULL, so when parentDe gives a null text an empty one is
            // bound in its place.
            r.lierTout(projet, e.chemin,
                       parentDe(e.chemin).isNull() ? QStringLiteral("") : parentDe(e.chemin),
                       collectionDe(e.chemin));
            // The fields are already encoded as UTF-8, so they are bound separately as the fifth
            // parameter, after lierTout has set the first four. The two timestamps are constants
            // in the statement.
            r.lierTexteUtf8(5, DepotDocuments::encoderChamps(e.champs));
            r.executer();
        }
    }
    // Both messages must be announced before the store is opened. QTest fails the test if an
    // announced message never comes, so these lines also prove that the indexing took place.
    QTest::ignoreMessage(
        QtInfoMsg, QRegularExpression(QStringLiteral("Index des requêtes : indexation de \\d+ documents")));
    QTest::ignoreMessage(QtInfoMsg,
                         QRegularExpression(QStringLiteral("Index des requêtes : \\d+ documents indexés")));
    std::unique_ptr<MagasinDocuments> migre;
    creerMagasin(migre, fichier);
    for (const std::optional<Filtre>& f :
         {std::optional<Filtre>(), std::optional(champ("k", Filtre::Operateur::Egal, Valeur(1))),
          std::optional(champ("v", Filtre::Operateur::Superieur, Valeur(0))),
          std::optional(champ("tags", Filtre::Operateur::TableauContient, Valeur("t2")))}) {
        comparerTout(*migre, f);
        // A failure inside comparerTout does not stop this loop by itself; without the return, the
        // remaining filters would run on after it.
        if (QTest::currentTestFailed())
            return;
        // The migrated folder answers as the folder written today does.
        RequeteStructuree q;
        q.collectionId = QStringLiteral("c");
        q.descendants = true;
        q.filtre = f;
        // The order on v has many equal or missing values, so agreement between the two stores
        // also covers how ties are settled.
        q.tris = {tri("v", true)};
        QCOMPARE(decrire(migre->executer(projet, q)), decrire(m_magasin->executer(projet, q)));
    }
    // Closes the store before the file is read directly below. The schema number has gone from 1
    // to 3 in a single opening.
    migre.reset();
    QCOMPARE(ConnexionSqlite(fichier).versionUtilisateur(), 3); // migrated once
}

namespace
{

// Returns the first column of the first row, so it suits queries such as a count(*) that always
// give one row.
qint64 compter(ConnexionSqlite& c, const QString& sql)
{
    RequeteSqlite r = c.preparer(sql);
    r.etape();
    return r.entier(0);
}

} // namespace

// A documents file as the store wrote it before the integer keys (version 2: documents keyed by
// project and path, index rows carrying the path), with declared composite indexes: rebuilt at open,
// every row kept, its composite indexes still driving queries.
void TestPlanRequetes::migrationVersLesClesEntieres()
{
    const QString fichier = m_dossier.filePath(QStringLiteral("version2.sqlite"));
    std::unique_ptr<MagasinDocuments> magasin;
    // The file is first produced by the current store, then taken back to the older layout by the
    // script below. That way it starts with complete and correct index rows whose number can be
    // compared after the rebuild.
    creerMagasin(magasin, fichier, compositesDeTest());
    magasin->valider(projet, collectionGeneree());
    // The store has to let go of the file before its tables are replaced through another
    // connection.
    magasin.reset();
    qint64 lignesIndex = 0;
    qint64 lignesComposites = 0;
    {
        ConnexionSqlite c(fichier);
        QString colonnes;
        // Builds " c0, c1, ..., c7,", one column for each of the eight fields an index may have; a
        // declaration with nine is among those refused in indexCompositesDeclaresEtRetires. The
        // select list needs the same columns with a table prefix, so replacing " c" by " i.c"
        // turns it into " i.c0, i.c1, ...".
        for (int i = 0; i < 8; ++i)
            colonnes += QStringLiteral(" c%1,").arg(i);
        // Copies each table into its older form, with the join on d.id = i.doc turning the integer
        // key back into a path, then drops the current tables and renames the copies. The joins
        // have to come before the drops, as they read the id column that the copy of documents no
        // longer has. Only one of the SQL indexes on index_composites is recreated, so the opening
        // below has to create the others itself.
        c.executerScript(
            QStringLiteral(
                "BEGIN;"
                "CREATE TABLE documents_2 (projet TEXT NOT NULL, chemin TEXT NOT NULL, parent TEXT NOT NULL,"
                "  collection TEXT NOT NULL, champs TEXT NOT NULL, creation_us INTEGER NOT NULL,"
                "  modification_us INTEGER NOT NULL, PRIMARY KEY (projet, chemin));"
                "INSERT INTO documents_2 SELECT projet, chemin, parent, collection, champs, creation_us,"
                "  modification_us FROM documents;"
                "CREATE TABLE index_champs_2 (projet TEXT NOT NULL, chemin TEXT NOT NULL, champ TEXT NOT "
                "NULL,"
                "  collection TEXT NOT NULL, parent TEXT NOT NULL, cle BLOB NOT NULL, nom BLOB NOT NULL,"
                "  PRIMARY KEY (projet, chemin, champ)) WITHOUT ROWID;"
                "INSERT INTO index_champs_2 SELECT i.projet, d.chemin, i.champ, i.collection, i.parent, "
                "i.cle,"
                "  i.nom FROM index_champs AS i JOIN documents AS d ON d.id = i.doc;"
                "CREATE TABLE index_composites_2 (projet TEXT NOT NULL, chemin TEXT NOT NULL,"
                "  composite INTEGER NOT NULL, parent TEXT NOT NULL,%1 nom BLOB NOT NULL,"
                "  PRIMARY KEY (projet, chemin, composite)) WITHOUT ROWID;"
                "INSERT INTO index_composites_2 SELECT i.projet, d.chemin, i.composite, i.parent,%2 i.nom"
                "  FROM index_composites AS i JOIN documents AS d ON d.id = i.doc;"
                "DROP TABLE documents; DROP TABLE index_champs; DROP TABLE index_composites;"
                "ALTER TABLE documents_2 RENAME TO documents;"
                "ALTER TABLE index_champs_2 RENAME TO index_champs;"
                "ALTER TABLE index_composites_2 RENAME TO index_composites;"
                "CREATE INDEX documents_par_collection ON documents (projet, parent, collection);"
                "CREATE INDEX documents_par_groupe ON documents (projet, collection, parent);"
                "CREATE INDEX index_champs_collection ON index_champs (projet, collection, parent, champ,"
                "  cle, nom);"
                "CREATE INDEX index_champs_groupe ON index_champs (projet, collection, champ, cle, nom);"
                "CREATE INDEX index_composite_1 ON index_composites (projet, parent, c0, c1, nom)"
                "  WHERE composite = 1;"
                "PRAGMA user_version = 2;"
                "COMMIT;")
                .arg(colonnes, QString(colonnes).replace(QStringLiteral(" c"), QStringLiteral(" i.c"))));
        // Counted on the older layout, before the rebuild, to be compared with the same counts
        // afterwards.
        lignesIndex = compter(c, QStringLiteral("SELECT count(*) FROM index_champs"));
        lignesComposites = compter(c, QStringLiteral("SELECT count(*) FROM index_composites"));
    }
    // Guards the later comparison, which would prove little if there were hardly any composite
    // rows to preserve.
    QVERIFY(lignesComposites > 100);

    // Opened first without declarations (an administration command): those of the file are kept.
    QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral(
                                        "Clés des documents : reconstruction de \\d+ documents")));
    QTest::ignoreMessage(
        QtInfoMsg, QRegularExpression(QStringLiteral("Clés des documents : \\d+ documents reconstruits")));
    // No list is passed, which differs from passing an empty one: the ten declared indexes must
    // survive this opening.
    creerMagasin(magasin, fichier);
    {
        ConnexionSqlite c(fichier);
        QCOMPARE(c.versionUtilisateur(), 3);
        QCOMPARE(compter(c, QStringLiteral("SELECT count(*) FROM index_champs")), lignesIndex);
        QCOMPARE(compter(c, QStringLiteral("SELECT count(*) FROM index_composites")), lignesComposites);
        // In LIKE an underscore matches any one character, so the pattern also fits the table name
        // index_composites. The condition on type keeps the table itself out of the count.
        QCOMPARE(compter(c, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND "
                                           "name LIKE 'index_composite_%'")),
                 qint64(compositesDeTest().size()));
    }
    for (const std::optional<Filtre>& f :
         {std::optional<Filtre>(), std::optional(champ("k", Filtre::Operateur::Egal, Valeur(1))),
          std::optional(champ("m.x", Filtre::Operateur::Egal, Valeur(2)))}) {
        comparerTout(*magasin, f);
        if (QTest::currentTestFailed())
            return;
        // comparerTout only shows that the migrated store agrees with itself. This query sets it
        // against m_magasin, which holds the same generated documents and was never migrated.
        RequeteStructuree q;
        q.collectionId = QStringLiteral("c");
        q.descendants = true;
        q.filtre = f;
        q.tris = {tri("v", true)};
        QCOMPARE(decrire(magasin->executer(projet, q)), decrire(m_magasin->executer(projet, q)));
    }
    // Written, updated and deleted after the migration: the new keys follow.
    QList<Ecriture> changements = collectionGeneree().mid(0, 30);
    // Odd positions are deleted. Even ones get k = i % 4, which is 0 or 2 and never 1, so the
    // rewritten documents leave the result of k == 1 while c/nouveau enters it. The last
    // comparison therefore depends on old index rows being removed as well as new ones being
    // added.
    for (qsizetype i = 0; i < changements.size(); ++i) {
        if (i % 2)
            changements[i].genre = Ecriture::Genre::Suppression;
        else
            changements[i].champs.inserer(QStringLiteral("k"), Valeur(qint64(i % 4)));
    }
    changements.push_back(miseAJour(QStringLiteral("c/nouveau"), Carte{{QStringLiteral("k"), Valeur(1)},
                                                                       {QStringLiteral("v"), Valeur(1)}}));
    magasin->valider(projet, changements);
    comparerTout(*magasin, champ("k", Filtre::Operateur::Egal, Valeur(1)));
}

void TestPlanRequetes::documentIllisibleLaisseDeCote()
{
    const QString fichier = m_dossier.filePath(QStringLiteral("illisible.sqlite"));
    std::unique_ptr<MagasinDocuments> magasin;
    creerMagasin(magasin, fichier);
    QList<Ecriture> ecritures;
    // Only "b" has a different owner, so an equality on that field can select it without touching
    // the two documents damaged below.
    for (const char* id : {"a", "b", "c", "d"})
        ecritures.push_back(miseAJour(QStringLiteral("boutiques/") + QLatin1String(id),
                                      Carte{{QStringLiteral("proprietaire_uid"),
                                             Valeur(QLatin1String(id) == QLatin1String("b") ? "B" : "A")},
                                            {QStringLiteral("tags"), Valeur(Liste{Valeur("x")})}}));
    magasin->valider(projet, ecritures);
    {
        // Two stored documents the store cannot read, written behind its back.
        ConnexionSqlite c(fichier);
        // Changes the champs column alone: the index rows written by valider remain, so the index
        // still lists both documents. The first text is JSON cut short; the second is well-formed
        // JSON whose integer cannot be converted, so two different stages of decoding are tried.
        c.preparer(QStringLiteral("UPDATE documents SET champs = ? WHERE chemin = ?"))
            .lierTout(QStringLiteral(R"({"proprietaire_uid":)"), QStringLiteral("boutiques/a"))
            .executer();
        c.preparer(QStringLiteral("UPDATE documents SET champs = ? WHERE chemin = ?"))
            .lierTout(QStringLiteral(R"({"proprietaire_uid":{"integerValue":"pas un nombre"}})"),
                      QStringLiteral("boutiques/c"))
            .executer();
    }
    RequeteStructuree q;
    q.collectionId = QStringLiteral("boutiques");
    const QRegularExpression avertissement(
        QStringLiteral("Document illisible, laissé hors de la réponse : .*boutiques/[ac]"));
    // Read by the plan alone (equality on the index): the unreadable ones are never decoded.
    q.filtre = champ("proprietaire_uid", Filtre::Operateur::Egal, Valeur("B"));
    QCOMPARE(decrire(magasin->executer(projet, q)), QStringLiteral("0 ignorés : boutiques/b"));
    // Decoded to be tested or answered: logged and left out.
    for (const std::optional<Filtre>& f :
         {std::optional<Filtre>(),
          std::optional(champ("tags", Filtre::Operateur::TableauContient, Valeur("x")))}) {
        // Without a filter and with the array test, the documents have to be decoded, so a and c
        // are met and only b and d can be answered.
        q.filtre = f;
        // One call accounts for one message, and each run meets two unreadable documents, hence
        // two calls before every execution. A warning too few would fail the test.
        QTest::ignoreMessage(QtWarningMsg, avertissement);
        QTest::ignoreMessage(QtWarningMsg, avertissement);
        QCOMPARE(decrire(magasin->executer(projet, q)),
                 QStringLiteral("0 ignorés : boutiques/b,boutiques/d"));
        // The evaluation without a plan decodes the documents again and logs its own two warnings,
        // so they are announced anew.
        QTest::ignoreMessage(QtWarningMsg, avertissement);
        QTest::ignoreMessage(QtWarningMsg, avertissement);
        QCOMPARE(decrire(magasin->executerSansPlan(projet, q)),
                 QStringLiteral("0 ignorés : boutiques/b,boutiques/d"));
    }
    Agregation somme;
    somme.alias = QStringLiteral("n");
    // An average over x, a field that none of these documents has, must be null and not zero. q
    // still carries the array filter from the last turn of the loop, so the unreadable documents
    // are met here as well.
    somme.genre = GenreAgregation::Moyenne;
    somme.champ = CheminChamp{{QStringLiteral("x")}, QStringLiteral("x")};
    QTest::ignoreMessage(QtWarningMsg, avertissement);
    QTest::ignoreMessage(QtWarningMsg, avertissement);
    QCOMPARE(magasin->agreger(projet, q, {somme}).valeur(QStringLiteral("n")), Valeur(nullptr));
}

void TestPlanRequetes::planParIndexComposites_data()
{
    // The same filters as for the store without composite indexes, so a difference between the two
    // slots points to the use of those indexes.
    planEtMoteur_data();
}

void TestPlanRequetes::planParIndexComposites()
{
    QFETCH(std::optional<Filtre>, filtre);
    // This store was filled partly before and partly after its indexes were declared, then updated
    // and deleted from, so stale or absent index rows would show up as a difference.
    comparerTout(*m_composites, filtre);
}

void TestPlanRequetes::indexCompositesDeclaresEtRetires()
{
    const QString fichier = m_dossier.filePath(QStringLiteral("declarations.sqlite"));
    std::unique_ptr<MagasinDocuments> magasin;
    creerMagasin(magasin, fichier,
                 QList<IndexComposite>{indexComposite("c", false, {{"k", false}, {"v", false}})});
    magasin->valider(projet, collectionGeneree());
    // The starting count for the checks below. The index covers k and v together, and the test
    // that it exceeds ten keeps a nearly empty index from passing.
    const qint64 avecKEtV = lignesComposites(fichier);
    QVERIFY(avecKEtV > 10);

    RequeteStructuree q;
    q.collectionId = QStringLiteral("c");
    q.filtre = champ("k", Filtre::Operateur::Egal, Valeur(1));
    // The declared index has v ascending and the query asks for it descending, so the index can
    // only serve by being read backwards.
    q.tris = {tri("v", true)};
    q.limite = 4;
    const QString attendu = decrire(magasin->executerSansPlan(projet, q));
    QCOMPARE(decrire(magasin->executer(projet, q)), attendu);

    // Opened without declarations (an administration command): the file's are kept and maintained.
    creerMagasin(magasin, fichier);
    magasin->valider(projet,
                     {miseAJour(QStringLiteral("c/nouveau"),
                                Carte{{QStringLiteral("k"), Valeur(1)}, {QStringLiteral("v"), Valeur(1)}})});
    // The new document has both k and v, so it must add exactly one row even though this opening
    // declared nothing.
    QCOMPARE(lignesComposites(fichier), avecKEtV + 1);
    QCOMPARE(decrire(magasin->executer(projet, q)), decrire(magasin->executerSansPlan(projet, q)));

    // Declared again with another index: the old one is dropped, the new one filled.
    QTest::ignoreMessage(QtInfoMsg,
                         QRegularExpression(QStringLiteral("Index composite retiré : c : k ASC, v ASC")));
    // The list replaces the earlier one: the message announced above reports the index that is no
    // longer declared.
    creerMagasin(magasin, fichier,
                 QList<IndexComposite>{indexComposite("c", false, {{"k", false}, {"m.x", true}})});
    // The new index on k and m.x does not provide the order on v. The query must still fill its
    // limit of four, by some other path.
    QCOMPARE(magasin->executer(projet, q).documents.size(), 4);
    magasin.reset();
    RequeteSqlite r = ConnexionSqlite(fichier).preparer(
        QStringLiteral("SELECT count(*), count(DISTINCT composite) FROM index_composites"));
    QVERIFY(r.etape());
    // Fewer generated documents have m.x than v, so the new index must be smaller than the old
    // one. Finding a single composite number below shows that no rows of the removed index remain.
    QVERIFY(r.entier(0) > 0 && r.entier(0) < avecKEtV);
    QCOMPARE(r.entier(1), 1);
    // Ends the statement's reading of the file before the attempts below open it again.
    r.reinitialiser();

    // Refused declarations.
    for (const IndexComposite& invalide :
         {indexComposite("c", false, {}), indexComposite("c", false, {{"k", false}, {"k", true}}),
          indexComposite("c", false, {{"__name__", false}}), indexComposite("", false, {{"k", false}}),
          indexComposite("c", false,
                         {{"a", false},
                          {"b", false},
                          {"c", false},
                          {"d", false},
                          {"e", false},
                          {"f", false},
                          {"g", false},
                          {"h", false},
                          {"i", false}})})
        QVERIFY_THROWS_EXCEPTION(ErreurBackend,
                                 creerMagasin(magasin, fichier, QList<IndexComposite>{invalide}));
}

// The lists of the application, as they query the servers (their full order given), each driven by one
// of the indexes the servers declare, SQL alone deciding the filter.
void TestPlanRequetes::requetesDeLApplicationParIndexComposites_data()
{
    using Op = Filtre::Operateur;
    using C = Filtre::Composition;
    // The index column holds the text that definition() gives for the expected index. It must
    // match character for character, field order and directions included.
    QTest::addColumn<QString>("collection");
    QTest::addColumn<std::optional<Filtre>>("filtre");
    QTest::addColumn<QList<Tri>>("tris");
    QTest::addColumn<QString>("index");
    // One instant serves as both bounds of the date range. No document is read by this test, so
    // only the shape of the range matters to the planner.
    const Valeur jour(Horodatage(1765000000, 0));
    QTest::newRow("ventes d'un employé")
        << QStringLiteral("ventes") << std::optional(champ("employe_id", Op::Egal, Valeur("e1")))
        << QList<Tri>{tri("date", true), tri("__name__", true)}
        << QStringLiteral("ventes : employe_id ASC, date DESC");
    // The range is on the field that is also sorted, so it comes last in the index, after the
    // equality on client_id: the matching rows then lie together and already in order.
    QTest::newRow("ventes non soldées d'un client")
        << QStringLiteral("ventes")
        << std::optional(composite(C::Et, {champ("client_id", Op::Egal, Valeur("c1")),
                                           champ("solde_restant", Op::Superieur, Valeur(0))}))
        << QList<Tri>{tri("solde_restant"), tri("__name__")}
        << QStringLiteral("ventes : client_id ASC, solde_restant ASC");
    // Two equalities with an order on the name alone, so the expected index needs no further sort
    // field.
    QTest::newRow("session ouverte d'un employé")
        << QStringLiteral("sessions_caisse")
        << std::optional(composite(C::Et, {champ("employe_id", Op::Egal, Valeur("e1")),
                                           champ("statut", Op::Egal, Valeur("ouverte"))}))
        << QList<Tri>{tri("__name__")} << QStringLiteral("sessions_caisse : employe_id ASC, statut ASC");
    // Adds the same date range to the equalities it is given. They are taken by value, so
    // appending to them leaves the caller's list unchanged.
    const auto cloturees = [&jour](QList<Filtre> egalites) {
        egalites += {champ("date_cloture", Op::SuperieurOuEgal, jour),
                     champ("date_cloture", Op::InferieurOuEgal, jour)};
        return std::optional(composite(C::Et, egalites));
    };
    QTest::newRow("sessions clôturées")
        << QStringLiteral("sessions_caisse") << cloturees({champ("statut", Op::Egal, Valeur("cloturee"))})
        << QList<Tri>{tri("date_cloture", true), tri("__name__", true)}
        << QStringLiteral("sessions_caisse : statut ASC, date_cloture DESC");
    // An extra equality must lead to the index with three fields rather than the shorter one
    // expected by the previous row.
    QTest::newRow("sessions clôturées d'un employé")
        << QStringLiteral("sessions_caisse")
        << cloturees(
               {champ("statut", Op::Egal, Valeur("cloturee")), champ("employe_id", Op::Egal, Valeur("e1"))})
        << QList<Tri>{tri("date_cloture", true), tri("__name__", true)}
        << QStringLiteral("sessions_caisse : statut ASC, employe_id ASC, date_cloture DESC");
    QTest::newRow("avoirs disponibles d'un client")
        << QStringLiteral("avoirs")
        << std::optional(composite(C::Et, {champ("client_id", Op::Egal, Valeur("c1")),
                                           champ("statut", Op::Egal, Valeur("disponible"))}))
        << QList<Tri>{tri("date_creation"), tri("__name__")}
        << QStringLiteral("avoirs : client_id ASC, statut ASC, date_creation ASC");
    QTest::newRow("demandes de catalogue reçues")
        << QStringLiteral("demandes_catalogue") << std::optional(champ("statut", Op::Egal, Valeur("recue")))
        << QList<Tri>{tri("date_creation", true), tri("__name__", true)}
        << QStringLiteral("demandes_catalogue : statut ASC, date_creation DESC");
}

void TestPlanRequetes::requetesDeLApplicationParIndexComposites()
{
    QFETCH(QString, collection);
    QFETCH(std::optional<Filtre>, filtre);
    QFETCH(QList<Tri>, tris);
    QFETCH(QString, index);
    // Declared before the depot that is built on it, so it is destroyed after it. The file
    // receives no documents: the slot looks at the plan and runs no query.
    BaseSqlite base(
        std::make_unique<ConnexionSqlite>(m_dossier.filePath(QStringLiteral("application.sqlite"))));
    const DepotDocuments depot(base, indexCompositesDeclares());
    // Looks the index up by its definition. If the declarations change so that the text no longer
    // matches, the check below fails and prints the expected definition.
    const auto declare = std::find_if(depot.composites().cbegin(), depot.composites().cend(),
                                      [&index](const auto& c) { return c.index.definition() == index; });
    QVERIFY2(declare != depot.composites().cend(), qPrintable(index));

    RequeteStructuree q;
    q.parent = QStringLiteral("boutiques/b1");
    q.collectionId = collection;
    q.filtre = filtre;
    // The order is passed as a separate argument and q.tris stays empty, which is why the data
    // rows spell out the order in full, with __name__ at the end.
    const std::optional<PlanRequete> plan = planifier(q, tris, projet, depot.composites());
    QVERIFY(plan);
    // Finding the index's SQL name in the joins proves that the plan uses this index and not
    // merely some other one that would give the same documents.
    QVERIFY2(plan->jointures.contains(declare->nomSql()), qPrintable(plan->jointures));
    QVERIFY(plan->exact);
}

// Through the declared index, one employee's sales page by page as the engine alone gives them.
void TestPlanRequetes::ventesDUnEmployeParIndexComposite()
{
    std::unique_ptr<MagasinDocuments> magasin;
    creerMagasin(magasin, m_dossier.filePath(QStringLiteral("ventes.sqlite")), indexCompositesDeclares());
    QList<Ecriture> ventes;
    for (int i = 0; i < 60; ++i) {
        Carte champs{{QStringLiteral("employe_id"), Valeur(QStringLiteral("e%1").arg(i % 3))}};
        // Sales whose number is a multiple of 11 get no date. For the others the offset (i * 7919)
        // % 97 does not repeat below 97, 97 being prime: sale 1 gets 62, for instance. The dates
        // of the sixty sales are thus distinct and not in insertion order.
        if (i % 11 != 0)
            champs.inserer(QStringLiteral("date"), Valeur(Horodatage(1765000000 + (i * 7919) % 97, 0)));
        ventes.push_back(miseAJour(QStringLiteral("boutiques/b1/ventes/v%1").arg(i), std::move(champs)));
    }
    // Same employee and a date within the same span, but in another shop: it must not appear in
    // the pages of b1.
    ventes.push_back(miseAJour(QStringLiteral("boutiques/b2/ventes/v0"),
                               Carte{{QStringLiteral("employe_id"), Valeur("e1")},
                                     {QStringLiteral("date"), Valeur(Horodatage(1765000050, 0))}}));
    magasin->valider(projet, ventes);

    RequeteStructuree q;
    q.parent = QStringLiteral("boutiques/b1");
    q.collectionId = QStringLiteral("ventes");
    q.filtre = champ("employe_id", Filtre::Operateur::Egal, Valeur("e1"));
    q.tris = {tri("date", true)};
    q.limite = 6;
    // The employee has twenty of the sixty sales, so four pages of six are enough to reach the
    // end.
    for (int page = 0; page < 4; ++page) {
        const ResultatRequete attendu = magasin->executerSansPlan(projet, q);
        QCOMPARE(decrire(magasin->executer(projet, q)), decrire(attendu));
        if (attendu.documents.isEmpty())
            break;
        // The next page starts from the last date of the reference answer, not of the planned one.
        // As the dates in b1 are distinct, the date alone marks one position, and no second cursor
        // value is needed to separate equal sales.
        q.debut = Curseur{{attendu.documents.back().champs.valeur(QStringLiteral("date"))}, false};
    }
}

QTEST_GUILESS_MAIN(TestPlanRequetes)
#include "test_plan_requetes.moc"
