/*
 * Stores state and message before emitting, so slots read the new values; an unchanged pair emits
 * nothing.
 */
#include "platform/models/modele_liste.h"

void ModeleListeBase::definirEtat(Etat etat, QString erreur)
{
    if (etat == m_etat && erreur == m_erreur)
        return;
    m_etat = etat;
    m_erreur = std::move(erreur);
    emit etatChange();
}
