#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

typedef struct zip zip_t;

// A backup archive on disk (ZIP, through libzip). Every failure throws Erreur, in French.

// Writes the archive: the manifest's entry first, then each file read from disk (its name in the
// archive, its path). The archive appears whole or not at all (libzip writes a temporary file beside it
// and renames it at the end); an existing file of that name is replaced.
void ecrireArchiveSauvegarde(const QString& fichier,
                             const QString& nomManifeste,
                             const QByteArray& manifeste,
                             const QList<QPair<QString, QString>>& fichiers);

// One entry as the archive's directory describes it.
struct EntreeArchive {
    QString nom;
    qint64 taille = 0; // uncompressed, as declared
    // A regular file by its Unix mode; a link, a device, a directory or an entry without a Unix mode
    // is not.
    bool fichierOrdinaire = false;
};

// An archive open for reading; its entries' checksums (CRC-32) are checked as they are read.
class LectureArchiveSauvegarde final
{
public:
    explicit LectureArchiveSauvegarde(const QString& fichier);
    ~LectureArchiveSauvegarde();
    LectureArchiveSauvegarde(const LectureArchiveSauvegarde&) = delete;
    LectureArchiveSauvegarde& operator=(const LectureArchiveSauvegarde&) = delete;

    QList<EntreeArchive> entrees() const;
    // A small entry in memory (the manifest).
    QByteArray lire(const QString& nom);
    // Writes the entry to the path (mode 0600), refusing it as soon as it passes tailleMax bytes, and
    // gives the SHA-256 (hexadecimal) and the size of what it wrote.
    QPair<QByteArray, qint64> extraire(const QString& nom, const QString& chemin, qint64 tailleMax);

private:
    template <typename Recevoir> void parcourir(const QString& nom, Recevoir recevoir);

    QString m_fichier;
    zip_t* m_archive = nullptr;
};
