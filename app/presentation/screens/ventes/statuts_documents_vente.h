#pragma once

#include <QColor>
#include <QString>

// How the quote and client-order screens show a status: its label and colour.
struct PresentationStatut {
    QString libelle;
    QRgb couleur = 0;
};

// Of a quote's displayed status (statutAffiche).
PresentationStatut presentationStatutDevis(const QString& statut);
// Of a client order's stored status.
PresentationStatut presentationStatutBcClient(const QString& statut);
// The label on a light tint of the colour, in a rounded badge named nom.
QWidget* badgeStatut(const PresentationStatut& statut, const QString& nom, QWidget* parent);
