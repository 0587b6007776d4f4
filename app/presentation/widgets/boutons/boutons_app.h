#pragma once

#include <functional>

#include <QAbstractButton>
#include <QColor>

// The kit's three buttons: a rounded button (radius 8, margins 24 across and 14 down, label in the
// button text style). Given no action, or disabled by its screen, it is drawn in its colours at 40 %
// opacity; given one, it runs it on a click. No busy state: a screen passes no action while an
// operation runs.
class BoutonApp : public QAbstractButton
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BoutonApp)

public:
    void definirAction(std::function<void()> action);
    bool aUneAction() const { return static_cast<bool>(m_action); }
    // 1 with an action while enabled, 0.4 otherwise.
    qreal opacite() const;

    QSize sizeHint() const override;

protected:
    struct Couleurs {
        QColor fond;
        QColor texte;
        QColor bordure; // invalid: no border
    };
    BoutonApp(const QString& libelle, std::function<void()> action, Couleurs couleurs, QWidget* parent);

    void paintEvent(QPaintEvent* evenement) override;
    // Enter (main or keypad) presses the focused button, as Space does.
    void keyPressEvent(QKeyEvent* evenement) override;

private:
    std::function<void()> m_action;
    Couleurs m_couleurs;
};

// Filled in the primary colour, white label.
class PrimaryButton final : public BoutonApp
{
    Q_OBJECT
public:
    explicit PrimaryButton(const QString& libelle,
                           std::function<void()> action = {},
                           QWidget* parent = nullptr);
};

// Outlined (1.5 wide) on white, border and label in the secondary colour, or in the error red for a
// rejection or removal (danger()).
class SecondaryButton final : public BoutonApp
{
    Q_OBJECT
public:
    explicit SecondaryButton(const QString& libelle,
                             std::function<void()> action = {},
                             QWidget* parent = nullptr);
    static SecondaryButton* danger(const QString& libelle, std::function<void()> action, QWidget* parent);

private:
    SecondaryButton(const QString& libelle, std::function<void()> action, QRgb couleur, QWidget* parent);
};

// Filled in the accent colour, near-black label.
class AccentButton final : public BoutonApp
{
    Q_OBJECT
public:
    explicit AccentButton(const QString& libelle,
                          std::function<void()> action = {},
                          QWidget* parent = nullptr);
};
