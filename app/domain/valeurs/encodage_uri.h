#pragma once

#include <QString>

// The text as a URI component: letters, digits and - _ . ! ~ * ' ( ) kept, every other character
// written as its UTF-8 bytes in %XX form (a slash included).
QString encoderComposantUri(const QString& texte);
