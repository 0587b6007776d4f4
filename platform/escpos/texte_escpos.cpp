/*
 * Walks the text by code point, asking a small replacement table first, then keeping what fits in
 * one byte, and falling back to "?". The output can be longer than the input, as "…" becomes three
 * dots.
 */
#include "platform/escpos/texte_escpos.h"

#include <QStringView>

namespace
{

// What replaces a character; empty when it is kept as its Latin-1 byte or lacks a look-alike.
const char* remplacement(char32_t c)
{
    switch (c) {
    case U'\u2019':
    case U'\u00B4':
    case U'\u2018':
    case U'\u201A':
        return "'";
    case U'\u00BB':
    case U'\u201C':
    case U'\u201D':
    case U'\u201E':
        return "\"";
    case U'\u2022':
        return ".";
    case U'\u20AC':
        return "EUR";
    case U'\u2013':
    case U'\u2014':
        return "-";
    case U'\u2026':
        return "...";
    case U'\u2007':
    case U'\u2009':
    case U'\u202F':
        return " ";
    default:
        return nullptr;
    }
}

} // namespace

QByteArray texteEscPos(const QString& texte)
{
    QByteArray octets;
    octets.reserve(texte.size());
    // Decoding to UCS-4 makes a surrogate pair, such as an emoji, give one "?" instead of two.
    for (const char32_t c : QStringView(texte).toUcs4()) {
        // The table must come before the range test: U+00B4 and U+00BB are below 0xFF and would
        // otherwise go out unchanged.
        if (const char* autre = remplacement(c))
            octets.append(autre);
        else if (c <= 0xFF)
            octets.append(static_cast<char>(c));
        else
            octets.append('?');
    }
    return octets;
}
