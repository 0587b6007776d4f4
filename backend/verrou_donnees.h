#pragma once

#include <memory>

#include <QLockFile>
#include <QString>

// The lock a serving talvo-serveur holds on its data folder, so that a command that must not write
// behind its back (semer-references) can tell. None when another live process holds it.
std::unique_ptr<QLockFile> verrouillerDonnees(const QString& dossierDonnees);
