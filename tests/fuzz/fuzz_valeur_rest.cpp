// The REST value decoder: any JSON text read as a document's fields, then written back.
#include <nlohmann/json.hpp>

#include "platform/values/erreur.h"
#include "platform/values/json_borne.h"
#include "platform/values/json_rest.h"
#include "platform/values/valeur.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    try {
        const auto json = analyserJsonBorne(
            QByteArray(reinterpret_cast<const char*>(donnees), static_cast<qsizetype>(taille)));
        const Carte champs = champsDepuisJsonRest(json);
        const std::string texte = champsVersJsonRest(champs).dump();
        champsDepuisJsonRest(nlohmann::ordered_json::parse(texte));
    } catch (const Erreur&) {
    }
    return 0;
}
