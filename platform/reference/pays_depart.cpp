/*
 * Holds the built-in starting countries and turns those not yet present into documents for
 * seeding. The list is built once, with each flag derived from the country's code. Seeding filters
 * out the existing codes before building the fields, so a run where all the codes exist yields
 * nothing.
 */
#include "platform/reference/pays_depart.h"

#include "platform/reference/drapeau_emoji.h"
#include "platform/values/valeur.h"

namespace
{

PaysDepart
entree(const char16_t* code, const char16_t* nom, const char16_t* indicatif, const char16_t* devise)
{
    const QString c = QString::fromUtf16(code);
    return PaysDepart{c, QString::fromUtf16(nom), QString::fromUtf16(indicatif), drapeauEmoji(c),
                      QString::fromUtf16(devise)};
}

} // namespace

// The table in correspondance_pays.cpp carries the same names and codes; a country added only here
// would not be recognised by its name there.
const QList<PaysDepart>& paysDepart()
{
    static const QList<PaysDepart> liste{
        entree(u"CM", u"Cameroun", u"+237", u"XAF"),
        entree(u"SN", u"Sénégal", u"+221", u"XOF"),
        entree(u"CI", u"Côte d'Ivoire", u"+225", u"XOF"),
        entree(u"ML", u"Mali", u"+223", u"XOF"),
        entree(u"BF", u"Burkina Faso", u"+226", u"XOF"),
        entree(u"NE", u"Niger", u"+227", u"XOF"),
        entree(u"TG", u"Togo", u"+228", u"XOF"),
        entree(u"BJ", u"Bénin", u"+229", u"XOF"),
        entree(u"GA", u"Gabon", u"+241", u"XAF"),
        entree(u"CG", u"Congo-Brazzaville", u"+242", u"XAF"),
        entree(u"CD", u"RD Congo", u"+243", u"CDF"),
        entree(u"TD", u"Tchad", u"+235", u"XAF"),
        entree(u"GN", u"Guinée", u"+224", u"GNF"),
        entree(u"FR", u"France", u"+33", u"EUR"),
        entree(u"GW", u"Guinée-Bissau", u"+245", u"XOF"),
        entree(u"GQ", u"Guinée équatoriale", u"+240", u"XAF"),
        entree(u"CF", u"République centrafricaine", u"+236", u"XAF"),
    };
    return liste;
}

// An empty set gives the whole list.
QList<PaysDepart> paysDepartAbsents(const QSet<QString>& codes)
{
    QList<PaysDepart> absents;
    for (const PaysDepart& p : paysDepart()) {
        if (!codes.contains(p.code))
            absents.append(p);
    }
    return absents;
}

QList<std::pair<QString, Carte>> documentsPaysDepart(const QSet<QString>& codesExistants,
                                                     const QSet<QString>& codesDevises)
{
    QList<std::pair<QString, Carte>> documents;
    for (const PaysDepart& p : paysDepartAbsents(codesExistants)) {
        Carte champs{
            {QStringLiteral("code"), Valeur(p.code)},
            {QStringLiteral("nom"), Valeur(p.nom)},
            {QStringLiteral("indicatif"), Valeur(p.indicatif)},
            {QStringLiteral("drapeau"), Valeur(p.drapeau)},
        };
        // Without a known currency the field is left out, not written empty. If the known codes
        // are XAF, ECO, EUR and USD, CM gets XAF and FR gets EUR, while SN, whose code is XOF,
        // gets no such field.
        if (codesDevises.contains(p.deviseCode))
            champs.inserer(QStringLiteral("devise_code_defaut"), p.deviseCode);
        // Inserted after the optional currency to keep the documented field order.
        champs.inserer(QStringLiteral("langue_defaut"), QStringLiteral("fr"));
        champs.inserer(QStringLiteral("zero_apres_indicatif"), false);
        champs.inserer(QStringLiteral("actif"), true);
        documents.append({p.code, std::move(champs)});
    }
    return documents;
}
