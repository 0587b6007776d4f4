#pragma once

class QString;
class QToolButton;
class QWidget;

// An icon action of the app bar (named nom, white icon, its label as tooltip), added to the bar's row.
QToolButton* boutonBarre(const QString& nom, const QString& icone, const QString& bulle, QWidget* barre);
