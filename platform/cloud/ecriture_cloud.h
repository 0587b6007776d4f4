#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QString>

#include "platform/values/valeur.h"

// One write of a commit, before it is sent.
//   Definir: the document becomes champs (created when absent).
//   Fusionner: the fields of champs are set, maps merged deeply, the others kept.
//   MettreAJour: the keys of champs are field paths ("stock.quantite"); the document must exist.
//   Supprimer: the document is deleted (absent is not a failure).
// Values may be sentinels; Sentinelle::suppression() only with Fusionner and MettreAJour.
struct EcritureCloud {
    enum class Genre { Definir, Fusionner, MettreAJour, Supprimer };

    EcritureCloud(Genre genre, QString chemin, Carte champs = {});

    Genre genre = Genre::Definir;
    QString chemin;
    Carte champs;

    // The write of documents:commit; racineNoms is "projects/P/databases/(default)/documents".
    // Throws ErreurCloud "invalid-argument" for a misplaced sentinel or a malformed field path.
    nlohmann::ordered_json versJsonCommit(const QString& racineNoms) const;
};
