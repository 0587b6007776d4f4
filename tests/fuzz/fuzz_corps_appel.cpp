// The body of a callable function: {"data": …} read as a value, then written back.
#include <nlohmann/json.hpp>

#include "backend/http/json_appel.h"
#include "platform/values/erreur.h"
#include "platform/values/json_borne.h"
#include "platform/values/valeur.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    try {
        const auto corps = analyserJsonBorne(
            QByteArray(reinterpret_cast<const char*>(donnees), static_cast<qsizetype>(taille)));
        // A body without "data" ends here, because operator[] on a const object needs the key to
        // exist.
        if (!corps.is_object() || !corps.contains("data"))
            return 0;
        const Valeur v = depuisJsonAppel(corps["data"]);
        // Writing back must work for whatever was read; only Erreur counts as a normal refusal, so
        // another exception stops the fuzzer.
        const std::string texte = nlohmann::ordered_json{{"result", versJsonAppel(v)}}.dump();
        (void)texte;
    } catch (const Erreur&) {
    }
    return 0;
}
