/*
 * Prints by appending the bytes to a file. connecter and envoyer each open it anew through ouvrir,
 * so nothing stays open between them.
 */
#include "platform/printers/transport_fichier.h"

#include <QFile>

const QString TransportFichier::prefixe = QStringLiteral("fichier:");

namespace
{

// The file opened for appending, or ErreurImprimante.
std::unique_ptr<QFile> ouvrir(const QString& identifiant)
{
    // "fichier:/tmp/essai.bin" gives "/tmp/essai.bin".
    const QString chemin = identifiant.mid(TransportFichier::prefixe.size());
    auto fichier = std::make_unique<QFile>(chemin);
    if (chemin.isEmpty() || !fichier->open(QIODevice::WriteOnly | QIODevice::Append))
        throw ErreurImprimante(QStringLiteral("Fichier d'impression inaccessible : %1 (%2)")
                                   .arg(chemin, fichier->errorString()));
    return fichier;
}

} // namespace

bool TransportFichier::designeUnFichier(const QString& identifiant)
{
    return identifiant.startsWith(prefixe);
}

QCoro::Task<> TransportFichier::connecter(PoigneeImprimante poignee)
{
    // The file is closed again at once: this only proves that it can be opened, and creates it if
    // absent.
    ouvrir(poignee.identifiant());
    co_return;
}

QCoro::Task<> TransportFichier::envoyer(PoigneeImprimante poignee, QByteArray octets)
{
    const std::unique_ptr<QFile> fichier = ouvrir(poignee.identifiant());
    // Flushing brings out write errors that would otherwise go unnoticed when the destructor
    // closes the file.
    if (fichier->write(octets) != octets.size() || !fichier->flush())
        throw ErreurImprimante(QStringLiteral("Écriture du fichier d'impression impossible : %1 (%2)")
                                   .arg(fichier->fileName(), fichier->errorString()));
    co_return;
}
