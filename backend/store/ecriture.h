#pragma once

#include <optional>

#include <QList>
#include <QString>
#include <QStringList>

#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"

// A field path split into its map levels; "__name__" stands for the document's name in queries.
struct CheminChamp {
    QStringList segments;
    QString texte; // as written by the client, for messages
    bool estNom() const { return segments.size() == 1 && segments.front() == QLatin1String("__name__"); }
};

// currentDocument of a write.
struct Precondition {
    enum class Genre {
        Aucune,
        Existe,
        NExistePas,
        DateModification,
    };
    Genre genre = Genre::Aucune;
    Horodatage dateModification;
};

// One field transform (write.proto FieldTransform).
struct Transformation {
    enum class Genre {
        HeureServeur, // setToServerValue REQUEST_TIME
        Increment,
        Maximum,
        Minimum,
        AjoutManquants, // appendMissingElements
        RetraitTous,    // removeAllFromArray
    };
    CheminChamp champ;
    Genre genre = Genre::HeureServeur;
    Valeur operande; // Increment, Maximum, Minimum
    Liste elements;  // AjoutManquants, RetraitTous
};

// One write of a commit, decoded and checked by the HTTP layer.
struct Ecriture {
    enum class Genre {
        MiseAJour,      // update, with or without a mask
        Suppression,    // delete
        Transformation, // the legacy transform write (as an update with an empty mask)
        Verification,   // verify: the precondition only
    };
    Genre genre = Genre::MiseAJour;
    QString chemin; // document path
    Carte champs;
    std::optional<QList<CheminChamp>> masque; // none: the whole document is replaced
    QList<Transformation> transformations;
    Precondition precondition;
};

struct ResultatEcriture {
    std::optional<Horodatage> dateModification; // none after a delete or a verify
    bool avecTransformations = false;
    Liste resultatsTransformations;
};

struct ResultatValidation {
    QList<ResultatEcriture> resultats;
    Horodatage dateValidation;
};
