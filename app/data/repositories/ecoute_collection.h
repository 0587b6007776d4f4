#pragma once

#include <functional>
#include <optional>

#include <QDebug>
#include <QList>
#include <QString>

#include "app/data/repositories/reseau/flux_conversion.h"
#include "platform/cloud/base_documents.h"
#include "platform/state/flux.h"
#include "platform/values/erreur.h"

// The query's documents, one list of records per snapshot in the snapshot's order. A document that its
// record cannot be made from turns that snapshot into the stream's error, as does an error of the
// listener.
template <typename T>
Flux<QList<T>> ecouterRequete(BaseDocuments& documents,
                              const RequeteCloud& requete,
                              std::function<T(const QString& id, const Carte& donnees)> enregistrement)
{
    return convertirFlux(documents.ecouter(requete), [enregistrement](const InstantaneRequete& instantane) {
        QList<T> liste;
        for (const InstantaneDocument& document : instantane.documents)
            liste.append(enregistrement(document.id(), document.donnees()));
        return liste;
    });
}

// The same, except that a document that its record cannot be made from (ErreurValeur) is logged, with
// the collection's path, and left out of its snapshot's list; the other documents keep flowing.
template <typename T>
Flux<QList<T>> ecouterRequeteLisible(BaseDocuments& documents,
                                     const RequeteCloud& requete,
                                     const QString& chemin,
                                     std::function<T(const QString& id, const Carte& donnees)> enregistrement)
{
    return ecouterRequete<std::optional<T>>(
               documents, requete,
               [chemin, enregistrement](const QString& id, const Carte& donnees) {
                   try {
                       return std::optional<T>(enregistrement(id, donnees));
                   } catch (const ErreurValeur& e) {
                       qWarning().noquote() << QStringLiteral("Document illisible ignoré (%1/%2) : %3")
                                                   .arg(chemin, id, e.message());
                       return std::optional<T>();
                   }
               })
        .map([](const QList<std::optional<T>>& enregistrements) {
            QList<T> liste;
            for (const std::optional<T>& e : enregistrements) {
                if (e)
                    liste.append(*e);
            }
            return liste;
        });
}

// The whole collection at `chemin` (no filter, order or limit), as ecouterRequete.
template <typename T>
Flux<QList<T>> ecouterCollection(BaseDocuments& documents,
                                 const QString& chemin,
                                 std::function<T(const QString& id, const Carte& donnees)> enregistrement)
{
    return ecouterRequete<T>(documents, RequeteCloud(documents.collection(chemin)),
                             std::move(enregistrement));
}

// The whole collection at `chemin`, as ecouterRequeteLisible.
template <typename T>
Flux<QList<T>>
ecouterCollectionLisible(BaseDocuments& documents,
                         const QString& chemin,
                         std::function<T(const QString& id, const Carte& donnees)> enregistrement)
{
    return ecouterRequeteLisible<T>(documents, RequeteCloud(documents.collection(chemin)), chemin,
                                    std::move(enregistrement));
}

// The document at `chemin` as its record, none while it does not exist. A document that its record cannot
// be made from gives a passing error for that snapshot; the next snapshot is read again.
template <typename T>
Flux<std::optional<T>>
ecouterDocumentLisible(BaseDocuments& documents,
                       const QString& chemin,
                       std::function<T(const QString& id, const Carte& donnees)> enregistrement)
{
    return convertirChaqueValeur(documents.ecouter(documents.document(chemin)),
                                 [enregistrement](const InstantaneDocument& d) -> std::optional<T> {
                                     if (!d.existe())
                                         return std::nullopt;
                                     return enregistrement(d.id(), d.donnees());
                                 });
}
