#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QWidget;

// The pieces shared by the list screens.

// A centred message standing in a list's place ("Aucun …", "— Accès restreint —").
QLabel* texteCentreListe(const QString& texte, const QString& nom, QWidget* parent);

// The round "+" button at the bottom right of a list, hidden at start.
QPushButton* boutonAjoutFlottant(const QString& nom, const QString& libelleAccessible, QWidget* parent);
