#include "app/core/utils/forfaits/formats_credit.h"

#include <cmath>
#include <cstdlib>

QString formaterMontantEntier(double montant)
{
    const long long arrondi = std::llround(montant);
    const QString chiffres = QString::number(std::llabs(arrondi));
    QString groupe;
    for (qsizetype i = 0; i < chiffres.size(); ++i) {
        if (i > 0 && (chiffres.size() - i) % 3 == 0)
            groupe += QLatin1Char(' ');
        groupe += chiffres.at(i);
    }
    return arrondi < 0 ? QLatin1Char('-') + groupe : groupe;
}

QString formaterDateHeure(const std::optional<QDateTime>& moment)
{
    return moment ? moment->toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm")) : QStringLiteral("—");
}

QString libelleMoyen(const QString& moyen)
{
    if (moyen == QLatin1String("especes"))
        return QStringLiteral("Espèces");
    if (moyen == QLatin1String("mobile_money"))
        return QStringLiteral("Mobile Money");
    if (moyen == QLatin1String("virement"))
        return QStringLiteral("Virement");
    if (moyen == QLatin1String("autre"))
        return QStringLiteral("Autre");
    if (moyen == QLatin1String("ovami"))
        return QStringLiteral("Ovami");
    return moyen;
}

QString libelleMotifDette(const QString& motif)
{
    if (motif == QLatin1String("offre_lancement"))
        return QStringLiteral("Offre de lancement");
    if (motif == QLatin1String("autre"))
        return QStringLiteral("Autre");
    return motif;
}
