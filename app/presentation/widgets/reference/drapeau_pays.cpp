/*
 * Writes a country's flag in a form the installed fonts can show.
 */
#include "app/presentation/widgets/reference/drapeau_pays.h"

#include <QFont>
#include <QFontDatabase>
#include <QFontMetrics>

#include "app/core/constants/app_countries.h"

namespace
{

constexpr char32_t premierIndicateurRegional = 0x1F1E6;

bool indicateursRegionauxDessinables()
{
    // A static local is computed on the first call and kept until the process ends, so the font
    // families are scanned once.
    static const bool dessinables = [] {
        for (const QString& famille : QFontDatabase::families()) {
            const QFontMetrics mesures{QFont(famille)};
            if (mesures.inFontUcs4(premierIndicateurRegional) &&
                mesures.inFontUcs4(premierIndicateurRegional + 25)) {
                return true;
            }
        }
        return false;
    }();
    return dessinables;
}

} // namespace

QString texteDrapeau(const AppCountry& pays)
{
    if (indicateursRegionauxDessinables()) {
        return pays.drapeau;
    }
    QString lettres;
    for (const char32_t symbole : pays.drapeau.toUcs4()) {
        // A symbol's distance from the first one is its letter's rank: U+1F1EB lies 5 further,
        // which gives 'F'.
        lettres.append(QChar(u'A' + char16_t(symbole - premierIndicateurRegional)));
    }
    return lettres;
}
