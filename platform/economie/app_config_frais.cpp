/*
 * Applies one fee rule to an amount, in either direction. The rule is kept as a kind and a value;
 * ventilerMontant parses the typed text, then either takes the fee out of the amount through
 * calculerFrais or works back from the wanted net to the amount to debit.
 */
#include "platform/economie/app_config_frais.h"

#include <cmath>

#include <QRegularExpression>

#include "platform/values/erreur.h"
#include "platform/values/valeur.h"

namespace
{

const QString pourcentage = QStringLiteral("pourcentage");

// A plain decimal number: optional sign, digits, optional point and digits.
std::optional<Nombre> lireNombre(const QString& texte)
{
    // Requires at least one digit, so "5." and ".5" pass while ".", "1e3" and "1,5" give none.
    static const QRegularExpression forme(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    const QString t = texte.trimmed();
    if (!forme.match(t).hasMatch())
        return std::nullopt;
    // Text without a point stays an integer; one too large for 64 bits falls through to the
    // floating-point reading.
    if (!t.contains(QLatin1Char('.'))) {
        bool ok = false;
        const qint64 entier = t.toLongLong(&ok);
        if (ok)
            return Nombre(entier);
    }
    bool ok = false;
    const double reel = t.toDouble(&ok);
    if (!ok || !std::isfinite(reel))
        return std::nullopt;
    return Nombre(reel);
}

} // namespace

AppConfigFrais AppConfigFrais::depuisFirestore(const Valeur& regle)
{
    AppConfigFrais r;
    if (regle.estNul())
        return r;
    if (!regle.estCarte())
        throw ErreurValeur(QStringLiteral("Une règle de frais doit être une carte."));
    const Carte& c = regle.carte();
    const Valeur& type = c.valeur(QStringLiteral("type"));
    if (!type.estNul()) {
        if (!type.estTexte())
            throw ErreurValeur(QStringLiteral("Le champ type d'une règle de frais doit être un texte."));
        r.type = type.versTexte();
    }
    r.valeur = Nombre::depuisValeur(c.valeur(QStringLiteral("valeur")), Nombre(0), QStringLiteral("valeur"));
    return r;
}

Nombre AppConfigFrais::calculerFrais(Nombre montant) const
{
    Nombre frais;
    if (type == pourcentage)
        frais = montant * Nombre(valeur / Nombre(100));
    else if (type == QLatin1String("montant_fixe"))
        frais = valeur;
    if (frais < Nombre(0))
        return Nombre(0);
    // The cap keeps the net from going below zero: a fixed fee of 500 on 300 costs 300.
    if (frais > montant)
        return montant;
    return frais;
}

std::optional<VentilationFrais> AppConfigFrais::ventilerMontant(const QString& texteSaisi, bool modeNet) const
{
    const std::optional<Nombre> nombre = lireNombre(texteSaisi);
    if (!nombre || !(*nombre > Nombre(0)))
        return std::nullopt;
    VentilationFrais v;
    if (!modeNet) {
        v.montantDebite = *nombre;
        v.frais = calculerFrais(*nombre);
        v.montantNet = v.montantDebite - v.frais;
        return v;
    }
    v.montantNet = *nombre;
    if (type == pourcentage) {
        // Solves net = debit × f: 950 wanted at 5 % gives f = 0.95, a debit of 1000 and a fee of
        // 50. From 100 % up, f is not positive, so the debit equals the net and the fee is 0.
        const double f = 1 - valeur / Nombre(100);
        v.montantDebite = f > 0 ? Nombre(*nombre / Nombre(f)) : *nombre;
    } else {
        v.montantDebite = *nombre + valeur;
    }
    v.frais = v.montantDebite - *nombre;
    return v;
}
