/*
 * Keeps each object as one row of the objets table plus one file whose name carries the
 * generation, so a new version never overwrites the old one. A write runs in a transaction: it
 * reads the current row, stores the new one, puts the file in place, commits, and only then
 * removes the previous file. Deletion likewise commits the loss of the row before it touches the
 * file. Readers first get the metadata from lire or consulter, then hand it to contenu or
 * contenuSiPresent, which work out the file's path from it. Writes, deletions and lire share
 * m_base, while consulter borrows a connection from m_lecteurs.
 */
#include "backend/storage/stockage_fichiers.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QUuid>

#include "backend/dossier_prive.h"
#include "backend/store/erreur_backend.h"
#include "platform/postgres/base_sql.h"
#include "platform/postgres/lecteurs_sql.h"
#include "platform/postgres/ouverture_base.h"
#include "platform/values/json_texte.h"
#include "platform/values/valeur.h"

namespace
{

// The order is a contract: lireObjet reads these columns by position and enregistrer binds its
// values in the same order, so a change here must be made in both, and in the number of "?" marks.
// The two key columns come first and the separator is exactly ", " because enregistrer splits on
// it and skips two names.
const QString colonnes = QStringLiteral(
    "bucket, nom, type_contenu, taille, md5, generation, metageneration, creation_us, modification_us, "
    "cache_control, content_disposition, content_encoding, content_language, metadonnees, jetons");

QByteArray metadonneesVersJson(const QList<QPair<QString, QString>>& metadonnees)
{
    Carte c;
    for (const auto& [cle, valeur] : metadonnees)
        c.inserer(cle, valeur);
    return versJsonTexte(c);
}

QList<QPair<QString, QString>> metadonneesDepuisJson(const QByteArray& json)
{
    QList<QPair<QString, QString>> liste;
    const Valeur metadonnees = depuisJsonTexte(json);
    for (const auto& [cle, valeur] : metadonnees.carte())
        liste.append({cle, valeur.versTexte()});
    return liste;
}

// SQLite receives a null text as NULL; the optional metadata columns hold "" instead.
QString texteNonNul(const QString& texte)
{
    // These columns are declared NOT NULL, so a NULL would make the whole insert fail.
    return texte.isNull() ? QStringLiteral("") : texte;
}

// Expects r to stand on a row selected with colonnes; positions start at 0 here, whereas the bound
// parameters of enregistrer start at 1.
ObjetStocke lireObjet(const RequeteSql& r)
{
    ObjetStocke o;
    o.bucket = r.texte(0);
    o.nom = r.texte(1);
    o.typeContenu = r.texte(2);
    o.taille = r.entier(3);
    o.md5 = r.texte(4);
    o.generation = r.entier(5);
    o.metageneration = r.entier(6);
    o.creation = Horodatage::depuisMicrosecondes(r.entier(7));
    o.modification = Horodatage::depuisMicrosecondes(r.entier(8));
    o.cacheControl = r.texte(9);
    o.contentDisposition = r.texte(10);
    o.contentEncoding = r.texte(11);
    o.contentLanguage = r.texte(12);
    o.metadonnees = metadonneesDepuisJson(r.texteUtf8(13));
    o.jetons = r.texte(14);
    return o;
}

std::optional<ObjetStocke> lireObjetDans(BaseSql& base, const QString& bucket, const QString& nom)
{
    // The statement stays cached on its connection. Bucket and name are the table's primary key,
    // so one step finds the only possible row, and the statement is reset once that row has been
    // copied out.
    auto& r = base.requeteEnCache(
        QStringLiteral("SELECT %1 FROM objets WHERE bucket = ? AND nom = ?").arg(colonnes));
    r.lierTout(bucket, nom);
    if (!r.etape())
        return std::nullopt;
    ObjetStocke o = lireObjet(r);
    r.reinitialiser();
    return o;
}

} // namespace

