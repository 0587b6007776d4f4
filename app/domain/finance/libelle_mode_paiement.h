#pragma once

#include <QString>

// The label of a sale's payment mode: "Espèces", "Mobile Money", "Virement", "Chèque", "Carte bancaire",
// "Avoir"; any other mode as stored.
QString libelleModePaiement(const QString& mode);
