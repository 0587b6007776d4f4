/*
 * Looks up the operation id among the request's headers and checks it before anyone uses it; the
 * first header of that name counts, whatever its case.
 */
#include "backend/http/id_operation.h"

#include <algorithm>

#include "backend/http/requete_http.h"
#include "backend/store/erreur_backend.h"

namespace
{

constexpr qsizetype longueurMax = 200;

} // namespace

std::optional<QString> idOperation(const RequeteHttp& requete)
{
    const auto it = std::find_if(requete.entetes.cbegin(), requete.entetes.cend(), [](const auto& e) {
        return e.first.compare("x-talvo-id-operation", Qt::CaseInsensitive) == 0;
    });
    if (it == requete.entetes.cend())
        return std::nullopt;
    const QByteArray& id = it->second;
    // Bytes from 0x80 up fail whether char is signed or not. An empty id passes all_of, hence the
    // separate test below.
    const bool imprimable =
        std::all_of(id.cbegin(), id.cend(), [](char c) { return c >= 0x20 && c <= 0x7e; });
    if (id.isEmpty() || id.size() > longueurMax || !imprimable)
        refuserArgument(
            QStringLiteral("L'identifiant d'opération doit compter de 1 à 200 caractères imprimables."));
    return QString::fromLatin1(id);
}
