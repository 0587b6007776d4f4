#pragma once

#include <QString>

// The readable link (slug) of a shop's public catalogue, checked alike by the application and the
// backend: 3 to 40 characters, lower-case letters a to z and digits in groups joined by single dashes.
bool lienCatalogueValide(const QString& lien);

// The refusal of a link that lienCatalogueValide rejects.
QString messageLienCatalogueInvalide();
