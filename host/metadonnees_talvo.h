#pragma once

#include <QString>

// The program's version (the Windows resources carry it too, with the product and company names).
namespace MetadonneesTalvo
{
inline const QString version = QStringLiteral("1.0.2+9");
} // namespace MetadonneesTalvo
