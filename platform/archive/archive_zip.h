#pragma once

#include <vector>

#include <QByteArray>
#include <QString>

class Horloge;

// One file of an archive: its name (UTF-8 in the archive) and its bytes.
struct EntreeArchive {
    QString nom;
    QByteArray octets;
};

// The bytes of a standard ZIP archive holding the entries in order, each compressed with Deflate, a
// regular file of mode 0644 (Deflate at the normal level) dated the clock's now (local time). Made in memory;
// runs on any thread. Throws std::runtime_error when libzip fails.
QByteArray ecrireArchiveZip(const std::vector<EntreeArchive>& entrees, const Horloge& horloge);
