#pragma once

#include <optional>

#include <QSet>
#include <QString>

enum class EtatNumeroWhatsapp { absent, sansIndicatif, valide };

// A messaging number analysed: its state, and its digits when it is valid.
struct AnalyseWhatsapp {
    EtatNumeroWhatsapp etat = EtatNumeroWhatsapp::absent;
    std::optional<QString> chiffres;

    // The click-to-chat address of a valid number; none otherwise.
    std::optional<QString> lien() const;
};

AnalyseWhatsapp analyserNumeroWhatsapp(const std::optional<QString>& texte,
                                       const QSet<QString>& indicatifsZeroConserve);
