// The framing guard of HTTP connections: any bytes, in pieces cut where the first byte says.
#include "backend/http/trame_http.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* donnees, size_t taille)
{
    if (taille == 0)
        return 0;
    const qsizetype morceau = 1 + donnees[0] % 64;
    const QByteArrayView octets(reinterpret_cast<const char*>(donnees) + 1,
                                static_cast<qsizetype>(taille) - 1);
    TrameHttp trame(1024 * 1024);
    for (qsizetype i = 0; i < octets.size(); i += morceau)
        if (trame.lire(octets.sliced(i, std::min(morceau, octets.size() - i))))
            break;
    return 0;
}
