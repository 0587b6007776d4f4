/*
 * Builds the values that go into written documents, so that missing data becomes an explicit null
 * and the key is still there.
 */
#include "app/data/models/commun/ecriture_champs.h"

#include "platform/values/nombre.h"
#include "platform/values/valeur.h"

Valeur texteOuNul(const std::optional<QString>& texte)
{
    // Only absence gives null here: a present but empty text stays an empty text, unlike in
    // texteNettoyeOuNul.
    return texte ? Valeur(*texte) : Valeur();
}

void insererTextesOuNul(Carte& donnees,
                        std::initializer_list<std::pair<QString, std::optional<QString>>> champs)
{
    for (const auto& [cle, texte] : champs)
        donnees.inserer(cle, texteOuNul(texte));
}

Valeur texteNettoyeOuNul(const std::optional<QString>& texte)
{
    // Absent and blank texts meet here: both are empty after the trim and give null, while " a "
    // gives "a".
    const QString nettoye = texte.value_or(QString()).trimmed();
    return nettoye.isEmpty() ? Valeur() : Valeur(nettoye);
}

Valeur nombreOuNul(const std::optional<Nombre>& nombre)
{
    return nombre ? nombre->versValeur() : Valeur();
}

Valeur listeDeCartes(const QList<Carte>& cartes)
{
    Liste liste;
    liste.reserve(static_cast<std::size_t>(cartes.size()));
    for (const Carte& carte : cartes)
        liste.emplace_back(carte);
    return Valeur(std::move(liste));
}
