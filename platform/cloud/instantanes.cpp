/*
 * Builds the snapshot of a document as it was read and looks up single fields in it by their
 * dotted path.
 */
#include "platform/cloud/instantanes.h"

#include <utility>

#include "platform/values/chemin_champ.h"

InstantaneDocument::InstantaneDocument(RefDocument reference,
                                       bool existe,
                                       Carte donnees,
                                       MetadonneesInstantane metadonnees)
    : m_reference(std::move(reference))
    , m_existe(existe)
    , m_donnees(std::move(donnees))
    , m_metadonnees(metadonnees)
{
}

Valeur InstantaneDocument::champ(const QString& chemin) const
{
    // The lookup gives a null pointer when the path leads nowhere. A missing field and a field
    // that holds null therefore look the same to the caller.
    const Valeur* v = m_donnees.trouverChemin(decouperCheminChamp(chemin));
    return v ? *v : Valeur();
}
