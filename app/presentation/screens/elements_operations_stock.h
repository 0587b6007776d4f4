#pragma once

#include <exception>
#include <optional>

#include <QString>

class Lecteur;
class QLabel;
class QWidget;

// The pieces shared by the stock operation screens (entry, exit, transfer, inventories).

// Whether the user holds the action of module "stock" (an owner always does); none while the profile's
// permission map is loading.
std::optional<bool>
permissionStock(Lecteur& l, const QString& action, const QString& module = QStringLiteral("stock"));
// The centred "— Accès restreint —" ("accesRestreint").
QLabel* texteAccesRestreint(QWidget* parent);
// "Erreur : " and the failure's text: a server function's message with, when its effect is uncertain,
// its warning; any other error's text.
QString texteEchecOperation(std::exception_ptr erreur);
