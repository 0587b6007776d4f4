/*
 * Keeps one device identifier for the whole process, read from secure storage or made when none is
 * stored. initialiser must complete before the readers can return it.
 */
#include "app/data/local/appareil_id_service.h"

#include "platform/system/stockage_securise.h"
#include "platform/system/uuid.h"

namespace
{
std::optional<QString>& valeurTenue()
{
    static std::optional<QString> valeur;
    return valeur;
}
} // namespace

QCoro::Task<> AppareilIdService::initialiser(StockageSecurise& stockage)
{
    std::optional<QString> stocke = co_await stockage.lire(cle);
    if (stocke) {
        valeurTenue() = *stocke;
        co_return;
    }
    const QString nouveau = uuidV4();
    // Stored before it is held: if the write throws, no identifier that storage lacks is handed
    // out.
    co_await stockage.ecrire(cle, nouveau);
    valeurTenue() = nouveau;
}

std::optional<QString> AppareilIdService::identifiant()
{
    return valeurTenue();
}

QString AppareilIdService::identifiantOuInconnu()
{
    return valeurTenue().value_or(inconnu);
}

void AppareilIdService::definirPourTests(std::optional<QString> valeur)
{
    valeurTenue() = std::move(valeur);
}
