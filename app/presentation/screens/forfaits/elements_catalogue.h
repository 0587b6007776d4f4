#pragma once

// The pieces shared by the catalogue screens of plans and add-ons (both kinds have an id, a name, a
// description, a monthly price, a duration and a status).

#include <optional>

#include <QList>
#include <QString>

#include "app/presentation/screens/forfaits/catalogue_admin_screen.h"
#include "app/presentation/screens/forfaits/dialogue_element_catalogue.h"

// The list's cards.
template <typename T> EtatAsync<QList<ElementCatalogue>> elementsCatalogue(const EtatAsync<QList<T>>& etat)
{
    QList<ElementCatalogue> elements;
    for (const T& e : etat.valeur().value_or(QList<T>()))
        elements.append({e.id, e.nom, e.tarifMensuelEnc, e.estActif()});
    return EtatAsync<QList<ElementCatalogue>>::donnee(elements);
}

// The element of that id in the list, none when it is not there.
template <typename T> std::optional<T> elementCatalogue(const EtatAsync<QList<T>>& etat, const QString& id)
{
    std::optional<T> trouve;
    for (const T& e : etat.valeur().value_or(QList<T>()))
        if (e.id == id)
            trouve = e;
    return trouve;
}

// The dialog's fields filled from an existing element, its box from drapeau.
template <typename T> void remplirOptions(OptionsDialogueCatalogue& options, const T& existant, bool drapeau)
{
    options.nom = existant.nom;
    options.description = existant.description.value_or(QString());
    options.tarif = existant.tarifMensuelEnc.texte();
    options.duree = existant.dureeJours.texte();
    options.statut = existant.statut;
    options.drapeau = drapeau;
}
