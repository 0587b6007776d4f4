#include "app/core/utils/texte/devise_utils.h"

#include <cmath>

#include "app/data/models/reference/app_devise.h"

QString grouperMilliers(const QString& chiffres, const QString& separateur)
{
    QString texte;
    const qsizetype n = chiffres.size();
    texte.reserve(n + (n / 3) * separateur.size());
    for (qsizetype i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0)
            texte += separateur;
        texte += chiffres.at(i);
    }
    return texte;
}

QString formaterMontant(double montant, const AppDevise& devise)
{
    const QString signe = montant < 0 ? QStringLiteral("-") : QString();
    const double absolu = std::fabs(montant);
    QString nombre;
    if (devise.decimales < 1) {
        nombre = grouperMilliers(QString::number(std::trunc(absolu), 'f', 0), devise.separateurMilliers);
    } else {
        const int n = devise.decimales;
        // Minor units: round(|amount| × 10^n), halves away from zero, in binary floating point.
        const double mineures = std::round(absolu * std::pow(10.0, n));
        QString chiffres = std::isfinite(mineures) ? QString::number(mineures, 'f', 0)
                                                   : QString::number(absolu, 'f', n).remove(QLatin1Char('.'));
        if (chiffres.size() < n + 1)
            chiffres = QString(n + 1 - chiffres.size(), QLatin1Char('0')) + chiffres;
        const QString entier = chiffres.left(chiffres.size() - n);
        const QString fraction = chiffres.right(n);
        nombre = grouperMilliers(entier, devise.separateurMilliers) + QLatin1Char(',') + fraction;
    }
    nombre = signe + nombre;
    if (devise.positionSymbole == QLatin1String("avant"))
        return devise.symbole + QLatin1Char(' ') + nombre;
    return nombre + QLatin1Char(' ') + devise.symbole;
}

QString formaterMontant(Nombre montant, const AppDevise& devise)
{
    return formaterMontant(montant.versReel(), devise);
}
