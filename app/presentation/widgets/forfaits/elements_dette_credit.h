#pragma once

class QFrame;
class QLabel;
class QString;
class QVBoxLayout;
class QWidget;
namespace credit
{
struct AppRemboursementDette;
}

// The pieces shared by the credit-debt views.

// "Ouverte" in red for an open debt, "Soldée" in green otherwise, small on a pale tint ("badgeStatut").
QLabel* badgeStatutDette(bool ouverte, QWidget* parent);
// A white rounded card named nom; its column is the layout of the card.
QFrame* carteDette(const QString& nom, QWidget* parent);
// A label and its value on one line, the value named nom, added to the column.
void ajouterLigneDetail(QVBoxLayout* colonne,
                        const QString& libelle,
                        const QString& valeur,
                        const QString& nom);
// A line of body text named nom, added to the column.
QLabel* ajouterLigneTexte(QVBoxLayout* colonne, const QString& texte, const QString& nom);
// A repayment's card ("carteRemboursement"): the title, then "Moyen : ", "Référence : " and "Notes : "
// when not empty, "Date : ", "Reste après : ".
QFrame* carteRemboursement(const credit::AppRemboursementDette& r, const QString& titre, QWidget* parent);
