#pragma once

#include <optional>

#include <QString>

class Carte;

// The shop document as the sponsorship view follows it: the sponsor (dealer_parrain_id, else
// parrain_boutique_id), the wallet balance (0 when absent) and the shop's own referral code.
struct DocumentSnapshotAdapter {
    std::optional<QString> parrainId;
    double walletEnc = 0;
    std::optional<QString> codeParrain;

    static DocumentSnapshotAdapter depuisFirestore(const Carte& donnees);

    bool operator==(const DocumentSnapshotAdapter&) const = default;
};
