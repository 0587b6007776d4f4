#pragma once

#include <chrono>

#include <qcoro/qcorotask.h>

#include "platform/values/valeur.h"

class Horloge;

// A document numbered prefix-year-sequence from a shared counter document, in one atomic commit.
namespace CreationNumeroteeRestService
{
inline constexpr std::chrono::milliseconds delaiReprise{2000};

// Gives the number written into the document; fails with ErreurFonctionServeur.
// horloge: the device clock whose local year starts the number (horlogeProvider's).
QCoro::Task<QString> creer(QString appareilId,
                           QString champNumero,
                           QString cheminCollection,
                           QString cheminCompteur,
                           QString documentId,
                           Carte donnees,
                           QString prefixe,
                           const Horloge* horloge);
} // namespace CreationNumeroteeRestService
