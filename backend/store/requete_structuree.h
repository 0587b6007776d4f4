#pragma once

#include <memory>
#include <optional>

#include <QList>
#include <QString>

#include "backend/store/ecriture.h"
#include "platform/values/condition_champ.h"
#include "platform/values/valeur.h"

// A StructuredQuery (query.proto), decoded and checked by the HTTP layer.
struct Filtre {
    enum class Genre {
        Champ,
        Unaire,
        Composite,
    };
    // The condition of a field or unary filter.
    using Operateur = OperateurCondition;
    enum class Composition {
        Et,
        Ou,
    };
    Genre genre = Genre::Champ;
    Operateur operateur = Operateur::Egal;     // Champ, Unaire
    Composition composition = Composition::Et; // Composite
    CheminChamp champ;
    Valeur valeur;
    QList<Filtre> sousFiltres;

    // Inequalities whose field joins the implicit order (ranges, NOT_EQUAL, NOT_IN, IS_NOT_*).
    bool estInegalite() const;
};

struct Tri {
    CheminChamp champ;
    bool descendant = false;
};

struct Curseur {
    Liste valeurs;
    bool avant = false;
};

enum class GenreAgregation {
    Compte,
    Somme,
    Moyenne,
};

struct Agregation {
    QString alias;
    GenreAgregation genre = GenreAgregation::Compte;
    CheminChamp champ;            // Somme, Moyenne
    std::optional<qint64> jusquA; // count.upTo
};

struct RequeteStructuree {
    QString parent; // document path holding the collection, "" for the root
    QString collectionId;
    bool descendants = false; // allDescendants: a collection group under parent
    std::optional<Filtre> filtre;
    QList<Tri> tris;
    std::optional<Curseur> debut;
    std::optional<Curseur> fin;
    qint64 decalage = 0;
    std::optional<qint64> limite;
    std::optional<QList<CheminChamp>> selection;
};
