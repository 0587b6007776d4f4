// The structured-query parser of :runQuery and of listen targets.
#include <nlohmann/json.hpp>

#include "backend/http/codec_rest.h"
#include "backend/store/erreur_backend.h"
#include "platform/values/erreur.h"
#include "platform/values/json_borne.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    try {
        const auto json = analyserJsonBorne(
            QByteArray(reinterpret_cast<const char*>(donnees), static_cast<qsizetype>(taille)));
        // The parsed query is dropped. Refusing the input with Erreur is a normal end, while an
        // exception of another type leaves the function and stops the fuzzer.
        codec_rest::requete(json, QStringLiteral("boutiques/s1"));
    } catch (const Erreur&) {
    }
    return 0;
}
