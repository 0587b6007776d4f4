#pragma once

#include <QString>

namespace rechercheUtils
{

// Search key of a text: as textNormalization::normaliserPourRecherche, except that "ý" and "ÿ" are kept.
QString normaliserPourRecherche(const QString& texte);

} // namespace rechercheUtils
