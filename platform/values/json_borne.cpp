#include "platform/values/json_borne.h"

#include <nlohmann/json.hpp>

#include "platform/values/erreur.h"

using nlohmann::ordered_json;

ordered_json analyserJsonBorne(const QByteArray& texte, int profondeurMax)
{
    // The parser itself keeps its nesting on the heap; its callback sees the depth of each object
    // and array as it opens, which stops the reading before the tree grows deeper.
    const auto borne = [profondeurMax](int profondeur, ordered_json::parse_event_t evenement, ordered_json&) {
        if ((evenement == ordered_json::parse_event_t::object_start ||
             evenement == ordered_json::parse_event_t::array_start) &&
            profondeur >= profondeurMax)
            throw ErreurValeur(
                QStringLiteral("JSON trop imbriqué : au plus %1 niveaux d'objets et de tableaux.")
                    .arg(profondeurMax));
        return true;
    };
    try {
        return ordered_json::parse(texte.constData(), texte.constData() + texte.size(), borne);
    } catch (const ordered_json::exception& e) {
        throw ErreurValeur(QStringLiteral("JSON invalide : %1").arg(QString::fromUtf8(e.what())));
    }
}
