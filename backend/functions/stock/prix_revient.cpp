/*
 * Computes how purchase expenses fall on the purchased lines, and converts amounts to their stored
 * form.
 */
#include "backend/functions/stock/prix_revient.h"

#include <cmath>

#include <QSet>

Valeur montantStocke(double montant)
{
    // The bound is 2^53, below which a double holds whole numbers exactly, so the cast loses
    // nothing: 12.0 becomes the integer 12, while 12.5 stays a double.
    if (std::isfinite(montant) && std::trunc(montant) == montant && std::fabs(montant) < 9007199254740992.0)
        return static_cast<qint64>(montant);
    return montant;
}

QList<double> chargesDirectesParLigne(const QList<LigneAchatCharges>& lignes,
                                      const QMap<QString, double>& montantsCharges)
{
    // The lines that share each expense, each line once.
    QMap<QString, QList<int>> partage;
    for (int i = 0; i < lignes.size(); ++i) {
        // A line with a given total takes no share, so a linked expense falls entirely on the
        // other lines naming it.
        if (lignes[i].chargesDirectesTotales)
            continue;
        const QStringList ids = lignes[i].chargesLiees;
        for (const QString& id : QSet<QString>(ids.begin(), ids.end()))
            partage[id].append(i);
    }

    QList<double> charges;
    for (const LigneAchatCharges& ligne : lignes)
        charges.append(ligne.chargesDirectesTotales.value_or(0));
    for (auto it = partage.cbegin(); it != partage.cend(); ++it) {
        const double montant = montantsCharges.value(it.key(), 0);
        double poids = 0;
        for (int i : it.value())
            poids += lignes[i].quantite * lignes[i].prix;
        // An expense of 100 on lines of 2 × 10 and 1 × 30 has a weight of 50 and gives 40 and 60.
        // The list is never empty, since an entry is created only by appending a line.
        for (int i : it.value())
            charges[i] += poids > 0 ? montant * lignes[i].quantite * lignes[i].prix / poids
                                    : montant / static_cast<double>(it.value().size());
    }
    return charges;
}
