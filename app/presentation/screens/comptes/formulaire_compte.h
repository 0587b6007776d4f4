#pragma once

#include <exception>
#include <functional>
#include <optional>

#include <QWidget>

class Conteneur;
class PrimaryButton;
class QLabel;
class QProgressBar;
class QPushButton;
class QStackedLayout;

// The shared pieces of the account screens' forms.

// The main button of a form ("boutonPrincipal"); while busy a progress indicator ("indicateurOccupe")
// stands in its place. Enter in a text input or on a box to tick of the form (the parent's) clicks it.
class BoutonOuProgression final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(BoutonOuProgression)

public:
    BoutonOuProgression(const QString& libelle, std::function<void()> action, QWidget* parent = nullptr);

    PrimaryButton* bouton() const { return m_bouton; }
    void definirOccupe(bool occupe);
    bool occupe() const;

protected:
    void showEvent(QShowEvent* evenement) override;
    bool eventFilter(QObject* objet, QEvent* evenement) override;

private:
    // Enter in a field of the form: the button's action, unless busy or disabled.
    void valider();

    QStackedLayout* m_pile = nullptr;
    PrimaryButton* m_bouton = nullptr;
    QProgressBar* m_indicateur = nullptr;
    bool m_toucheEntreeReliee = false;
};

// A message line (hidden while empty) in the given colour, word-wrapped.
QLabel* ligneMessage(const QString& nom, QRgb couleur, QWidget* parent);
// A flat text button drawn as a link in the primary colour.
QPushButton* lienTexte(const QString& nom, const QString& texte, QWidget* parent);
// The trimmed input, or none when it is blank.
std::optional<QString> saisieOptionnelle(const QString& saisie);
// Shows the text, or hides the line for none.
void definirMessage(QLabel* ligne, const std::optional<QString>& texte);

// What an online-only operation shows instead of starting while the backend does not answer; none
// when online.
std::optional<QString> refusHorsLigne(Conteneur& conteneur);
// What a failure without a message of its own shows after the screen's prefix: "Exception: " and the
// message for the system's errors, the exception's text otherwise; the French text of
// messageEchecReseau() when the backend did not answer.
QString descriptionEchec(std::exception_ptr erreur);
