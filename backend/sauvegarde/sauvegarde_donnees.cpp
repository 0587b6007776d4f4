/*
 * Backs up a data folder into an archive and restores such an archive into a folder. Both prepare
 * everything in a temporary folder and run examinerDonnees on it before producing their result.
 * The manifest joins the two: the backup records names, sizes, checksums and counts, and the
 * restore checks each of them before it moves a file into place. The restore holds the folder's
 * lock, whereas the backup takes none and has to cope with stored files that change under it.
 */
#include "backend/sauvegarde/sauvegarde_donnees.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "backend/auth/cle_signature.h"
#include "backend/dossier_prive.h"
#include "backend/sauvegarde/archive_sauvegarde.h"
#include "backend/storage/stockage_fichiers.h"
#include "backend/verrou_donnees.h"
#include "platform/sqlite/connexion_sqlite.h"
#include "platform/sqlite/copie_en_ligne.h"
#include "platform/values/erreur.h"

namespace
{

// A server may replace or delete a stored file after the copy of their metadata: the copy is made
// again, this many times at most.
constexpr int kEssaisFichiersStockes = 5;

// Goes through a connection instead of copying the file, because recent writes may still be in the
// -wal journal, which a copy of the main file would miss.
void copierBase(const QString& source, const QString& destination)
{
    ConnexionSqlite::Options o;
    o.mode = ConnexionSqlite::Mode::LectureSeule;
    ConnexionSqlite connexion(source, o);
    copierBaseEnLigne(connexion, destination);
}

QPair<QByteArray, qint64> empreinte(const QString& chemin)
{
    QFile fichier(chemin);
    QCryptographicHash sha256(QCryptographicHash::Sha256);
    if (!fichier.open(QIODevice::ReadOnly) || !sha256.addData(&fichier))
        throw Erreur(QStringLiteral("Lecture impossible de %1.").arg(chemin));
    return {sha256.result().toHex(), fichier.size()};
}

// Copies the stored files that the copy of their metadata points to; false when one of them is gone.
bool copierFichiersStockes(const QDir& source, const QDir& copie, QStringList& noms)
{
    const QString depuis = source.filePath(StockageFichiers::dossierObjets);
    const QString vers = copie.filePath(StockageFichiers::dossierObjets);
    // Each attempt starts from an empty folder. QFile::copy does not overwrite, so files left by
    // an earlier attempt would make this one fail, and some may no longer be in the new metadata.
    QDir(vers).removeRecursively();
    creerDossierPrive(vers);
    QStringList copies;
    // The list comes from the copied database, which must therefore be in place before this call.
    for (const QString& nom : fichiersObjets(copie.path())) {
        const QString fichier = QDir(depuis).filePath(nom);
        if (!QFile::copy(fichier, QDir(vers).filePath(nom))) {
            // A file that has vanished calls for a new copy of the metadata; one that is still
            // there failed for another reason, which a new attempt is not expected to cure.
            if (!QFile::exists(fichier))
                return false;
            throw Erreur(QStringLiteral("Copie impossible de %1.").arg(fichier));
        }
        copies << StockageFichiers::dossierObjets + QLatin1Char('/') + nom;
    }
    // Added only once every file is copied, so an abandoned attempt leaves no names behind and a
    // retry adds no duplicates.
    noms << copies;
    return true;
}

// The names a backup holds: the databases, the key, the stored files (their names on disk).
bool nomDeSauvegarde(const QString& nom)
{
    // These names become paths under the extraction folder, hence the strict form: "stockage/", 64
    // lowercase hexadecimal digits, a dash and a number. A name such as "stockage/../x" does not
    // match.
    static const QRegularExpression fichierStocke(QStringLiteral("^stockage/[0-9a-f]{64}-[0-9]+$"));
    return basesDonnees().contains(nom) || nom == fichierCleSignature || fichierStocke.match(nom).hasMatch();
}

// What a data folder holds beside its lock, the databases' journals included.
QStringList contenuDonnees()
{
    QStringList noms;
    // The journals must leave with their database: SQLite could otherwise take an old -wal file
    // for that of the restored database.
    for (const QString& base : basesDonnees())
        noms << base << base + QStringLiteral("-wal") << base + QStringLiteral("-shm")
             << base + QStringLiteral("-journal");
    return noms << fichierCleSignature << StockageFichiers::dossierObjets;
}

void deplacer(const QString& depuis, const QString& vers, QList<QPair<QString, QString>>& faits)
{
    if (!QDir().rename(depuis, vers))
        throw Erreur(QStringLiteral("Déplacement impossible de %1 vers %2.").arg(depuis, vers));
    // Recorded only after the rename succeeded, so the list holds exactly the moves to undo, in
    // their order.
    faits.append({depuis, vers});
}

} // namespace

