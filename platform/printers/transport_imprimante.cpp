/*
 * Keeps a handle's link in a state shared by its copies, so attaching or detaching through one
 * affects all.
 */
#include "platform/printers/transport_imprimante.h"

PoigneeImprimante::PoigneeImprimante(QString identifiant,
                                     std::optional<ConnexionImprimante> connexion,
                                     QString nom)
    : m_identifiant(std::move(identifiant))
    , m_connexion(connexion)
    , m_nom(std::move(nom))
    , m_etat(std::make_shared<Etat>())
{
}

void PoigneeImprimante::attacherLien(std::unique_ptr<LienImprimante> lien) const
{
    m_etat->lien = std::move(lien);
}

std::unique_ptr<LienImprimante> PoigneeImprimante::detacherLien() const
{
    // Leaves the shared slot empty: a second call returns null.
    return std::move(m_etat->lien);
}
