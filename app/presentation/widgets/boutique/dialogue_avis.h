#pragma once

#include <utility>

#include <QCoroTask>
#include <QList>
#include <QString>

class QWidget;

// A message that only its buttons close (neither Esc nor the window's close button): the dialog's
// objectName, its title (none when empty), its text ("texteAvis") and its buttons as (objectName,
// label), the last one the default. Gives the objectName of the button pressed; "" when the parent
// went away first.
struct OptionsAvis {
    QString nom;
    QString titre;
    QString texte;
    QList<std::pair<QString, QString>> boutons;
};
QCoro::Task<QString> afficherAvis(QWidget* parent, OptionsAvis options);
