#pragma once

#include <optional>

#include <QString>

// A country as the administration form gives it: the code already trimmed and upper-cased, the
// dialling code and the language trimmed, the name as typed; no currency is none or empty.
struct SaisiePays {
    QString code;
    QString nom;
    QString indicatif;
    QString langue;
    std::optional<QString> devise;
    bool zeroApresIndicatif = false;
    bool actif = true;
};