StockageFichiers::StockageFichiers(const QString& dossierDonnees,
                                   const QString& postgres,
                                   std::function<Horodatage()> horloge)
    : m_dossierObjets(QDir(dossierDonnees).filePath(dossierObjets))
    , m_horloge(std::move(horloge))
{
    creerDossierPrive(m_dossierObjets);
    QString fichier;
    // With a conninfo, fichier stays empty and no local database is prepared; the objects' bytes
    // go to m_dossierObjets in both cases.
    if (postgres.isEmpty()) {
        fichier = QDir(dossierDonnees).filePath(baseObjets);
        preparerBasePrivee(fichier);
    }
    m_base = ouvrirBaseSql(fichier, postgres);
    m_lecteurs = std::make_unique<LecteursSql>(fichier, postgres);
    // Runs at each start, hence IF NOT EXISTS. The primary key is also what the ON CONFLICT clause
    // of enregistrer relies on.
    creerSchema(*m_base, QStringLiteral(R"(
CREATE TABLE IF NOT EXISTS objets (
    bucket TEXT NOT NULL,
    nom TEXT NOT NULL,
    type_contenu TEXT NOT NULL,
    taille INTEGER NOT NULL,
    md5 TEXT NOT NULL,
    generation INTEGER NOT NULL,
    metageneration INTEGER NOT NULL,
    creation_us INTEGER NOT NULL,
    modification_us INTEGER NOT NULL,
    cache_control TEXT NOT NULL,
    content_disposition TEXT NOT NULL,
    content_encoding TEXT NOT NULL,
    content_language TEXT NOT NULL,
    metadonnees TEXT NOT NULL,
    jetons TEXT NOT NULL,
    PRIMARY KEY (bucket, nom)
);
)"));
}

// Defined here because the header only forward-declares BaseSql and LecteursSql, and unique_ptr
// needs the complete types to destroy them.
StockageFichiers::~StockageFichiers() = default;

void StockageFichiers::validerNom(const QString& nom)
{
    const auto refuser = [&nom](const QString& raison) {
        throw ErreurBackend(CodeStatut::ArgumentInvalide,
                            QStringLiteral("Nom d'objet invalide (%1) : %2").arg(raison, nom));
    };
    if (nom.isEmpty())
        refuser(QStringLiteral("vide"));
    // The limit counts UTF-8 bytes, not characters: 600 letters "é" make 1200 bytes and are
    // refused.
    if (nom.toUtf8().size() > 1024)
        refuser(QStringLiteral("plus de 1024 octets"));
    if (nom.startsWith(QLatin1Char('/')))
        refuser(QStringLiteral("chemin absolu"));
    for (const QChar c : nom)
        if (c.category() == QChar::Other_Control || c == QLatin1Char('\\'))
            refuser(QStringLiteral("caractère interdit"));
    // The split keeps empty parts, so "a//b" and "a/" are both refused, while "a/...b" passes.
    for (const QString& segment : nom.split(QLatin1Char('/')))
        if (segment.isEmpty() || segment == QLatin1String(".") || segment == QLatin1String(".."))
            refuser(QStringLiteral("segment « %1 »").arg(segment));
}

// The newline keeps pairs apart that would otherwise join into the same text, such as "a" + "bc"
// and "ab" + "c"; validerNom lets no newline into a name, so the last one is always the separator.
// The result is 64 hex digits, a dash and the generation in decimal.
QString StockageFichiers::nomFichierObjet(const QString& bucket, const QString& nom, qint64 generation)
{
    const QByteArray cle = bucket.toUtf8() + '\n' + nom.toUtf8();
    const QByteArray empreinte = QCryptographicHash::hash(cle, QCryptographicHash::Sha256).toHex();
    return QString::fromLatin1(empreinte) + QLatin1Char('-') + QString::number(generation);
}

QString StockageFichiers::cheminFichier(const ObjetStocke& o) const
{
    return QDir(m_dossierObjets).filePath(nomFichierObjet(o.bucket, o.nom, o.generation));
}

ObjetStocke StockageFichiers::ecrire(const QString& bucket,
                                     const QString& nom,
                                     const QByteArray& contenu,
                                     const DescriptionObjet& d)
{
    validerNom(nom);
    // Lives outside the lambda because the old file is removed after the commit; each attempt
    // assigns it again, so it matches the attempt that succeeded.
    std::optional<ObjetStocke> ancien;
    const ObjetStocke o = reessayerSiConflit([&] {
        TransactionSql transaction(*m_base);
        ancien = lire(bucket, nom);
        const qint64 maintenantUs = m_horloge().microsecondes();
        ObjetStocke o;
        o.bucket = bucket;
        o.nom = nom;
        o.typeContenu = d.typeContenu.isEmpty() ? QStringLiteral("application/octet-stream") : d.typeContenu;
        o.taille = contenu.size();
        o.md5 = QString::fromLatin1(QCryptographicHash::hash(contenu, QCryptographicHash::Md5).toBase64());
        // Generations of an existing object strictly increase, even if the clock stands still or
        // goes back: after 1000, a clock at 990 gives 1001 and a clock at 1005 gives 1005. The new
        // file therefore has a different name from the one it replaces.
        o.generation = ancien && ancien->generation >= maintenantUs ? ancien->generation + 1 : maintenantUs;
        // Both dates come from the generation rather than the clock, so they agree with it when it
        // was pushed forward; a replacement also restarts the creation date.
        o.creation = Horodatage::depuisMicrosecondes(o.generation);
        o.modification = o.creation;
        o.cacheControl = d.cacheControl;
        o.contentDisposition = d.contentDisposition;
        o.contentEncoding = d.contentEncoding.isEmpty() ? QStringLiteral("identity") : d.contentEncoding;
        o.contentLanguage = d.contentLanguage;
        o.metadonnees = d.metadonnees;
        o.jetons = ancien ? ancien->jetons : QUuid::createUuid().toString(QUuid::WithoutBraces);
        // The row first: a concurrent write of the same object waits for it, then loses and runs
        // again with the next generation, so no two writers share a file.
        enregistrer(o);
        const QString chemin = cheminFichier(o);
        // QSaveFile writes to a temporary file and renames it in commit, so a partial file never
        // appears under chemin. The permissions are set before the bytes are written, and a
        // failure throws before the row is committed.
        QSaveFile fichier(chemin);
        if (!fichier.open(QIODevice::WriteOnly) ||
            !fichier.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
            fichier.write(contenu) != contenu.size() || !fichier.commit())
            throw ErreurBackend(CodeStatut::Interne,
                                QStringLiteral("Écriture impossible de l'objet %1").arg(nom));
        // If the commit fails, no row points to the new file, so it is removed; the exception goes
        // on to reessayerSiConflit, which needs it to decide on another attempt.
        try {
            transaction.valider();
        } catch (...) {
            QFile::remove(chemin);
            throw;
        }
        return o;
    });
    // Only after the commit: until then the stored row still points to this file.
    if (ancien)
        QFile::remove(cheminFichier(*ancien));
    return o;
}

void StockageFichiers::enregistrer(const ObjetStocke& o)
{
    // Built once, on the first call. Skipping bucket and nom leaves 13 assignments of the form
    // "taille = excluded.taille", so a conflict on the key replaces the rest of the row.
    static const QString sql = [] {
        QStringList mises;
        for (const QString& c : colonnes.split(QStringLiteral(", ")).mid(2))
            mises.append(QStringLiteral("%1 = excluded.%1").arg(c));
        return QStringLiteral("INSERT INTO objets (%1) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) "
                              "ON CONFLICT (bucket, nom) DO UPDATE SET %2")
            .arg(colonnes, mises.join(QStringLiteral(", ")));
    }();
    auto& r = m_base->requeteEnCache(sql);
    r.lierTout(o.bucket, o.nom, o.typeContenu, o.taille, o.md5, o.generation, o.metageneration,
               o.creation.microsecondes(), o.modification.microsecondes(), texteNonNul(o.cacheControl),
               texteNonNul(o.contentDisposition), texteNonNul(o.contentEncoding),
               texteNonNul(o.contentLanguage));
    // lierTout has filled parameters 1 to 13; these are the last two of the 15.
    r.lierTexteUtf8(14, metadonneesVersJson(o.metadonnees));
    r.lier(15, o.jetons);
    r.executer();
}

// Uses the writing connection, so that ecrire and supprimer read the row inside their own
// transaction.
std::optional<ObjetStocke> StockageFichiers::lire(const QString& bucket, const QString& nom)
{
    return lireObjetDans(*m_base, bucket, nom);
}

std::optional<ObjetStocke> StockageFichiers::consulter(const QString& bucket, const QString& nom)
{
    std::unique_ptr<BaseSql> base = m_lecteurs->prendre();
    std::optional<ObjetStocke> objet = lireObjetDans(*base, bucket, nom); // a failed connection is dropped
    m_lecteurs->rendre(std::move(base));
    return objet;
}

// For callers to whom a missing file is an error; contenuSiPresent tells that case apart.
QByteArray StockageFichiers::contenu(const ObjetStocke& objet) const
{
    std::optional<QByteArray> octets = contenuSiPresent(objet);
    if (!octets)
        throw ErreurBackend(CodeStatut::Interne,
                            QStringLiteral("Lecture impossible de l'objet %1").arg(objet.nom));
    return std::move(*octets);
}

std::optional<QByteArray> StockageFichiers::contenuSiPresent(const ObjetStocke& objet) const
{
    QFile fichier(cheminFichier(objet));
    if (!fichier.open(QIODevice::ReadOnly)) {
        // Tested after the failed open, not before, since a file could vanish between a test and
        // the open. A missing file gives nullopt; a file that is there but cannot be opened
        // throws.
        if (!fichier.exists())
            return std::nullopt;
        throw ErreurBackend(CodeStatut::Interne,
                            QStringLiteral("Lecture impossible de l'objet %1").arg(objet.nom));
    }
    return fichier.readAll();
}

bool StockageFichiers::supprimer(const QString& bucket, const QString& nom)
{
    // The row found is handed out of the transaction because its generation is needed to name the
    // file to remove.
    const auto objet = reessayerSiConflit([&] {
        TransactionSql transaction(*m_base);
        auto trouve = lire(bucket, nom);
        if (trouve) {
            auto& r =
                m_base->requeteEnCache(QStringLiteral("DELETE FROM objets WHERE bucket = ? AND nom = ?"));
            r.lierTout(bucket, nom);
            r.executer();
        }
        transaction.valider();
        return trouve;
    });
    if (!objet)
        return false;
    // The row is already gone for good here, so a stop before this line leaves an unused file
    // rather than a row without its bytes.
    QFile::remove(cheminFichier(*objet));
    return true;
}

// Compares whole tokens, case included: with "t1,t2", "t2" is accepted and "t1,t2" is not. An
// empty token is refused even if the list is empty.
bool StockageFichiers::jetonValide(const ObjetStocke& objet, const QString& jeton)
{
    return !jeton.isEmpty() && objet.jetons.split(QLatin1Char(','), Qt::SkipEmptyParts).contains(jeton);
}
