/*
 * Writes and reads backup archives through libzip and turns its failures into Erreur. Writing only
 * registers sources through ajouter; the data is read and compressed when zip_close runs. Reading
 * keeps one archive open for the object's life: entrees lists what the directory declares, while
 * lire and extraire both stream an entry through parcourir and enforce their own size limit on the
 * bytes really received.
 */
#include "backend/sauvegarde/archive_sauvegarde.h"

#include <limits>
#include <sys/stat.h>
#include <zip.h>

#include <QCryptographicHash>
#include <QFile>
#include <QScopeGuard>

#include "platform/values/erreur.h"

namespace
{

// The manifest says how large an entry is: it is kept in memory only up to this.
constexpr zip_uint64_t kTailleMaxEnMemoire = 64 * 1024 * 1024;

// refus: the message, with the archive's path and libzip's reason.
zip_t* ouvrir(const QString& fichier, int drapeaux, const QString& refus)
{
    int code = 0;
    zip_t* archive = zip_open(QFile::encodeName(fichier).constData(), drapeaux, &code);
    if (archive)
        return archive;
    // A failed zip_open leaves no archive to ask for the reason, so the code is turned into text
    // through a temporary zip_error_t. The text is copied before zip_error_fini frees it.
    zip_error_t erreur;
    zip_error_init_with_code(&erreur, code);
    const QString raison = QString::fromUtf8(zip_error_strerror(&erreur));
    zip_error_fini(&erreur);
    throw Erreur(refus.arg(fichier, raison));
}

[[noreturn]] void echouer(zip_t* archive, const QString& fichier, const QString& etape)
{
    // Copied first, because zip_discard frees the archive together with its message. Discarding
    // also drops the pending changes without writing them.
    const QString message = QString::fromUtf8(zip_strerror(archive));
    zip_discard(archive);
    throw Erreur(QStringLiteral("Archive %1 : %2 impossible (%3).").arg(fichier, etape, message));
}

// Accepts a null source, so callers can pass the result of zip_source_buffer or zip_source_file
// directly.
void ajouter(zip_t* archive, const QString& fichier, const QString& nom, zip_source_t* source)
{
    if (!source)
        echouer(archive, fichier, QStringLiteral("lecture de %1").arg(nom));
    const zip_int64_t index = zip_file_add(archive, nom.toUtf8().constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // libzip takes ownership of the source only when zip_file_add succeeds; after a failure it
        // is still ours to free.
        zip_source_free(source);
        echouer(archive, fichier, QStringLiteral("ajout de %1").arg(nom));
    }
    // The Unix mode sits in the high 16 bits: 0100600 is a regular file (0100000) with owner read
    // and write (0600). entrees reads the same bits back to fill fichierOrdinaire.
    if (zip_file_set_external_attributes(archive, static_cast<zip_uint64_t>(index), 0, ZIP_OPSYS_UNIX,
                                         0100600u << 16) < 0)
        echouer(archive, fichier, QStringLiteral("ajout de %1").arg(nom));
}

} // namespace

