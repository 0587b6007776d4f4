#pragma once

#include <functional>
#include <optional>
#include <utility>

#include <QList>
#include <QString>

#include "platform/values/nombre.h"

class AppTextField;
class QBoxLayout;
class QComboBox;
class QDialog;
class QLabel;
class QWidget;

// The pieces shared by the administration dialogs.

// The dialog's title ("titreDialogue") in the heading style, added to the layout.
QLabel* ajouterTitreDialogue(QDialog* dialogue, QBoxLayout* disposition);
// A labelled text field named nom, with its hint and its initial text.
AppTextField* champTexte(const QString& nom,
                         const QString& libelle,
                         const QString& indication,
                         const QString& texte,
                         QWidget* parent);
// A hidden red message label, word-wrapped.
QLabel* libelleErreur(const QString& nom, QWidget* parent);
// The message shown in that label.
void montrerErreur(QLabel* erreur, const QString& texte);
// A labelled drop-down list, the combo named nom, of (shown text, value) entries.
QWidget* champChoix(const QString& libelle,
                    const QString& nom,
                    const QList<std::pair<QString, QString>>& entrees,
                    QComboBox** choix,
                    QWidget* parent);
// "Actif" (value "actif") and "Inactif" (value "inactif").
QList<std::pair<QString, QString>> entreesStatut();
// The value of a status combo; "actif" when cleared.
QString statutChoisi(const QComboBox* choix);
// "Annuler" ("annuler", rejects) and the confirming button ("valider") at the right, added to the
// layout; Enter in any text input already in the dialog runs the confirming action.
void ajouterBoutonsDialogue(QDialog* dialogue,
                            QBoxLayout* disposition,
                            const QString& confirmer,
                            std::function<void()> action);