ManifesteSauvegarde sauvegarderDonnees(const QString& dossier, const QString& fichierArchive)
{
    exigerDossierDonnees(dossier);
    const QFileInfo cible(fichierArchive);
    if (cible.isDir())
        throw Erreur(QStringLiteral("%1 est un dossier : donnez le nom du fichier de sauvegarde.")
                         .arg(fichierArchive));
    // Placed beside the future archive, so that disk needs room for a full copy of the data as
    // well as the archive. The folder is removed on return and on a throw.
    QTemporaryDir travail(cible.absoluteDir().filePath(QStringLiteral(".talvo-sauvegarde-XXXXXX")));
    if (!travail.isValid())
        throw Erreur(
            QStringLiteral("Impossible de créer un dossier de travail dans %1.").arg(cible.absolutePath()));
    const QDir source(dossier);
    const QDir copie(travail.path());

    QStringList noms;
    for (const QString& base : basesDonnees()) {
        // The stored files' database is left for the loop below, which has to copy it together
        // with its files.
        if (base == StockageFichiers::baseObjets || !source.exists(base))
            continue;
        copierBase(source.filePath(base), copie.filePath(base));
        noms << base;
    }
    if (source.exists(fichierCleSignature)) {
        if (!QFile::copy(source.filePath(fichierCleSignature), copie.filePath(fichierCleSignature)))
            throw Erreur(QStringLiteral("Copie impossible de %1.").arg(source.filePath(fichierCleSignature)));
        noms << fichierCleSignature;
    }
    if (source.exists(StockageFichiers::baseObjets)) {
        // Each turn copies the metadata again and then the files it names; if a file is gone on
        // the fifth turn, the backup gives up.
        for (int essai = 1;; ++essai) {
            copierBase(source.filePath(StockageFichiers::baseObjets),
                       copie.filePath(StockageFichiers::baseObjets));
            if (copierFichiersStockes(source, copie, noms))
                break;
            if (essai == kEssaisFichiersStockes)
                throw Erreur(
                    QStringLiteral("Les fichiers stockés changent sans cesse pendant la copie : réessayez."));
        }
        noms << StockageFichiers::baseObjets;
    }

    // Examines the copy and not the source, which a server may still be changing, so the counts
    // describe exactly what goes into the archive.
    const EtatDonnees etat = examinerDonnees(copie.path());
    if (!etat.problemes.isEmpty())
        throw Erreur(QStringLiteral("La copie de %1 n'est pas intègre :\n%2")
                         .arg(dossier, etat.problemes.join(QLatin1Char('\n'))));
    ManifesteSauvegarde manifeste;
    manifeste.creeeLe = QDateTime::currentDateTimeUtc();
    manifeste.comptages = etat.comptages;
    QList<QPair<QString, QString>> entrees;
    for (const QString& nom : noms) {
        const QString chemin = copie.filePath(nom);
        // Hashes the copied files, the same ones the archive then reads; the working folder must
        // therefore last until the archive is written.
        const auto [sha256, taille] = empreinte(chemin);
        manifeste.fichiers.append({nom, taille, sha256});
        entrees.append({nom, chemin});
    }
    ecrireArchiveSauvegarde(fichierArchive, ManifesteSauvegarde::nomEntree, manifeste.versJson(), entrees);
    return manifeste;
}

