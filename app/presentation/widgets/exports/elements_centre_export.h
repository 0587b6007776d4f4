#pragma once

#include <QDateTime>

class Conteneur;
class FluxExport;
class QLayout;
class QVBoxLayout;
class QWidget;
class SelecteurPeriode;

// The pieces both export centres lay out the same way.

// The heading "Période" and the period selector ("selecteurPeriode") from *debut to *fin, added to the
// column. A choice while an export runs is ignored; otherwise *debut and *fin become the midnights of the
// chosen days. debut and fin must outlive the selector.
SelecteurPeriode* ajouterPeriodeExport(Conteneur& conteneur,
                                       FluxExport* flux,
                                       QDateTime* debut,
                                       QDateTime* fin,
                                       QWidget* contenu,
                                       QLayout* colonne);
// A white group card ("carteGroupeExport") added to the column, with the collapsible section
// "groupeExport<index>" (open when ouvert); gives the column for its buttons.
QVBoxLayout* carteGroupeExport(int index, QString titre, bool ouvert, QWidget* contenu, QLayout* colonne);
