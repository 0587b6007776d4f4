#pragma once

#include <functional>
#include <optional>

#include <QPointer>
#include <QString>

#include "app/data/models/forfaits/app_dette_credit_talvo.h"
#include "app/domain/entities/app_type_compte.h"

class Lecteur;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// The parts shared by the two detail views of a credit debt.

// What the view reads before its content: the debt once the profile is of that type and the debt is
// read, else the body to show instead (the wait, "Erreur : …" for the profile, "— Accès restreint —",
// the debt's failure after prefixeErreur, "Dette introuvable."; the texts named nomEtat).
struct LectureDette {
    QWidget* etat = nullptr;
    std::optional<AppDetteCreditTalvo> dette;
};
LectureDette lireDetteAutorisee(Lecteur& l,
                                const QString& detteId,
                                AppTypeCompte type,
                                const QString& nomEtat,
                                const QString& prefixeErreur,
                                QWidget* ecran);

// The scrolled body: a centred column at most 720 wide, at the place the body it replaces had.
struct PageDette {
    QScrollArea* zone = nullptr;
    QVBoxLayout* colonne = nullptr;
    QWidget* page = nullptr; // parent of the column's widgets
};
PageDette pageDette(QWidget* ecran, const QPointer<QWidget>& ancienCorps);

// The debt's common lines after the first ones the view adds: the credits and the amount under their
// labels, the rest, the status, the reason, the date, the notes when there are some.
void ajouterLignesDette(QVBoxLayout* lignes,
                        const AppDetteCreditTalvo& d,
                        const QString& libelleCredits,
                        const QString& libelleMontant);

// The repayments' heading, then the failure (after prefixeErreur), the wait, the empty text or one card
// per repayment under its title.
struct TextesHistoriqueDette {
    QString prefixeErreur;
    QString vide;
    std::function<QString(const credit::AppRemboursementDette&)> titre;
};
void ajouterHistoriqueDette(Lecteur& l,
                            const QString& detteId,
                            const TextesHistoriqueDette& textes,
                            QVBoxLayout* colonne,
                            QWidget* page);
