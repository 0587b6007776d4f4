/*
 * Reduces a typed phone number to bare digits, or expands it into the spellings a stored number
 * may have. Both paths filter the digits, look for a dialling code only when the text starts with
 * "+", then drop one leading 0 from what follows the code.
 */
#include "platform/reference/telephone_normalise.h"

#include "platform/reference/pays_depart.h"

namespace
{

// The subscriber part after the code, without one leading 0 unless that 0 stands alone.
QString resteSansZero(const QString& reste)
{
    if (reste.startsWith(u'0') && reste.size() > 1) {
        return reste.mid(1);
    }
    return reste;
}

} // namespace

QString chiffresTelephone(const QString& texte)
{
    QString chiffres;
    for (const QChar c : texte) {
        if (c >= u'0' && c <= u'9') {
            chiffres.append(c);
        }
    }
    return chiffres;
}

std::optional<QString> indicatifConnu(const QString& chiffres)
{
    for (const PaysDepart& pays : paysDepart()) {
        // Skips the first character of the listed code, so that the rest compares with plain
        // digits.
        const QString code = pays.indicatif.mid(1);
        if (chiffres.startsWith(code)) {
            return code;
        }
    }
    return std::nullopt;
}

std::optional<QString> normaliserTelephone(const std::optional<QString>& texte)
{
    if (!texte) {
        return std::nullopt;
    }
    const QString nettoye = texte->trimmed();
    const QString chiffres = chiffresTelephone(nettoye);
    if (chiffres.isEmpty()) {
        return std::nullopt;
    }
    // Without "+", the first digits could equal a code by chance, so they are kept whole. With "+"
    // and 33 as a known code, "+33 06 12" gives "330612", then "33" and "0612", and finally
    // "33612".
    if (!nettoye.startsWith(u'+')) {
        return chiffres;
    }
    const auto code = indicatifConnu(chiffres);
    if (!code) {
        return chiffres;
    }
    return *code + resteSansZero(chiffres.mid(code->size()));
}

QStringList variantesTelephonePourRecherche(const QString& texte)
{
    QString compact;
    for (const QChar c : texte) {
        if (!c.isSpace()) {
            compact.append(c);
        }
    }
    if (compact.isEmpty()) {
        return {};
    }
    const QString chiffres = chiffresTelephone(compact);
    const auto code = compact.startsWith(u'+') ? indicatifConnu(chiffres) : std::nullopt;
    if (!code) {
        // The text without its spaces is the only candidate here, and its other punctuation stays.
        return {compact};
    }
    const QString reste = resteSansZero(chiffres.mid(code->size()));
    const QString plusCode = u'+' + *code;
    return {plusCode + reste, plusCode + u'0' + reste, plusCode + u' ' + reste,
            plusCode + QStringLiteral(" 0") + reste};
}
