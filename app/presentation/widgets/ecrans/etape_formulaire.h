#pragma once

#include <exception>
#include <functional>

#include <QCoroTask>
#include <QString>

class Conteneur;
class QLabel;
class QWidget;

// Runs a step of a form on ecran: busy (occupe) and no error meanwhile, then what echec says of a failure
// ("Erreur : " and the failure's text without it) in the error line. True once the step succeeded with the
// screen still there.
QCoro::Task<bool> etapeFormulaire(QWidget* ecran,
                                  std::function<void(bool)> occupe,
                                  QLabel* erreur,
                                  std::function<QCoro::Task<>()> etape,
                                  std::function<QString(std::exception_ptr)> echec = {});

// Who a record's form writes for: the active shop and the signed-in user.
struct AuteurFiche {
    QString boutique;
    QString uid;
};
// Saves a record's form: nothing while it saves (enCours) or without a shop and a signed-in user; a blank
// required text says messageVide in the error line; else etapeFormulaire of ecrire with the trimmed text.
// True once written with the screen still there.
QCoro::Task<bool> enregistrerFiche(QWidget* ecran,
                                   bool enCours,
                                   std::function<void(bool)> occupe,
                                   QLabel* erreur,
                                   QString requis,
                                   QString messageVide,
                                   std::function<QCoro::Task<>(QString texte, AuteurFiche auteur)> ecrire);
