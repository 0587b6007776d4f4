#pragma once

#include <QColor>
#include <QString>

class Abonnement;
struct AccesOperateur;
class QLabel;
class QStackedLayout;
class QVBoxLayout;
class QWidget;

// The pieces shared by the two platform account screens.

// The screen's pages under its app bar, on the screen's background: the wait (0), the state text
// "etatCompte" (1) and the content (2), whose column is given back.
struct PagesCompte {
    QStackedLayout* pages = nullptr;
    QLabel* etat = nullptr;
    QWidget* contenu = nullptr;
    QVBoxLayout* disposition = nullptr;
};
PagesCompte pagesCompte(QWidget* ecran, const QString& titre);
// Shows the page for the operator's access: the wait, the refusal's message, or the content. A restricted
// access ends the following of the account (abonnement, suivi). True when the content shows and its
// following is to start; suivi then says it has.
bool ouvrirCompte(const AccesOperateur& acces, const PagesCompte& pages, Abonnement& abonnement, bool& suivi);

// A white rounded card named nom, added to the column; its own column given back.
QVBoxLayout* carteCompte(const QString& nom, QWidget* parent, QVBoxLayout* disposition);

// One movement ("<nom>"): the kind in semi-bold ("type<Suffixe>"), the detail line ("detail<Suffixe>") and
// the bold amount in its colour at the right ("montant<Suffixe>").
QWidget* ligneMouvementCompte(const QString& nom,
                              const QString& suffixe,
                              const QString& type,
                              const QString& detail,
                              const QString& montant,
                              QRgb couleur,
                              QWidget* parent);
