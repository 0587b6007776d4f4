#pragma once

#include <QString>

namespace textNormalization
{

// Search key of a text: lower case, the accented letters àáâãäå èéêë ìíîï òóôõö ùúûü ýÿ ç ñ folded to
// their base letter, everything else kept as it is (not trimmed).
QString normaliserPourRecherche(const QString& texte);

} // namespace textNormalization
