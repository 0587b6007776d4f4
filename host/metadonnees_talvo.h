#pragma once

#include <QString>

// The program's version metadata.
namespace MetadonneesTalvo
{
inline const QString version = QStringLiteral("1.0.2+9");
inline const QString produit = QStringLiteral("Talvo Mira");
inline const QString societe = QStringLiteral("Talvo Mira Internationale");
} // namespace MetadonneesTalvo
