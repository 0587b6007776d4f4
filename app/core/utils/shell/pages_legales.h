#pragma once

#include <QUrl>

class QString;

// The https address of a path of the legal-pages host (a setting); empty when it does not parse.
QUrl adressePageLegale(const QString& chemin);
