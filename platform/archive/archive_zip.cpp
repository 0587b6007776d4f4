/*
 * Builds a ZIP archive wholly in memory with libzip. ecrireArchiveZip opens an archive over an
 * empty buffer source, adds the entries, and closes it; the compressed bytes reach the source at
 * the close, and lireSource then copies them out. Failures end in echouer, which turns libzip's
 * error into an exception; those met while the archive is open pass through echouerArchive, which
 * discards it first.
 */
#include "platform/archive/archive_zip.h"

#include <stdexcept>
#include <string>
#include <zip.h>

#include "platform/system/horloge.h"

namespace
{

// Unix attributes hold the file mode in the upper 16 bits: 0100644 is 0x81A4, so the value is
// 0x81A40000.
constexpr zip_uint32_t kModeFichierRegulier = 0100644u << 16;
// zlib's default level (libzip's own default is the slowest, 9).
constexpr zip_uint32_t kNiveauDeflate = 6;

[[noreturn]] void echouer(const char* etape, zip_error_t* erreur)
{
    // Copied before zip_error_fini, because the text given by zip_error_strerror belongs to the
    // error.
    const std::string message = std::string("archive ZIP : ") + etape + " : " + zip_error_strerror(erreur);
    zip_error_fini(erreur);
    throw std::runtime_error(message);
}

[[noreturn]] void echouerArchive(const char* etape, zip_t* archive)
{
    // The codes are copied out first: zip_get_error points into the archive, which zip_discard
    // frees.
    zip_error_t erreur;
    zip_error_init(&erreur);
    zip_error_set(&erreur, zip_error_code_zip(zip_get_error(archive)),
                  zip_error_code_system(zip_get_error(archive)));
    zip_discard(archive);
    echouer(etape, &erreur);
}

// Keeps the archive's source alive across zip_close, which would otherwise free it.
struct SourceGardee {
    zip_source_t* source = nullptr;
    ~SourceGardee()
    {
        if (source)
            zip_source_free(source);
    }
};

QByteArray lireSource(zip_source_t* source)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_source_stat(source, &stat) < 0 || !(stat.valid & ZIP_STAT_SIZE))
        echouer("taille", zip_source_error(source));
    QByteArray octets(static_cast<qsizetype>(stat.size), Qt::Uninitialized);
    if (zip_source_open(source) < 0)
        echouer("ouverture", zip_source_error(source));
    const zip_int64_t lus = zip_source_read(source, octets.data(), stat.size);
    zip_source_close(source);
    if (lus < 0 || static_cast<zip_uint64_t>(lus) != stat.size)
        echouer("lecture", zip_source_error(source));
    return octets;
}

} // namespace

QByteArray ecrireArchiveZip(const std::vector<EntreeArchive>& entrees, const Horloge& horloge)
{
    zip_error_t erreur;
    zip_error_init(&erreur);
    SourceGardee gardee;
    gardee.source = zip_source_buffer_create(nullptr, 0, 0, &erreur);
    if (!gardee.source)
        echouer("tampon", &erreur);
    zip_t* archive = zip_open_from_source(gardee.source, ZIP_TRUNCATE, &erreur);
    if (!archive)
        echouer("création", &erreur);
    zip_error_fini(&erreur);
    // The archive took over the first reference when it opened; this second one is what
    // SourceGardee releases.
    zip_source_keep(gardee.source);

    const time_t date = static_cast<time_t>(horloge.maintenantDateTime().toSecsSinceEpoch());
    for (const EntreeArchive& entree : entrees) {
        // The final 0 leaves the bytes with the caller: libzip keeps a pointer to them and reads
        // them at zip_close, so entrees must stay unchanged until then.
        zip_source_t* contenu = zip_source_buffer(archive, entree.octets.constData(),
                                                  static_cast<zip_uint64_t>(entree.octets.size()), 0);
        if (!contenu)
            echouerArchive("entrée", archive);
        const QByteArray nom = entree.nom.toUtf8();
        const zip_int64_t index = zip_file_add(archive, nom.constData(), contenu, ZIP_FL_ENC_UTF_8);
        // A name already added also fails here, as no overwrite flag is given. The archive takes
        // the source over on success alone, so a failed add must free it.
        if (index < 0) {
            zip_source_free(contenu);
            echouerArchive("ajout", archive);
        }
        const auto i = static_cast<zip_uint64_t>(index);
        if (zip_set_file_compression(archive, i, ZIP_CM_DEFLATE, kNiveauDeflate) < 0 ||
            zip_file_set_external_attributes(archive, i, 0, ZIP_OPSYS_UNIX, kModeFichierRegulier) < 0 ||
            zip_file_set_mtime(archive, i, date, 0) < 0)
            echouerArchive("attributs", archive);
    }
    // A failed close leaves the archive open, hence the discard in echouerArchive.
    if (zip_close(archive) < 0)
        echouerArchive("écriture", archive);
    return lireSource(gardee.source);
}
