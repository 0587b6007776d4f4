/*
 * Reads the commission scale from a backend answer and formats numbers and dates for display. Each
 * part of the answer is read on its own, so an unusable fee, date or source leaves only that part
 * empty. The commissions are stricter: one that is present but not a map makes the whole reading
 * throw. The formatting functions share nothing with the reading.
 */
#include "app/domain/entities/bareme_reseau.h"

#include <cmath>

#include "app/domain/entities/lecture_champs.h"
#include "platform/values/texte_nombre.h"
#include "platform/values/valeur.h"

namespace
{

std::array<std::optional<double>, 3> niveaux(const Carte& reponse, const QString& cle)
{
    const Carte* carte = carteOuAucune(reponse.valeur(cle), cle, QStringLiteral("Barème"));
    std::array<std::optional<double>, 3> resultat;
    // Without a map, the three levels stay none, which differs from a commission of 0.
    if (!carte)
        return resultat;
    for (int i = 0; i < 3; ++i) {
        // Keys count from 1 and the array from 0, so "niveau1" fills index 0. A level that is not
        // a number stays none without affecting the others.
        const Valeur v = carte->valeur(QStringLiteral("niveau%1").arg(i + 1));
        if (v.estNombre())
            resultat.at(static_cast<size_t>(i)) = v.versReel();
    }
    return resultat;
}

} // namespace

std::optional<SourceBareme> SourceBareme::depuis(const Valeur& valeur)
{
    if (!valeur.estCarte())
        return std::nullopt;
    const Valeur source = valeur.carte().valeur(QStringLiteral("source"));
    if (!source.estTexte())
        return std::nullopt;
    // The country code is optional: an unusable one leaves the source itself valid.
    const Valeur code = valeur.carte().valeur(QStringLiteral("paysCode"));
    return SourceBareme{source.versTexte(), code.estTexte() ? std::optional(code.versTexte()) : std::nullopt};
}

BaremeReseau BaremeReseau::depuisReponse(const Carte& reponse)
{
    BaremeReseau bareme;
    bareme.commissionCreation = niveaux(reponse, QStringLiteral("commissionCreation"));
    bareme.commissionRecharge = niveaux(reponse, QStringLiteral("commissionRecharge"));
    const Valeur frais = reponse.valeur(QStringLiteral("fraisTransfertOvami"));
    if (frais.estCarte()) {
        const Valeur type = frais.carte().valeur(QStringLiteral("type"));
        const Valeur valeur = frais.carte().valeur(QStringLiteral("valeur"));
        // Type and value are only kept together, because an amount cannot be interpreted without
        // its type.
        if (type.estTexte() && valeur.estNombre())
            bareme.fraisTransfertOvami = FraisTransfertOvami{type.versTexte(), valeur.versReel()};
    }
    const Valeur maj = reponse.valeur(QStringLiteral("derniereMajMs"));
    // The finite test must come before the cast, as converting NaN or infinity to an integer is
    // undefined. An integer value is used directly, which avoids a detour through double.
    if (maj.estNombre() && std::isfinite(maj.versReel()))
        bareme.derniereMaj = QDateTime::fromMSecsSinceEpoch(
            maj.estEntier() ? maj.versEntier() : static_cast<qint64>(std::trunc(maj.versReel())),
            Qt::LocalTime);
    const Valeur sources = reponse.valeur(QStringLiteral("sourcesBareme"));
    if (sources.estCarte()) {
        bareme.sourceCommissionCreation =
            SourceBareme::depuis(sources.carte().valeur(QStringLiteral("commissionCreation")));
        bareme.sourceCommissionRecharge =
            SourceBareme::depuis(sources.carte().valeur(QStringLiteral("commissionRecharge")));
    }
    return bareme;
}

QString _formaterNombre(double valeur)
{
    // Below 9.0e15, under 2 to the power 53, whole doubles are exact and fit a qint64. This path
    // also prints -0.0 as "0".
    const bool entier = std::isfinite(valeur) && std::trunc(valeur) == valeur && std::fabs(valeur) < 9.0e15;
    QString texte = entier ? QString::number(static_cast<qint64>(valeur)) : texteNombre(valeur);
    QString signe;
    // The sign is set aside so that it does not count as a digit; otherwise -123 would come out as
    // "- 123".
    if (texte.startsWith(QLatin1Char('-'))) {
        signe = QStringLiteral("-");
        texte.remove(0, 1);
    }
    const qsizetype point = texte.indexOf(QLatin1Char('.'));
    const QString chiffres = point < 0 ? texte : texte.left(point);
    QString groupes;
    for (qsizetype i = 0; i < chiffres.size(); ++i) {
        // A space goes in when the digits left are a multiple of three: 1234567 has seven, so
        // spaces fall before indexes 1 and 4, giving 1 234 567.
        if (i > 0 && (chiffres.size() - i) % 3 == 0)
            groupes += QLatin1Char(' ');
        groupes += chiffres.at(i);
    }
    // Only the integer part is grouped; the decimals follow the comma unchanged, so -1234.5
    // becomes -1 234,5.
    return signe + groupes + (point < 0 ? QString() : QLatin1Char(',') + texte.mid(point + 1));
}

QString dateCourte(const QDate& date)
{
    // The year is appended as a number because the yyyy format would pad it to four digits.
    return date.toString(QStringLiteral("dd/MM/")) + QString::number(date.year());
}
