/*
 * Appends printer commands and converted text to a single byte buffer, in the order of the calls.
 * Text and rows pass through style(), which sets position, alignment and emphasis before the
 * characters. The alignment and emphasis members mirror what the printer was last told, so code
 * that sends such a command directly must update them too. Column geometry is worked out in dots
 * from the paper width, then turned into characters.
 */
#include "platform/escpos/generateur_escpos.h"

#include <algorithm>

#include <QImage>

#include "platform/escpos/texte_escpos.h"

namespace
{

constexpr int pointsParCaractere = 12;
constexpr int margeDroite = 5;
constexpr int hauteurBande = 24;

char octet(int valeur)
{
    // Keeps the low byte; two-byte values are sent low byte first, then shifted by 8 for the high
    // one.
    return static_cast<char>(valeur & 0xFF);
}

char codeAlignement(AlignementEscPos alignement)
{
    switch (alignement) {
    case AlignementEscPos::centre:
        return '\x31';
    case AlignementEscPos::droite:
        return '\x32';
    case AlignementEscPos::gauche:
        break;
    }
    return '\x30';
}

// The grey level of a pixel composed over white.
int grisSurBlanc(QRgb pixel)
{
    const int a = qAlpha(pixel);
    // A fully transparent pixel comes out as 255 whatever its colour, so it prints as white.
    const auto surBlanc = [a](int v) { return (v * a + 255 * (255 - a)) / 255; };
    return qGray(surBlanc(qRed(pixel)), surBlanc(qGreen(pixel)), surBlanc(qBlue(pixel)));
}

} // namespace

GenerateurEscPos::GenerateurEscPos(PapierEscPos papier)
    : m_papier(papier)
{
}

int GenerateurEscPos::largeurPoints() const
{
    return m_papier == PapierEscPos::mm80 ? 576 : 384;
}

int GenerateurEscPos::caracteresParLigne() const
{
    return largeurPoints() / pointsParCaractere;
}

int GenerateurEscPos::bord(int douzieme) const
{
    // The last dot before the boundary, except at the left edge, which stays 0. On 80 mm paper, 6
    // gives 287 and 12 gives 575.
    return douzieme == 0 ? 0 : largeurPoints() * douzieme / 12 - 1;
}

int GenerateurEscPos::capacite(int debut, int largeur) const
{
    // The right margin is taken from every column, even a full-width one: on 80 mm paper (575 − 5)
    // / 12 gives 47 characters, one fewer than caracteresParLigne().
    return std::max(0, (bord(debut + largeur) - margeDroite - bord(debut)) / pointsParCaractere);
}

void GenerateurEscPos::style(int position, AlignementEscPos alignement, bool gras)
{
    // Lengths are given explicitly throughout because commands may contain zero bytes, which would
    // end a C string. Position 287 is sent as 0x1F, 0x01.
    m_octets.append("\x1B\x24", 2);
    m_octets.append(octet(position));
    m_octets.append(octet(position >> 8));
    if (alignement != m_alignement) {
        m_octets.append("\x1B\x61", 2);
        m_octets.append(codeAlignement(alignement));
        m_alignement = alignement;
    }
    if (gras != m_gras) {
        m_octets.append("\x1B\x45", 2);
        m_octets.append(gras ? '\x01' : '\x00');
        m_gras = gras;
    }
    // Leaves the two-byte Kanji mode, in which bytes above 0x7F could be read as halves of a
    // character.
    m_octets.append("\x1C\x2E", 2);
}

void GenerateurEscPos::texte(const QString& texte, AlignementEscPos alignement, bool gras)
{
    style(0, alignement, gras);
    m_octets.append(texteEscPos(texte));
    m_octets.append('\n');
}

void GenerateurEscPos::rangee(const QList<ColonneEscPos>& colonnes)
{
    // Texts are converted before being cut, since a character may become several bytes ("€" gives
    // three) and it is the bytes that fill the column.
    QList<QByteArray> restes;
    restes.reserve(colonnes.size());
    for (const ColonneEscPos& colonne : colonnes)
        restes.append(texteEscPos(colonne.texte));

    // Forces one pass, so a row whose texts are all empty still prints a blank line. Later passes
    // end because a column of at least one twelfth takes two or more bytes each time on either
    // paper.
    bool premiere = true;
    while (premiere ||
           std::any_of(restes.cbegin(), restes.cend(), [](const QByteArray& r) { return !r.isEmpty(); })) {
        premiere = false;
        int debut = 0;
        for (qsizetype i = 0; i < colonnes.size(); ++i) {
            const ColonneEscPos& colonne = colonnes.at(i);
            const int tient = capacite(debut, colonne.largeur);
            const QByteArray morceau = restes.at(i).left(tient);
            restes[i].remove(0, morceau.size());
            int position = bord(debut);
            // Right-aligned text is placed by counting back from the column's right edge: "1500"
            // in the right half of 80 mm paper starts at 575 − 5 − 48 = 522.
            if (colonne.alignement == AlignementEscPos::droite)
                position = std::max(0, bord(debut + colonne.largeur) - margeDroite -
                                           pointsParCaractere * static_cast<int>(morceau.size()));
            style(position, colonne.alignement, colonne.gras);
            m_octets.append(morceau);
            debut += colonne.largeur;
        }
        m_octets.append('\n');
    }
}

void GenerateurEscPos::regle()
{
    texte(QString(caracteresParLigne(), u'-'));
}

void GenerateurEscPos::avance(int lignes)
{
    // The count is a single byte, so 256 would wrap to 0.
    m_octets.append("\x1B\x64", 2);
    m_octets.append(octet(lignes));
}

void GenerateurEscPos::couper()
{
    // The five line feeds move the last printed lines past the cutter before the full cut.
    m_octets.append("\n\n\n\n\n\x1D\x56\x30", 8);
}

void GenerateurEscPos::image(const QImage& image)
{
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    const int largeur = argb.width();
    const int hauteur = argb.height();

    // Centres, leaves Kanji mode and sets the line spacing to 0, so that successive bands touch
    // without white stripes.
    m_octets.append("\x1B\x61\x31\x1C\x2E\x1B\x33\x00", 8);
    // Alignment was sent without style(); if this were not recorded, a following left-aligned text
    // would skip its command and print centred.
    m_alignement = AlignementEscPos::centre;
    for (int haut = 0; haut < hauteur; haut += hauteurBande) {
        // Selects 24-dot double-density graphics; the width that follows tells the printer how
        // many columns of three bytes to read as image data.
        m_octets.append("\x1B\x2A\x21", 3);
        m_octets.append(octet(largeur));
        m_octets.append(octet(largeur >> 8));
        for (int x = 0; x < largeur; ++x) {
            for (int tranche = 0; tranche < 3; ++tranche) {
                int valeur = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    // The top dot of each slice is the highest bit. Rows past the bottom stay
                    // white: an image 30 dots high fills 6 rows of its second band.
                    const int y = haut + tranche * 8 + bit;
                    if (y < hauteur && grisSurBlanc(argb.pixel(x, y)) < 128)
                        valeur |= 0x80 >> bit;
                }
                m_octets.append(octet(valeur));
            }
        }
        m_octets.append('\n');
    }
    // Restores the default line spacing for the text that follows.
    m_octets.append("\x1B\x32", 2);
}
