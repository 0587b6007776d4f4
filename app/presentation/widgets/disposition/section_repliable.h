#pragma once

class QString;
class QVBoxLayout;
class QWidget;

// A closed section: a flat toggle named nom captioned titre with a right arrow (down once open), and
// under it the hidden content it shows while open. Both are added to colonne; gives the content's
// column (its widget, parentWidget(), is the parent for the section's fields).
QVBoxLayout*
sectionRepliable(const QString& nom, const QString& titre, QWidget* parent, QVBoxLayout* colonne);
