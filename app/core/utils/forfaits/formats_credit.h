#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

// The texts of the credit and debt views.

// Rounded half away from zero, groups of three digits separated by a space; a negative amount keeps its
// sign before the grouped digits. No decimals, no currency.
QString formaterMontantEntier(double montant);
// Local time as "dd/MM/yyyy HH:mm"; "—" without a time.
QString formaterDateHeure(const std::optional<QDateTime>& moment);
// A repayment's means ("especes", "mobile_money", "virement", "autre", "ovami"); any other value as it is.
QString libelleMoyen(const QString& moyen);
// A debt's reason ("offre_lancement", "autre"); any other value as it is.
QString libelleMotifDette(const QString& motif);
