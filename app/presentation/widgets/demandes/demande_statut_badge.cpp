/*
 * Turns a status string into a small coloured label. The constructor takes the wording from
 * StatutDemande and the colours from couleursDe(), then writes both into the label once; a changed
 * status needs a new badge.
 */
#include "app/presentation/widgets/demandes/demande_statut_badge.h"

#include "app/domain/entities/app_demande_catalogue.h"

namespace
{

// Background, text and border of a status (rgba() where a colour is translucent).
struct Couleurs {
    QString fond;
    QString texte;
    QString bordure;
};

// Compares the string with each known status in turn; any other value, the empty string included,
// falls through to the light grey set with a visible border.
Couleurs couleursDe(const QString& statut)
{
    if (statut == StatutDemande::recue)
        return {QStringLiteral("#F2B705"), QStringLiteral("#111827"), QStringLiteral("transparent")};
    if (statut == StatutDemande::acceptee)
        return {QStringLiteral("#2563EB"), QStringLiteral("white"), QStringLiteral("transparent")};
    if (statut == StatutDemande::refusee)
        return {QStringLiteral("rgba(17, 24, 39, 166)"), QStringLiteral("white"),
                QStringLiteral("transparent")};
    if (statut == StatutDemande::convertie)
        return {QStringLiteral("#1E3A8A"), QStringLiteral("white"), QStringLiteral("transparent")};
    return {QStringLiteral("#F3F4F6"), QStringLiteral("#111827"), QStringLiteral("rgba(17, 24, 39, 77)")};
}

} // namespace

DemandeStatutBadge::DemandeStatutBadge(const QString& statut, QWidget* parent)
    : QLabel(StatutDemande::libelle(statut), parent)
{
    setObjectName(QStringLiteral("badgeStatutDemande"));
    const Couleurs c = couleursDe(statut);
    // The 1px border is present for every status, transparent where unwanted, so that badges do
    // not differ in height by status.
    setStyleSheet(
        QStringLiteral("QLabel#badgeStatutDemande { background: %1; color: %2; border: 1px solid %3; "
                       "border-radius: 10px; padding: 2px 10px; font-weight: 600; }")
            .arg(c.fond, c.texte, c.bordure));
    // Keeps a layout from stretching the coloured background beyond the text.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}
