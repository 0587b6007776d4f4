#pragma once

#include <QLabel>
#include <QString>

// The pieces shared by the list cards.

// A small bold chip in the colour, on a light tint of it, transparent to clicks.
QLabel* pastilleCarte(const QString& texte, const QString& nom, QRgb couleur, QWidget* parent);

// One line elided to the width it is given, the whole text as tooltip.
class LibelleElide final : public QLabel
{
public:
    LibelleElide(const QString& texte, QWidget* parent);

protected:
    void resizeEvent(QResizeEvent* evenement) override;

private:
    QString m_texte;
};
