#pragma once

#include <optional>

#include <QString>

// What a catalogue request puts in a new client file: the visitor's name, phone and e-mail, and the
// request's reference, stored with the file.
struct ClientPrefillDemandeCatalogue {
    QString nom;
    std::optional<QString> telephone;
    std::optional<QString> email;
    QString reference;
};
