/*
 * Encodes values and paths as byte strings whose unsigned byte order is the sort order of what
 * they encode. cleIndex writes a byte for the value's class, then a body suited to its type, and
 * calls itself for the contents of lists and maps. debutClasse and finClasse build, from the same
 * class byte, the bounds that enclose the keys of one class. cleNom does the same work for a path
 * alone.
 */
#include "backend/store/cle_index.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "platform/values/comparaison.h"
#include "platform/values/valeur.h"

namespace
{

constexpr char premiereClasse = 0x10;
// Inside a list or a map, each element's key is escaped (0x00 -> 0x00 0xFF) and ends with 0x00 0x01;
// the list or map ends with 0x00 0x00, which sorts before any further element.
constexpr char fin[] = {0x00, 0x01};
constexpr char finComposite[] = {0x00, 0x00};

// Most significant byte first, so that comparing bytes compares the numbers.
void ajouter64(QByteArray& o, quint64 v)
{
    for (int i = 7; i >= 0; --i)
        o.append(char((v >> (8 * i)) & 0xFF));
}

void ajouter32(QByteArray& o, quint32 v)
{
    for (int i = 3; i >= 0; --i)
        o.append(char((v >> (8 * i)) & 0xFF));
}

// A text sorts before any longer one that it begins: "a" ends as 61 00 01, while "a" followed by a
// zero byte goes on as 61 00 FF, and 01 is below FF.
void ajouterEchappe(QByteArray& o, const QByteArray& octets)
{
    for (char c : octets) {
        o.append(c);
        if (c == 0)
            o.append(char(0xFF));
    }
    o.append(fin, 2);
}

// A double in an order-preserving form (-0 as 0).
void ajouterReel(QByteArray& o, double d)
{
    // Replaces -0 by +0, whose bits differ though the two are equal.
    if (d == 0)
        d = 0;
    quint64 bits = std::bit_cast<quint64>(d);
    // Negative doubles have all bits inverted, so larger magnitudes sort lower; others get the top
    // bit, which puts them above. 1.0 starts with BF F0, -1.0 with 40 0F.
    bits = (bits >> 63) ? ~bits : (bits | (quint64(1) << 63));
    ajouter64(o, bits);
}

// Exact numbers: value = mantisse * 2^(exposant - 63), the mantissa's top bit set.
void ajouterNombre(QByteArray& o, const Valeur& v)
{
    // The first byte sorts NaN (00), negatives (01), zero (02) and positives (03); the exponent
    // and mantissa follow. Integers and doubles share this form, so 5 and 5.0 both give exponent 2
    // and a mantissa starting with A0.
    bool negatif = false;
    quint64 mantisse = 0;
    int exposant = 0;
    if (v.estEntier()) {
        const qint64 i = v.versEntier();
        if (i == 0) {
            o.append(char(0x02));
            return;
        }
        negatif = i < 0;
        // Negating the smallest qint64 directly would overflow; adding 1 first, then again once
        // unsigned, gives 2^63.
        const quint64 u = negatif ? quint64(-(i + 1)) + 1 : quint64(i);
        const int z = std::countl_zero(u);
        mantisse = u << z;
        exposant = 63 - z;
    } else {
        const double d = v.versReel();
        if (std::isnan(d)) {
            o.append(char(0x00));
            return;
        }
        if (d == 0) {
            o.append(char(0x02));
            return;
        }
        negatif = d < 0;
        if (std::isinf(d)) {
            // An exponent of 16383, far above the 1023 of the largest double, puts infinity beyond
            // every finite number.
            mantisse = quint64(1) << 63;
            exposant = 0x3FFF;
        } else {
            int e = 0;
            const double f = std::frexp(std::fabs(d), &e); // [0.5, 1)
            // f * 2^64 lies in [2^63, 2^64), so it fits with its top bit set.
            mantisse = quint64(std::ldexp(f, 64));
            exposant = e - 1;
        }
    }
    const quint16 biais = quint16(exposant + 0x4000);
    // Inverting exponent and mantissa reverses the order by magnitude: -2 sorts before -1.
    if (negatif) {
        o.append(char(0x01));
        o.append(char(~(biais >> 8)));
        o.append(char(~biais & 0xFF));
        ajouter64(o, ~mantisse);
    } else {
        o.append(char(0x03));
        o.append(char(biais >> 8));
        o.append(char(biais & 0xFF));
        ajouter64(o, mantisse);
    }
}

void ajouterSegments(QByteArray& o, QStringView chemin)
{
    // Ending each segment apart sorts "a/b" before "a-b/c", which plain text would not do, "-"
    // being below "/".
    for (QStringView s : chemin.split(u'/'))
        ajouterEchappe(o, s.toUtf8());
}

} // namespace

QByteArray cleIndex(const Valeur& v)
{
    QByteArray o;
    o.append(char(premiereClasse + classeDeType(v)));
    switch (v.type()) {
    case Valeur::Type::Nul:
    case Valeur::Type::Sentinelle:
        break;
    case Valeur::Type::Booleen:
        o.append(char(v.versBooleen() ? 1 : 0));
        break;
    case Valeur::Type::Entier:
    case Valeur::Type::Reel:
        ajouterNombre(o, v);
        break;
    case Valeur::Type::Horodatage: {
        const Horodatage h = v.versHorodatage();
        // Flipping the sign bit sorts seconds before 1970 ahead of later ones.
        ajouter64(o, quint64(h.secondes()) ^ (quint64(1) << 63));
        ajouter32(o, quint32(h.nanosecondes()));
        break;
    }
    case Valeur::Type::Texte:
        // Needs no escape or end mark, as nothing follows it in the key; inside a list or map, the
        // caller escapes the whole key.
        o.append(v.versTexte().toUtf8());
        break;
    case Valeur::Type::Octets:
        o.append(v.versOctets());
        break;
    case Valeur::Type::Reference:
        ajouterSegments(o, v.versReference().chemin);
        break;
    case Valeur::Type::PointGeo:
        ajouterReel(o, v.versPointGeo().latitude);
        ajouterReel(o, v.versPointGeo().longitude);
        break;
    case Valeur::Type::Liste:
        for (const Valeur& e : v.liste())
            ajouterEchappe(o, cleIndex(e));
        o.append(finComposite, 2);
        break;
    case Valeur::Type::Carte: {
        std::vector<std::pair<QByteArray, const Valeur*>> entrees;
        for (const auto& [cle, valeur] : v.carte())
            entrees.emplace_back(cle.toUtf8(), &valeur);
        // Sorted by the UTF-8 bytes of the names, so that the order of insertion does not affect
        // the key.
        std::sort(entrees.begin(), entrees.end(),
                  [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [cle, valeur] : entrees) {
            ajouterEchappe(o, cle);
            ajouterEchappe(o, cleIndex(*valeur));
        }
        o.append(finComposite, 2);
        break;
    }
    }
    return o;
}

QByteArray cleNom(QStringView chemin)
{
    QByteArray o;
    ajouterSegments(o, chemin);
    return o;
}

QByteArray debutClasse(const Valeur& v)
{
    QByteArray o(1, char(premiereClasse + classeDeType(v)));
    // Starting at 01 leaves out NaN, whose second byte is 00.
    if (v.estNombre())
        o.append(char(0x01));
    return o;
}

// An exclusive upper bound: keys of the class of v start with a byte one lower.
QByteArray finClasse(const Valeur& v)
{
    return QByteArray(1, char(premiereClasse + classeDeType(v) + 1));
}
