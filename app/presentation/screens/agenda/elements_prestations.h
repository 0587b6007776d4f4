#pragma once

#include <optional>

#include <QColor>
#include <QString>

class Lecteur;

// The pieces shared by the service-job screens.

// The status chip text: "En cours", "Terminée", any other status as it is.
QString libelleStatutPrestation(const QString& statut);
// Green for "terminee", amber otherwise.
QRgb couleurStatutPrestation(const QString& statut);
// The ranking of services: voir_tableau_bord_financier of finance and, unless the user is the owner, at
// least one permission of services_rdv; none while the profile or the permissions are loading.
std::optional<bool> accesTopPrestations(Lecteur& l);
