#pragma once

#include <QString>

class QLabel;
class QWidget;

// The pieces shared by the list screens.

// A centred message standing in a list's place ("Aucun …", "— Accès restreint —").
QLabel* texteCentreListe(const QString& texte, const QString& nom, QWidget* parent);
