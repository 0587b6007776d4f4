/*
 * Builds a filled pill-shaped label whose wording and colours are chosen together from one flag at
 * construction.
 */
#include "app/presentation/widgets/reseau/pastille_statut_collaborateur.h"

PastilleStatutCollaborateur::PastilleStatutCollaborateur(bool actif, QWidget* parent)
    : QLabel(actif ? QStringLiteral("Actif") : QStringLiteral("Inactif"), parent)
{
    setObjectName(QStringLiteral("pastilleStatut"));
    setStyleSheet(actif ? QStringLiteral("QLabel { color: #1D4ED8; background: #DBEAFE; border-radius: 10px;"
                                         " padding: 2px 10px; font-weight: 500; }")
                        : QStringLiteral("QLabel { color: #111827; background: #E5E7EB; border-radius: 10px;"
                                         " padding: 2px 10px; font-weight: 500; }"));
    // Maximum stops a layout from stretching the pill beyond its text and padding; Fixed holds the
    // height to the size hint.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}
