#include "app/core/utils/texte/telephone_utils.h"

std::optional<QString> chiffresPourLien(const std::optional<QString>& texte,
                                        const QSet<QString>& indicatifsZeroConserve)
{
    if (!texte) {
        return std::nullopt;
    }
    const QString nettoye = texte->trimmed();
    const QString chiffres = chiffresTelephone(nettoye);
    if (chiffres.isEmpty()) {
        return std::nullopt;
    }
    if (nettoye.startsWith(u'+')) {
        const auto code = indicatifConnu(chiffres);
        if (code && indicatifsZeroConserve.contains(*code)) {
            return chiffres;
        }
    }
    return normaliserTelephone(texte);
}
