#pragma once

#include <exception>
#include <optional>

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include "platform/values/valeur.h"

struct FiltreRest {
    QString champ;
    QString operateur; // sent as is: "EQUAL", "GREATER_THAN", ...
    Valeur valeur;
};

struct DocumentRestListe {
    QString id;
    Carte champs;
};

struct ResultatListeRest {
    QList<DocumentRestListe> documents;
    bool aSuite = false;
};

struct OptionsLectureCollection {
    std::optional<Valeur> apres;
    QList<FiltreRest> filtres;
    int limite = 200;
    std::optional<QString> triChamp; // always descending
};

// Decoded reads and the structured query of the document REST client.
namespace FirestoreRestLectureService
{
// Null when the document does not exist.
QCoro::Task<std::optional<Carte>> lireDocument(QString chemin);
// parent: the document holding the collection, empty for a top-level one.
QCoro::Task<ResultatListeRest>
lireCollection(QString collection, QString parent, OptionsLectureCollection options = {});
// French message of a read failure.
QString messageErreur(std::exception_ptr erreur);
} // namespace FirestoreRestLectureService
