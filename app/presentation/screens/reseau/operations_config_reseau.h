#pragma once

#include <functional>
#include <optional>

#include <QCoroTask>
#include <QString>

class QLabel;
class QObject;
class QWidget;

// The read and the save of a network settings form (the global scale, a country's), run for the form
// ecran: once it is gone they touch nothing of it. actualiser shows the form's state again.

// chargement is set and erreur cleared while lecture runs; a failure puts prefixe and its text in erreur.
// True once read with the form still there (actualiser is then the caller's).
QCoro::Task<bool> lireConfigReseau(QObject* ecran,
                                   bool& chargement,
                                   std::optional<QString>& erreur,
                                   QString prefixe,
                                   std::function<void()> actualiser,
                                   std::function<QCoro::Task<>()> lecture);
// envoi is set and the messages cleared while ecriture runs; a failure puts in erreur the server's message
// ("Erreur." without one) or "Erreur : " and the failure's text. True once written with the form still
// there (the success message and actualiser are then the caller's).
QCoro::Task<bool> enregistrerConfigReseau(QObject* ecran,
                                          bool& envoi,
                                          std::optional<QString>& erreur,
                                          std::optional<QString>& succes,
                                          std::function<void()> actualiser,
                                          std::function<QCoro::Task<>()> ecriture);
// The error and success lines, and the indicator in place of the button while the form sends.
void afficherEnvoi(QLabel* messageErreur,
                   QLabel* messageSucces,
                   QWidget* indicateur,
                   QWidget* bouton,
                   const std::optional<QString>& erreur,
                   const std::optional<QString>& succes,
                   bool envoi);
