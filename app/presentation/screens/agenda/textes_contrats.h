#pragma once

#include <QRgb>
#include <QString>

struct AppContrat;

// "Signé" for a signed contract, else the signed count over the signatories ("1/3 signé(s)").
QString libelleStatutContrat(const AppContrat& contrat);
// Green for a signed contract, amber otherwise.
QRgb couleurStatutContrat(const AppContrat& contrat);
// The contract's title made a file name: / \ : * ? " < > | and control characters as "_", trimmed,
// "contrat" when nothing is left; ".pdf" appended.
QString nomFichierContrat(const QString& titre);
