#pragma once

#include <QLabel>
#include <QPushButton>
#include <QString>

// The pieces shared by the list cards.

class QVBoxLayout;

// A card ("nom") on the surface colour with rounded corners, added to the column; its own column returned.
QVBoxLayout* carteSurface(const QString& nom, QWidget* parent, QVBoxLayout* colonne);

// A small bold chip in the colour, on a light tint of it, transparent to clicks.
QLabel* pastilleCarte(const QString& texte, const QString& nom, QRgb couleur, QWidget* parent);

// One line elided to the width it is given, the whole text as tooltip.
class LibelleElide final : public QLabel
{
public:
    LibelleElide(const QString& texte, QWidget* parent);

    // Replaces the full text (and its tooltip); what is shown is elided to the current width.
    void definirTexte(const QString& texte);

protected:
    void resizeEvent(QResizeEvent* evenement) override;

private:
    QString m_texte;
};

// A card that reacts to a click, sized by its own layout (a push button would size itself from its text).
class BoutonCarte final : public QPushButton
{
public:
    using QPushButton::QPushButton;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
};