void ecrireArchiveSauvegarde(const QString& fichier,
                             const QString& nomManifeste,
                             const QByteArray& manifeste,
                             const QList<QPair<QString, QString>>& fichiers)
{
    zip_t* archive =
        ouvrir(fichier, ZIP_CREATE | ZIP_TRUNCATE, QStringLiteral("Archive %1 : création impossible (%2)."));
    // zip_close reads the buffer and the files: the caller's manifest outlives it.
    ajouter(
        archive, fichier, nomManifeste,
        zip_source_buffer(archive, manifeste.constData(), static_cast<zip_uint64_t>(manifeste.size()), 0));
    // The offset and length of 0 mean the whole file. Each path must still exist when zip_close
    // runs.
    for (const auto& [nom, chemin] : fichiers)
        ajouter(archive, fichier, nom, zip_source_file(archive, QFile::encodeName(chemin).constData(), 0, 0));
    // A failed zip_close leaves the archive open, so echouer can still read its message and must
    // discard it.
    if (zip_close(archive) < 0)
        echouer(archive, fichier, QStringLiteral("écriture"));
    // It holds the password hashes and the tokens' key.
    QFile::setPermissions(fichier, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

LectureArchiveSauvegarde::LectureArchiveSauvegarde(const QString& fichier)
    : m_fichier(fichier)
{
    // ZIP_CHECKCONS adds consistency checks at opening. If ouvrir throws, the destructor does not
    // run, but there is then no archive to release.
    m_archive = ouvrir(fichier, ZIP_RDONLY | ZIP_CHECKCONS, QStringLiteral("Archive %1 illisible (%2)."));
}

LectureArchiveSauvegarde::~LectureArchiveSauvegarde()
{
    // Nothing was changed, so the archive is dropped rather than closed with a write.
    zip_discard(m_archive);
}

QList<EntreeArchive> LectureArchiveSauvegarde::entrees() const
{
    QList<EntreeArchive> entrees;
    const zip_int64_t nombre = zip_get_num_entries(m_archive, 0);
    for (zip_int64_t i = 0; i < nombre; ++i) {
        const auto index = static_cast<zip_uint64_t>(i);
        zip_stat_t stat;
        zip_uint8_t systeme = 0;
        zip_uint32_t attributs = 0;
        // libzip fills only the fields flagged in stat.valid, so the name and size are read only
        // after their flags are checked.
        if (zip_stat_index(m_archive, index, ZIP_FL_ENC_GUESS, &stat) < 0 || !(stat.valid & ZIP_STAT_NAME) ||
            !(stat.valid & ZIP_STAT_SIZE) ||
            zip_file_get_external_attributes(m_archive, index, 0, &systeme, &attributs) < 0)
            throw Erreur(QStringLiteral("Archive %1 illisible (entrée %2).").arg(m_fichier).arg(i));
        EntreeArchive e;
        e.nom = QString::fromUtf8(stat.name);
        // A declared size above the qint64 maximum is capped; a plain cast would make it negative.
        e.taille = stat.size > static_cast<zip_uint64_t>(std::numeric_limits<qint64>::max())
                       ? std::numeric_limits<qint64>::max()
                       : static_cast<qint64>(stat.size);
        // Shifting by 16 recovers the mode: 0100600 masked with S_IFMT gives S_IFREG, while a
        // link's 0120777 gives 0120000 and is refused. A name ending in a slash is a directory
        // whatever its mode says.
        e.fichierOrdinaire = systeme == ZIP_OPSYS_UNIX && ((attributs >> 16) & S_IFMT) == S_IFREG &&
                             !e.nom.endsWith(QLatin1Char('/'));
        entrees.append(e);
    }
    return entrees;
}

// Hands the entry to recevoir in pieces of at most 64 KiB. Each view is valid only during the
// call, because the next read reuses the buffer.
template <typename Recevoir> void LectureArchiveSauvegarde::parcourir(const QString& nom, Recevoir recevoir)
{
    zip_file_t* entree = zip_fopen(m_archive, nom.toUtf8().constData(), 0);
    if (!entree)
        throw Erreur(QStringLiteral("Archive %1 : entrée %2 absente ou illisible.").arg(m_fichier, nom));
    // recevoir may refuse the entry midway.
    const auto fermer = qScopeGuard([entree] { zip_fclose(entree); });
    QByteArray tampon(1 << 16, Qt::Uninitialized);
    zip_int64_t lus = 0;
    // zip_fread gives 0 at the end and a negative number on an error, a wrong checksum included.
    // That checksum is known only at the end, so what recevoir gathered counts only once parcourir
    // has returned.
    while ((lus = zip_fread(entree, tampon.data(), static_cast<zip_uint64_t>(tampon.size()))) > 0)
        recevoir(QByteArrayView(tampon.constData(), lus));
    const QString message = QString::fromUtf8(zip_file_strerror(entree));
    if (lus < 0)
        throw Erreur(QStringLiteral("Archive %1 : entrée %2 altérée (%3).").arg(m_fichier, nom, message));
}

QByteArray LectureArchiveSauvegarde::lire(const QString& nom)
{
    QByteArray contenu;
    parcourir(nom, [&](QByteArrayView morceau) {
        // Counts the bytes received, not the declared size, and does so before appending: exactly
        // 64 MiB passes, one byte more is refused.
        if (static_cast<zip_uint64_t>(contenu.size() + morceau.size()) > kTailleMaxEnMemoire)
            throw Erreur(QStringLiteral("Archive %1 : entrée %2 trop grande.").arg(m_fichier, nom));
        contenu.append(morceau);
    });
    return contenu;
}

QPair<QByteArray, qint64>
LectureArchiveSauvegarde::extraire(const QString& nom, const QString& chemin, qint64 tailleMax)
{
    QFile sortie(chemin);
    // The permissions are narrowed before the first byte of content is written.
    if (!sortie.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        !sortie.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        throw Erreur(QStringLiteral("Écriture impossible de %1.").arg(chemin));
    QCryptographicHash empreinte(QCryptographicHash::Sha256);
    qint64 taille = 0;
    parcourir(nom, [&](QByteArrayView morceau) {
        // Written as a subtraction so that the sum cannot overflow. With tailleMax 100 and 90
        // bytes already written, a piece of 10 passes and one of 11 is refused before it reaches
        // the file.
        if (morceau.size() > tailleMax - taille)
            throw Erreur(QStringLiteral("Archive %1 altérée : %2 dépasse sa taille (%3 octets).")
                             .arg(m_fichier, nom)
                             .arg(tailleMax));
        if (sortie.write(morceau.data(), morceau.size()) != morceau.size())
            throw Erreur(QStringLiteral("Écriture impossible de %1.").arg(chemin));
        empreinte.addData(morceau);
        taille += morceau.size();
    });
    // Pushes out what QFile still buffers, so that a late write error, such as a full disk, is
    // reported before the checksum is returned.
    if (!sortie.flush())
        throw Erreur(QStringLiteral("Écriture impossible de %1.").arg(chemin));
    return {empreinte.result().toHex(), taille};
}
