#pragma once

#include <optional>

#include <QString>

// The thermal printer this computer uses for one shop, as the discovery service reported it.
struct AppImprimanteLocale {
    QString id;
    std::optional<QString> nom;
    std::optional<QString> connexion; // "USB", "BLE" or "NETWORK"

    friend bool operator==(const AppImprimanteLocale&, const AppImprimanteLocale&) = default;
};
