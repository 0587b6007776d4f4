#pragma once

#include <functional>

#include <QCoroTask>
#include <QList>
#include <QString>

class Carte;
class QWidget;

// Asks for a pasted JSON list ("dialogueImportJson": "texteJson", "erreurImport", "annuler",
// "importer") and, once confirmed, hands its elements to importer and reports the count it gives, or
// "❌ Erreur lors de l'import : " and the failure, through afficherMessage. Completes when the dialog
// is closed and any import is over; never fails.
QCoro::Task<> ouvrirDialogueImportJson(QWidget* contexte,
                                       QString consigne,
                                       std::function<QCoro::Task<int>(QList<Carte>)> importer,
                                       std::function<void(QString)> afficherMessage,
                                       QString titre);
