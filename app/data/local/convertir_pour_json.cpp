/*
 * Copies a value tree for JSON, replacing timestamps with local ISO text at whatever depth they
 * sit in maps and lists. The source is left unchanged.
 */
#include "app/data/local/convertir_pour_json.h"

#include "app/domain/valeurs/date_iso_locale.h"
#include "platform/values/valeur.h"

Valeur convertirPourJson(const Valeur& valeur)
{
    if (valeur.estHorodatage())
        return Valeur(texteIsoLocal(valeur.versHorodatage()));
    if (valeur.estCarte()) {
        Carte convertie;
        for (const auto& [cle, v] : valeur.carte())
            convertie.inserer(cle, convertirPourJson(v));
        return Valeur(std::move(convertie));
    }
    if (valeur.estListe()) {
        Liste convertie;
        for (const Valeur& v : valeur.liste())
            convertie.push_back(convertirPourJson(v));
        return Valeur(std::move(convertie));
    }
    // Whatever is neither a timestamp nor a container, null included, comes back as it is.
    return valeur;
}
