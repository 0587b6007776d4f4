#include "app/core/utils/recrutement/examen_formats.h"

#include <algorithm>
#include <cmath>

namespace
{
QString deuxChiffres(qint64 n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

double nombre(const QMap<QString, QVariant>& resultat, const QString& cle, double defaut)
{
    const QVariant v = resultat.value(cle);
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
        return v.toDouble();
    default:
        return defaut;
    }
}
} // namespace

TempsRestantExamen formaterDureeExamen(qint64 secondes)
{
    const qint64 s = std::max<qint64>(0, secondes);
    const qint64 heures = s / 3600;
    const QString minutesSecondes = deuxChiffres(s / 60 % 60) + QLatin1Char(':') + deuxChiffres(s % 60);
    TempsRestantExamen t;
    t.texte = heures > 0 ? QString::number(heures) + QLatin1Char(':') + minutesSecondes : minutesSecondes;
    t.rouge = s < 5 * 60;
    return t;
}

ResultatExamen ResultatExamen::depuisMap(const QMap<QString, QVariant>& resultat)
{
    ResultatExamen r;
    r.scoreFinal = nombre(resultat, QStringLiteral("scoreFinal"), 0);
    r.scoreMax = nombre(resultat, QStringLiteral("scoreMax"), 1);
    r.seuilReussite = nombre(resultat, QStringLiteral("seuilReussite"), 70);
    const QVariant statut = resultat.value(QStringLiteral("statut"));
    if (statut.typeId() == QMetaType::QString)
        r.statut = statut.toString();
    return r;
}

double ResultatExamen::pourcentage() const
{
    return scoreMax > 0 ? scoreFinal / scoreMax * 100 : 0;
}

Valeur nombreSaisiExamen(const QString& texte, Valeur defaut)
{
    const QString t = texte.trimmed();
    bool ok = false;
    const qint64 entier = t.toLongLong(&ok);
    if (ok)
        return Valeur(entier);
    const double reel = t.toDouble(&ok);
    if (ok && std::isfinite(reel))
        return Valeur(reel);
    return defaut;
}
