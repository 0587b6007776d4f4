#pragma once

#include <utility>

#include <QList>
#include <QString>

// The expenses' frequencies and payment modes (value, label), in their order.
const QList<std::pair<QString, QString>>& frequencesCharge();
const QList<std::pair<QString, QString>>& modesPaiementCharge();
// The label of a frequency or of a payment mode; an unknown value as it is.
QString libelleFrequenceCharge(const QString& frequence);
QString libelleModePaiementCharge(const QString& mode);
