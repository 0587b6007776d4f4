/*
 * Builds the fixed table of countries once and hands out a reference to it, deriving each flag
 * from the two ISO letters.
 */
#include "app/core/constants/app_countries.h"

#include "platform/reference/drapeau_emoji.h"

namespace
{

AppCountry pays(const char* nom, const char* indicatif, const char lettres[2])
{
    // Names carry accents, so they are decoded as UTF-8; codes and letters are plain ASCII. The
    // explicit length reads exactly two characters, so each entry must supply at least two.
    return {QString::fromUtf8(nom), QString::fromLatin1(indicatif),
            drapeauEmoji(QString::fromLatin1(lettres, 2))};
}

} // namespace

const QList<AppCountry>& AppCountry::liste()
{
    // Initialised on the first call, then shared for the program's lifetime.
    static const QList<AppCountry> pays17 = {
        pays("Cameroun", "+237", "CM"),
        pays("Sénégal", "+221", "SN"),
        pays("Côte d'Ivoire", "+225", "CI"),
        pays("Mali", "+223", "ML"),
        pays("Burkina Faso", "+226", "BF"),
        pays("Niger", "+227", "NE"),
        pays("Togo", "+228", "TG"),
        pays("Bénin", "+229", "BJ"),
        pays("Gabon", "+241", "GA"),
        pays("Congo-Brazzaville", "+242", "CG"),
        pays("RD Congo", "+243", "CD"),
        pays("Tchad", "+235", "TD"),
        pays("Guinée", "+224", "GN"),
        pays("France", "+33", "FR"),
        pays("Guinée-Bissau", "+245", "GW"),
        pays("Guinée équatoriale", "+240", "GQ"),
        pays("République centrafricaine", "+236", "CF"),
    };
    return pays17;
}