ResumeRestauration restaurerDonnees(const QString& fichierArchive, const QString& dossier)
{
    // The whole archive is checked before the folder is touched: what it holds, then the manifest.
    LectureArchiveSauvegarde archive(fichierArchive);
    QHash<QString, qint64> tailles;
    for (const EntreeArchive& e : archive.entrees()) {
        if (!e.fichierOrdinaire)
            throw Erreur(
                QStringLiteral("Archive %1 invalide : l'entrée « %2 » n'est pas un fichier ordinaire.")
                    .arg(fichierArchive, e.nom));
        tailles.insert(e.nom, e.taille);
    }
    ResumeRestauration resume;
    resume.manifeste = ManifesteSauvegarde::depuisJson(archive.lire(ManifesteSauvegarde::nomEntree));
    const ManifesteSauvegarde& manifeste = resume.manifeste;
    // The manifest does not list itself, so its name is put in first; otherwise the last loop
    // would report it as unlisted.
    QStringList attendus{ManifesteSauvegarde::nomEntree};
    for (const FichierSauvegarde& f : manifeste.fichiers) {
        // A name listed twice is refused along with an unknown one, so each file is extracted
        // once.
        if (!nomDeSauvegarde(f.nom) || attendus.contains(f.nom))
            throw Erreur(
                QStringLiteral("Archive %1 invalide : entrée « %2 » inattendue.").arg(fichierArchive, f.nom));
        attendus << f.nom;
        if (!tailles.contains(f.nom))
            throw Erreur(
                QStringLiteral("Archive %1 altérée : entrée « %2 » absente.").arg(fichierArchive, f.nom));
        if (tailles.value(f.nom) != f.taille)
            throw Erreur(
                QStringLiteral("Archive %1 altérée : l'entrée « %2 » n'a pas la taille du manifeste.")
                    .arg(fichierArchive, f.nom));
    }
    // The check in the other direction: if the archive holds a and b while the manifest lists only
    // a, then b is refused.
    for (auto it = tailles.cbegin(); it != tailles.cend(); ++it)
        if (!attendus.contains(it.key()))
            throw Erreur(QStringLiteral("Archive %1 altérée : entrée « %2 » absente du manifeste.")
                             .arg(fichierArchive, it.key()));

    creerDossierPrive(dossier);
    // Kept until the function returns, so the extraction, the checks and the moves all happen
    // under the lock. The folder is created first because it may not exist yet.
    const std::unique_ptr<QLockFile> verrou = verrouillerDonnees(dossier);
    if (!verrou)
        throw Erreur(QStringLiteral("Un serveur utilise ce dossier de données : arrêtez-le d'abord."));
    // Inside the target folder, so that the final moves are renames within one file system.
    // Declared after the lock, it is removed before the lock is released.
    QTemporaryDir etape(QDir(dossier).filePath(QStringLiteral(".restauration-XXXXXX")));
    if (!etape.isValid())
        throw Erreur(QStringLiteral("Impossible de créer un dossier de travail dans %1.").arg(dossier));
    const QDir extraits(etape.path());
    // extraire does not create parent folders, so this one must exist before the first stored
    // file.
    creerDossierPrive(extraits.filePath(StockageFichiers::dossierObjets));
    for (const FichierSauvegarde& f : manifeste.fichiers) {
        // The manifest's size is also the limit: for 100 bytes announced, an entry of 101 throws
        // during extraction, and one of 99 is caught by the comparison below.
        const auto [sha256, taille] = archive.extraire(f.nom, extraits.filePath(f.nom), f.taille);
        if (sha256 != f.sha256 || taille != f.taille)
            throw Erreur(QStringLiteral("Archive %1 altérée : %2 ne correspond pas au manifeste.")
                             .arg(fichierArchive, f.nom));
    }
    const EtatDonnees etat = examinerDonnees(extraits.path());
    if (!etat.problemes.isEmpty())
        throw Erreur(QStringLiteral("Archive %1 : les données restaurées ne sont pas intègres :\n%2")
                         .arg(fichierArchive, etat.problemes.join(QLatin1Char('\n'))));
    // An absent accounts or stored files' database is no problem for examinerDonnees, but its
    // count of 0 shows up here against the manifest.
    const QStringList differences = differencesComptages(manifeste.comptages, etat.comptages);
    if (!differences.isEmpty())
        throw Erreur(QStringLiteral("Archive %1 altérée : les comptages diffèrent du manifeste :\n%2")
                         .arg(fichierArchive, differences.join(QLatin1Char('\n'))));

    const QDir cible(dossier);
    QList<QPair<QString, QString>> faits;
    try {
        // All the old content leaves before anything new comes in, so a journal without a
        // counterpart in the archive does not stay behind.
        for (const QString& nom : contenuDonnees()) {
            if (!QFileInfo::exists(cible.filePath(nom)))
                continue;
            // Created at the first item found, so restoring into an empty folder makes no such
            // directory and leaves ancienContenu empty.
            if (resume.ancienContenu.isEmpty()) {
                resume.ancienContenu = cible.filePath(
                    QStringLiteral("avant-restauration-") +
                    QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss")));
                creerDossierPrive(resume.ancienContenu);
            }
            deplacer(cible.filePath(nom), QDir(resume.ancienContenu).filePath(nom), faits);
        }
        for (const QString& nom : contenuDonnees())
            if (QFileInfo::exists(extraits.filePath(nom)))
                deplacer(extraits.filePath(nom), cible.filePath(nom), faits);
    } catch (const Erreur&) {
        // Undone from the last move to the first: the new files must give up their names before
        // the old ones can take them back. If the old database went out in move 1 and the new one
        // came in by move 2, undoing 1 first would find the name taken.
        for (auto it = faits.crbegin(); it != faits.crend(); ++it)
            QDir().rename(it->second, it->first);
        throw;
    }
    return resume;
}
