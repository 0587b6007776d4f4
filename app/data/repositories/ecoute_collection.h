#pragma once

#include <functional>

#include <QList>
#include <QString>

#include "app/core/utils/flux_conversion.h"
#include "platform/cloud/base_documents.h"
#include "platform/state/flux.h"

// The whole collection at `chemin` (no filter, order or limit), one list of records per snapshot in
// the snapshot's order. A document that its record cannot be made from turns that snapshot into the
// stream's error, as does an error of the listener.
template <typename T>
Flux<QList<T>> ecouterCollection(BaseDocuments& documents,
                                 const QString& chemin,
                                 std::function<T(const QString& id, const Carte& donnees)> enregistrement)
{
    return convertirFlux(documents.ecouter(RequeteCloud(documents.collection(chemin))),
                         [enregistrement](const InstantaneRequete& instantane) {
                             QList<T> liste;
                             for (const InstantaneDocument& document : instantane.documents)
                                 liste.append(enregistrement(document.id(), document.donnees()));
                             return liste;
                         });
}
