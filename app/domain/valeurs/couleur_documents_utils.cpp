/*
 * Checks and parses document colours, and picks readable ones by contrast ratio. Both text
 * functions rely on the same validity test, and both colour choices go through ratioContraste,
 * which compares luminances built from linearised channels.
 */
#include "app/domain/valeurs/couleur_documents_utils.h"

#include <algorithm>
#include <cmath>

#include <QRegularExpression>

namespace
{

const QRegularExpression& _motifCouleur()
{
    static const QRegularExpression motif(QStringLiteral("^#[0-9A-F]{6}$"));
    return motif;
}

double canal(quint32 valeur)
{
    // The mask keeps the low byte, so callers just shift their channel down: 0xFF1E3A8A >> 16 ends
    // in 0x1E, the red.
    const double c = static_cast<double>(valeur & 0xFFu) / 255.0;
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

} // namespace

bool couleurDocumentsEstValide(const std::optional<QString>& couleur)
{
    return couleur && _motifCouleur().match(*couleur).hasMatch();
}

quint32 couleurDocumentsVersArgb(const std::optional<QString>& couleur)
{
    if (!couleurDocumentsEstValide(couleur))
        return couleurDocumentsDefautArgb;
    // Six digits leave the top byte at zero, so the OR makes the colour opaque: "#1E3A8A" gives
    // 0xFF1E3A8A.
    return couleur->mid(1).toUInt(nullptr, 16) | 0xFF000000u;
}

std::optional<QString> normaliserSaisieCouleur(const QString& saisie)
{
    QString texte = saisie.trimmed().toUpper();
    if (texte.isEmpty())
        return std::nullopt;
    if (!texte.startsWith(QLatin1Char('#')))
        texte.prepend(QLatin1Char('#'));
    if (!couleurDocumentsEstValide(texte))
        return std::nullopt;
    return texte;
}

double luminanceRelative(quint32 argb)
{
    return 0.2126 * canal(argb >> 16) + 0.7152 * canal(argb >> 8) + 0.0722 * canal(argb);
}

double ratioContraste(quint32 a, quint32 b)
{
    const double la = luminanceRelative(a);
    const double lb = luminanceRelative(b);
    // The lighter colour is always on top, so argument order does not matter; white and black give
    // 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

quint32 couleurTexteSurCouleurArgb(quint32 fondArgb)
{
    return ratioContraste(couleurBlancArgb, fondArgb) >= ratioContraste(couleurTexteSombreArgb, fondArgb)
               ? couleurBlancArgb
               : couleurTexteSombreArgb;
}

quint32 couleurAccentLisibleArgb(quint32 argb)
{
    return ratioContraste(argb, couleurFondGrisClairArgb) >= 3.0 ? argb : couleurTexteSombreArgb;
}
