#include "platform/cloud/instantanes.h"

#include "platform/values/chemin_champ.h"

#include <utility>

InstantaneDocument::InstantaneDocument(RefDocument reference, bool existe, Carte donnees, MetadonneesInstantane metadonnees)
    : m_reference(std::move(reference))
    , m_existe(existe)
    , m_donnees(std::move(donnees))
    , m_metadonnees(metadonnees)
{
}

Valeur InstantaneDocument::champ(const QString& chemin) const
{
    const Valeur* v = m_donnees.trouverChemin(decouperCheminChamp(chemin));
    return v ? *v : Valeur();
}
