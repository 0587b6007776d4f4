#pragma once

class QLabel;
class QString;
class QVBoxLayout;
class QWidget;

// The column layout of a form field (no margins, 6 px spacing) on the field itself, headed by its title.
QVBoxLayout* dispositionChamp(QWidget* champ, const QString& libelle, QLabel** titre);
