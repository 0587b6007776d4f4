#pragma once

#include <QString>

// The label of a network wallet movement type; a type outside the table is shown as it is.
QString libelleTypeMouvementWallet(const QString& type);
// The label of a network credit movement type: "recharge_en_dette" has one, every other type is shown
// as it is.
QString libelleTypeMouvementCredit(const QString& type);
// The label of a shop's wallet movement type; a type outside the table is shown as it is.
QString libelleTypeMouvementWalletBoutique(const QString& type);
