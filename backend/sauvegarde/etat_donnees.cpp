/*
 * Examines a data folder through read-only connections and reports its counts and its faults.
 * examinerDonnees requires the documents database, then passes each database present to
 * examinerBase, which checks its integrity, looks for its main table and counts its rows, and
 * finally it checks the key. They all fill the same EtatDonnees, whose list of problems grows so
 * that one fault does not hide the next. The listing of stored objects used by these checks also
 * serves fichiersObjets, and differencesComptages compares two sets of counts.
 */
#include "backend/sauvegarde/etat_donnees.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include "backend/auth/cle_signature.h"
#include "backend/auth/service_comptes.h"
#include "backend/serveur_backend.h"
#include "backend/storage/stockage_fichiers.h"
#include "platform/sqlite/connexion_sqlite.h"
#include "platform/sqlite/requete_sqlite.h"
#include "platform/values/erreur.h"

namespace
{

// One row of the table objets. lireObjets fills it by position, so the order of the fields must
// follow that of the selected columns.
struct FichierObjet {
    QString bucket;
    QString nom;
    qint64 taille = 0;
    QString md5; // base64, as the metadata keeps it
    qint64 generation = 0;
};

ConnexionSqlite ouvrirEnLecture(const QString& fichier)
{
    ConnexionSqlite::Options o;
    o.mode = ConnexionSqlite::Mode::LectureSeule;
    return ConnexionSqlite(fichier, o);
}

bool contientTable(ConnexionSqlite& base, const QString& table)
{
    RequeteSqlite r =
        base.preparer(QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?"));
    r.lierTout(table);
    return r.etape();
}

qint64 compterLignes(ConnexionSqlite& base, const QString& table)
{
    // A missing table counts as 0 instead of making the query fail.
    if (!contientTable(base, table))
        return 0;
    // The table's name is one of ours, never user text.
    RequeteSqlite r = base.preparer(QStringLiteral("SELECT count(*) FROM %1").arg(table));
    r.etape();
    return r.entier(0);
}

void verifierIntegrite(ConnexionSqlite& base, const QString& nom, QStringList& problemes)
{
    RequeteSqlite r = base.preparer(QStringLiteral("PRAGMA integrity_check"));
    // SQLite answers with a single row "ok" when the database is sound, otherwise with one row per
    // fault, and each of those becomes a problem.
    while (r.etape()) {
        const QString ligne = r.texte(0);
        if (ligne != QLatin1String("ok"))
            problemes << QStringLiteral("%1 : %2").arg(nom, ligne);
    }
}

// Without a condition, lists every object. The condition goes into the SQL as it stands and must
// hold exactly two placeholders, for the bucket and then the name.
QList<FichierObjet> lireObjets(ConnexionSqlite& base,
                               const QString& condition = {},
                               const QString& bucket = {},
                               const QString& nom = {})
{
    QList<FichierObjet> objets;
    if (!contientTable(base, QStringLiteral("objets")))
        return objets;
    RequeteSqlite r = base.preparer(
        QStringLiteral("SELECT bucket, nom, taille, md5, generation FROM objets %1 ORDER BY bucket, nom")
            .arg(condition));
    if (!condition.isEmpty())
        r.lierTout(bucket, nom);
    // Every row is gathered before the caller checks a file, so the listing is over when
    // verifierObjets queries an object again.
    while (r.etape())
        objets.append({r.texte(0), r.texte(1), r.entier(2), r.texte(3), r.entier(4)});
    return objets;
}

QString fichierDe(const FichierObjet& o)
{
    return StockageFichiers::nomFichierObjet(o.bucket, o.nom, o.generation);
}

bool fichierConforme(const QString& dossierObjets, const FichierObjet& o)
{
    QFile fichier(QDir(dossierObjets).filePath(fichierDe(o)));
    // The size is compared first, so a truncated file is refused without being hashed.
    if (!fichier.open(QIODevice::ReadOnly) || fichier.size() != o.taille)
        return false;
    QCryptographicHash md5(QCryptographicHash::Md5);
    return md5.addData(&fichier) && QString::fromLatin1(md5.result().toBase64()) == o.md5;
}

// A running server may replace or delete an object between the listing and the file's check: only
// an object that still has the same generation is at fault.
void verifierObjets(ConnexionSqlite& base, const QString& dossierObjets, QStringList& problemes)
{
    for (const FichierObjet& o : lireObjets(base)) {
        if (fichierConforme(dossierObjets, o))
            continue;
        // For an object listed at generation 5 whose file is missing, a row now at generation 6,
        // or no row at all, means that it changed meanwhile; a row still at 5 is a fault.
        const QList<FichierObjet> actuel =
            lireObjets(base, QStringLiteral("WHERE bucket = ? AND nom = ?"), o.bucket, o.nom);
        if (!actuel.isEmpty() && actuel.front().generation == o.generation)
            problemes << QStringLiteral("Fichier stocké manquant ou altéré : %1/%2").arg(o.bucket, o.nom);
    }
}

// The table that a server's first start makes in each database.
QString tablePrincipale(const QString& nom)
{
    if (nom == ServiceComptes::baseComptes)
        return QStringLiteral("comptes");
    if (nom == StockageFichiers::baseObjets)
        return QStringLiteral("objets");
    return QStringLiteral("documents");
}

// Opens the database as a server would, checks it and counts what it holds.
void examinerBase(const QDir& d, const QString& nom, EtatDonnees& etat)
{
    ConnexionSqlite base = ouvrirEnLecture(d.filePath(nom));
    verifierIntegrite(base, nom, etat.problemes);
    // Without this test, an empty database would pass the integrity check and have its missing
    // table counted as 0. The counts below are skipped, but the problem is recorded.
    if (!contientTable(base, tablePrincipale(nom))) {
        etat.problemes << QStringLiteral("%1 : ce n'est pas une base de talvo-serveur (table %2 absente)")
                              .arg(nom, tablePrincipale(nom));
        return;
    }
    if (nom == ServiceComptes::baseComptes) {
        etat.comptages.comptes = compterLignes(base, QStringLiteral("comptes"));
    } else if (nom == StockageFichiers::baseObjets) {
        etat.comptages.objetsStockes = compterLignes(base, QStringLiteral("objets"));
        verifierObjets(base, d.filePath(StockageFichiers::dossierObjets), etat.problemes);
    } else {
        // Each group gives one entry under "projet/collection", the same key as in the manifest,
        // so that differencesComptages can match them.
        RequeteSqlite r = base.preparer(
            QStringLiteral("SELECT projet, collection, count(*) FROM documents GROUP BY projet, collection"));
        while (r.etape())
            etat.comptages.documents.insert(r.texte(0) + QLatin1Char('/') + r.texte(1), r.entier(2));
    }
}

// The tokens' key, when the folder has one: a regular file that a server reads.
void verifierCle(const QString& chemin, QStringList& problemes)
{
    const QFileInfo info(chemin);
    // exists() follows links and is false for one whose target is gone; isSymLink() tells that
    // case from a key that is simply absent, which is no problem.
    if (!info.exists() && !info.isSymLink())
        return;
    if (info.isSymLink() || !info.isFile()) {
        problemes << QStringLiteral("Clé des jetons : %1 n'est pas un fichier ordinaire").arg(chemin);
        return;
    }
    try {
        // The key itself is dropped: all that matters is whether reading it throws.
        lireCleSignature(chemin);
    } catch (const Erreur& e) {
        problemes << e.message();
    }
}

} // namespace

QStringList basesDonnees()
{
    // The backup, the restore and the examination all loop over this list. A database added here
    // also needs its case in tablePrincipale and examinerBase, which treat an unknown name as the
    // documents database.
    return {ServeurBackend::baseDocuments, ServiceComptes::baseComptes, StockageFichiers::baseObjets};
}

void exigerDossierDonnees(const QString& dossier)
{
    if (!QFile::exists(ServeurBackend::fichierDocuments(dossier)))
        throw Erreur(QStringLiteral("%1 n'est pas un dossier de données de talvo-serveur (%2 absent).")
                         .arg(dossier, ServeurBackend::baseDocuments));
}

EtatDonnees examinerDonnees(const QString& dossier)
{
    exigerDossierDonnees(dossier);
    const QDir d(dossier);
    EtatDonnees etat;
    for (const QString& nom : basesDonnees()) {
        // Only the documents database is required, so another that is absent leaves its count at 0
        // without a problem.
        if (!d.exists(nom))
            continue;
        // Caught for each database separately, so that one that fails does not keep the others
        // from being examined.
        try {
            examinerBase(d, nom, etat);
        } catch (const Erreur& e) {
            etat.problemes << QStringLiteral("%1 : ne s'ouvre pas (%2)").arg(nom, e.message());
        }
    }
    verifierCle(d.filePath(fichierCleSignature), etat.problemes);
    return etat;
}

QStringList fichiersObjets(const QString& dossier)
{
    const QString base = QDir(dossier).filePath(StockageFichiers::baseObjets);
    // Tested beforehand because a read-only connection cannot create the missing database.
    if (!QFile::exists(base))
        return {};
    ConnexionSqlite connexion = ouvrirEnLecture(base);
    QStringList noms;
    for (const FichierObjet& o : lireObjets(connexion))
        noms << fichierDe(o);
    return noms;
}

QStringList differencesComptages(const ComptagesDonnees& attendus, const ComptagesDonnees& trouves)
{
    QStringList differences;
    const auto comparer = [&differences](const QString& quoi, qint64 attendu, qint64 trouve) {
        if (attendu != trouve)
            differences << QStringLiteral("%1 : %2 attendus, %3 trouvés").arg(quoi).arg(attendu).arg(trouve);
    };
    // Takes the collections of both sides, so one missing from either is compared with 0: 12 "a"
    // expected and 3 "b" found give two lines, 12 against 0 and 0 against 3.
    QSet<QString> collections;
    for (auto it = attendus.documents.cbegin(); it != attendus.documents.cend(); ++it)
        collections.insert(it.key());
    for (auto it = trouves.documents.cbegin(); it != trouves.documents.cend(); ++it)
        collections.insert(it.key());
    // A QSet has no fixed order; sorting makes the lines come out in the same order each time.
    QStringList triees(collections.cbegin(), collections.cend());
    triees.sort();
    for (const QString& c : triees)
        comparer(c, attendus.documents.value(c), trouves.documents.value(c));
    comparer(QStringLiteral("comptes"), attendus.comptes, trouves.comptes);
    comparer(QStringLiteral("fichiers stockés"), attendus.objetsStockes, trouves.objetsStockes);
    return differences;
}
