/*
 * Classifies a typed messaging number and builds a chat link from one found valid.
 */
#include "app/core/utils/texte/whatsapp_utils.h"

#include "app/core/utils/texte/telephone_utils.h"
#include "app/data/local/reglages.h"

std::optional<QString> AnalyseWhatsapp::lien() const
{
    // The fields are public, so a caller can set valide without digits; the dereference below
    // needs both tests.
    if (etat != EtatNumeroWhatsapp::valide || !chiffres) {
        return std::nullopt;
    }
    return lireReglage(Reglages::baseLienWhatsapp) + *chiffres;
}

AnalyseWhatsapp analyserNumeroWhatsapp(const std::optional<QString>& texte,
                                       const QSet<QString>& indicatifsZeroConserve)
{
    const auto chiffres = chiffresPourLien(texte, indicatifsZeroConserve);
    if (!chiffres) {
        return {EtatNumeroWhatsapp::absent, std::nullopt};
    }
    const bool international = texte->trimmed().startsWith(u'+');
    // Both bounds are included. All three conditions must hold: 12 digits typed without a leading
    // + end as sansIndicatif.
    const bool longueurValide = chiffres->size() >= 8 && chiffres->size() <= 15;
    if (international && longueurValide && indicatifConnu(*chiffres)) {
        return {EtatNumeroWhatsapp::valide, chiffres};
    }
    return {EtatNumeroWhatsapp::sansIndicatif, std::nullopt};
}
