/*
 * Collects writes in memory, in call order, and hands the whole list to the commit function given
 * at construction. Nothing is sent before valider().
 */
#include "platform/cloud/lot_ecritures.h"

#include <utility>

#include "platform/cloud/references_cloud.h"

LotEcritures::LotEcritures(Validation validation)
    : m_validation(std::move(validation))
{
}

LotEcritures& LotEcritures::definir(const RefDocument& document, Carte champs)
{
    // Only the document's path goes into the write, not the reference. Writes to the same document
    // are not merged: each call adds an entry.
    m_ecritures.emplace_back(EcritureCloud::Genre::Definir, document.chemin(), std::move(champs));
    return *this;
}

LotEcritures& LotEcritures::fusionner(const RefDocument& document, Carte champs)
{
    m_ecritures.emplace_back(EcritureCloud::Genre::Fusionner, document.chemin(), std::move(champs));
    return *this;
}

LotEcritures& LotEcritures::mettreAJour(const RefDocument& document, Carte champs)
{
    m_ecritures.emplace_back(EcritureCloud::Genre::MettreAJour, document.chemin(), std::move(champs));
    return *this;
}

LotEcritures& LotEcritures::supprimer(const RefDocument& document)
{
    // A deletion carries no fields, so the write is built from the path alone.
    m_ecritures.emplace_back(EcritureCloud::Genre::Supprimer, document.chemin());
    return *this;
}

QCoro::Task<> LotEcritures::valider()
{
    // The function receives its own copy of the list, so the batch still holds its writes
    // afterwards.
    co_await m_validation(m_ecritures);
}
