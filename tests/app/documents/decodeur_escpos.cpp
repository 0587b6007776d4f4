/*
 * Walks through a printer job byte by byte and writes each command it knows as a bracketed word,
 * with printable bytes copied between them. Each branch of the loop moves the index by the full
 * length of its command, parameters included, so that a parameter is not taken for text. Line
 * feeds, paper feeds, cuts and the return to normal spacing also end the line of the output.
 */
#include "decodeur_escpos.h"

namespace
{

// Reads past the end give 0, so a job cut off inside a command still decodes, with zeros for the
// missing parameters.
quint8 a(const QByteArray& o, qsizetype i)
{
    return i < o.size() ? static_cast<quint8>(o.at(i)) : 0;
}

// The parameter is compared with the ASCII digits '1' and '2'; other values read as left.
QString alignement(quint8 n)
{
    return n == 0x31   ? QStringLiteral("[centre]")
           : n == 0x32 ? QStringLiteral("[droite]")
                       : QStringLiteral("[gauche]");
}

} // namespace

QString decoderEscPos(const QByteArray& o)
{
    QString mots;
    for (qsizetype i = 0; i < o.size();) {
        const quint8 c = a(o, i);
        const quint8 d = a(o, i + 1);
        // Low byte first: parameters 2 and 1 give 2 + 256 × 1 = 258. The two-byte commands are
        // tested before the control bytes below, since their first byte is itself under 0x20.
        if (c == 0x1B && d == 0x24) {
            mots += QStringLiteral("[pos %1]").arg(a(o, i + 2) + 256 * a(o, i + 3));
            i += 4;
        } else if (c == 0x1B && d == 0x61) {
            mots += alignement(a(o, i + 2));
            i += 3;
        } else if (c == 0x1B && d == 0x45) {
            mots += a(o, i + 2) ? QStringLiteral("[gras]") : QStringLiteral("[maigre]");
            i += 3;
        } else if (c == 0x1C && d == 0x2E) {
            // Skipped without a word in the output.
            i += 2;
        } else if (c == 0x1B && d == 0x64) {
            mots += QStringLiteral("[avance %1]\n").arg(a(o, i + 2));
            i += 3;
        } else if (c == 0x1B && d == 0x33) {
            mots += QStringLiteral("[interligne %1]").arg(a(o, i + 2));
            i += 3;
        } else if (c == 0x1B && d == 0x32) {
            mots += QStringLiteral("[interligne normal]\n");
            i += 2;
        } else if (c == 0x1B && d == 0x2A) {
            // The width counts columns of three bytes each: a width of 2 takes 5 + 6 = 11 bytes
            // with the header.
            const int largeur = a(o, i + 3) + 256 * a(o, i + 4);
            int noirs = 0;
            // Counts the black dots, so that two images of equal size can still differ in the
            // text. The second bound stops at the end of a truncated job.
            for (qsizetype k = i + 5; k < i + 5 + 3 * largeur && k < o.size(); ++k)
                noirs += qPopulationCount(a(o, k));
            mots += QStringLiteral("[bande %1 points, %2 noirs]").arg(largeur).arg(noirs);
            i += 5 + 3 * largeur;
        } else if (c == 0x1D && d == 0x56) {
            mots += QStringLiteral("[coupe %1]\n").arg(a(o, i + 2), 2, 16, QLatin1Char('0'));
            i += 3;
        } else if (c == 0x0A) {
            mots += QStringLiteral("⏎\n");
            ++i;
        } else if (c < 0x20) {
            // Other control bytes show in hexadecimal, 0x0D as "[0d]".
            mots += QStringLiteral("[%1]").arg(c, 2, 16, QLatin1Char('0'));
            ++i;
        } else {
            // The byte becomes the character of the same code, as in Latin-1: 0xE9 gives "é".
            mots += QChar(c);
            ++i;
        }
    }
    return mots;
}
