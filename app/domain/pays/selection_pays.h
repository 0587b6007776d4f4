#pragma once

#include <optional>

#include <QList>
#include <QSet>
#include <QString>

#include "app/domain/entities/app_pays.h"

// The country stored on a document: the referential country it designates, or the stored free text
// when none matches; both empty when nothing is stored.
struct PaysEnregistre {
    std::optional<AppPays> pays;
    std::optional<QString> texteLibre;

    friend bool operator==(const PaysEnregistre&, const PaysEnregistre&) = default;
};

// The first country of exactly that code, else choisirPaysParDefaut of the list.
std::optional<AppPays> paysEffectif(const QList<AppPays>& pays, const QString& code);
// CM when listed, else the first country; none for an empty list.
std::optional<AppPays> choisirPaysParDefaut(const QList<AppPays>& pays);
// The country's language when it is "fr" or "en", "fr" otherwise.
QString langueInitiale(const std::optional<AppPays>& pays);
// The country's currency when it is a known currency code, "XAF" otherwise.
QString deviseInitiale(const std::optional<AppPays>& pays, const QSet<QString>& codesDevises);
// The country designated by a stored code and/or free-text name.
PaysEnregistre resoudrePaysEnregistre(const std::optional<QString>& codeStocke,
                                      const std::optional<QString>& nomStocke,
                                      const QList<AppPays>& pays);
