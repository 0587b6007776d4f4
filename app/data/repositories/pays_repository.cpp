/*
 * Turns the country collection into a live list; sorting happens here, after conversion, so the
 * order the backend returns does not matter.
 */
#include "app/data/repositories/pays_repository.h"

#include "app/data/repositories/ecoute_collection.h"
#include "app/domain/pays/liste_pays.h"

PaysRepository::PaysRepository(BaseDocuments& documents)
    : m_documents(documents)
{
}

Flux<QList<AppPays>> PaysRepository::ecouterPays() const
{
    return ecouterCollection<AppPays>(m_documents, QStringLiteral("pays"), &AppPays::depuisFirestore)
        .map([](const QList<AppPays>& pays) { return trierPaysParNom(pays); });
}
