/*
 * Converts the fields of a document between typed REST JSON text and a Carte, and checks texts
 * already written. Reading uses LecteurJsonRest, a cursor over the bytes whose champsOuNul and
 * valeur call each other for nested maps; when it gives up, champsDepuisTexteJsonRest starts again
 * with the JSON library. Writing appends straight to a QByteArray, with ecrireChampsJsonRest and
 * ecrireValeur calling each other in the same way. VerificationTexte walks a text and accepts the
 * writer's own spelling, so a change in ecrireValeur or ecrireChaineJson must be matched there.
 */
#include "platform/values/texte_json_rest.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "platform/values/erreur.h"
#include "platform/values/horodatage.h"
#include "platform/values/json_rest.h"
#include "platform/values/lecteur_json_rest.h"
#include "platform/values/limites_valeurs.h"
#include "platform/values/valeur.h"

namespace
{

// The length of the UTF-8 sequence at the start of s (not empty), 0 when it is not strict UTF-8 as
// the JSON library checks it: no overlong forms, surrogates or code points past U+10FFFF.
size_t sequenceUtf8(std::string_view s)
{
    const auto c = static_cast<unsigned char>(s[0]);
    if (c < 0x80)
        return 1;
    size_t longueur = 0;
    char32_t point = 0;
    char32_t minimum = 0;
    // 0xC0 and 0xC1 are left out because they could begin nothing but overlong forms of ASCII
    // characters.
    if (c >= 0xC2 && c <= 0xDF) {
        longueur = 2;
        point = c & 0x1F;
        minimum = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        longueur = 3;
        point = c & 0x0F;
        minimum = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        longueur = 4;
        point = c & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (longueur > s.size())
        return 0;
    // Each following byte brings 6 bits: E2 82 AC starts at 0x2, becomes 0x82, then 0x20AC.
    for (size_t k = 1; k < longueur; ++k) {
        const auto suite = static_cast<unsigned char>(s[k]);
        if ((suite & 0xC0) != 0x80)
            return 0;
        point = (point << 6) | (suite & 0x3F);
    }
    // The minimum catches the overlong forms the first byte lets through: E0 80 80 gives 0, below
    // 0x800. ED A0 80 gives the surrogate 0xD800, and F4 90 80 80 gives 0x110000, past the last
    // code point.
    if (point < minimum || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF))
        return 0;
    return longueur;
}

// Goes from sequence to sequence; an empty text is valid.
bool utf8Valide(std::string_view s)
{
    while (!s.empty()) {
        const size_t n = sequenceUtf8(s);
        if (n == 0)
            return false;
        s.remove_prefix(n);
    }
    return true;
}

// The caller must pass a code point up to 0x10FFFF that is no surrogate, since nothing is checked
// here. 0xE9 takes the second branch and gives C3 A9.
void ajouterUtf8(std::string& sortie, char32_t point)
{
    if (point < 0x80) {
        sortie += char(point);
    } else if (point < 0x800) {
        sortie += char(0xC0 | (point >> 6));
        sortie += char(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        sortie += char(0xE0 | (point >> 12));
        sortie += char(0x80 | ((point >> 6) & 0x3F));
        sortie += char(0x80 | (point & 0x3F));
    } else {
        sortie += char(0xF0 | (point >> 18));
        sortie += char(0x80 | ((point >> 12) & 0x3F));
        sortie += char(0x80 | ((point >> 6) & 0x3F));
        sortie += char(0x80 | (point & 0x3F));
    }
}

bool estAscii(std::string_view s)
{
    return std::all_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Short ASCII texts met recently (field names, codes, statuses), kept to be shared rather than
// converted again: the documents of one collection repeat them from one to the next.
class TextesRecents
{
public:
    // The bytes must be ASCII: fromLatin1 makes one character of each byte, which would be wrong
    // for UTF-8 sequences. The returned QString shares its data with the one kept in the table.
    QString texte(std::string_view ascii)
    {
        size_t h = 14695981039346656037ULL; // FNV-1a
        for (const char c : ascii)
            h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
        // A text has one possible place, and a newcomer replaces what was there. The table
        // therefore never grows, and a collision costs no more than a new conversion.
        Place& place = m_places[h % m_places.size()];
        // The hash is compared first because it is cheap; the bytes must be compared too, since
        // two texts can have the same hash.
        if (place.empreinte != h || place.octets != ascii) {
            place.empreinte = h;
            place.octets.assign(ascii);
            place.texte = QString::fromLatin1(ascii.data(), qsizetype(ascii.size()));
        }
        return place.texte;
    }

private:
    struct Place {
        size_t empreinte = 0;
        std::string octets;
        QString texte;
    };
    std::array<Place, 512> m_places;
};

// One table per thread, so that lookups and replacements need no lock.
thread_local TextesRecents textesRecents;
// Longest field name and longest string value, in bytes, that go through textesRecents. Longer
// texts are converted each time, which limits what the 512 places retain.
constexpr size_t longueurNomRecurrent = 64;
constexpr size_t longueurTexteRecurrent = 24;

// The bytes that end or interrupt the plain run of a JSON string: quote, backslash, controls and
// the bytes of non-ASCII characters.
constexpr std::array<bool, 256> octetsParticuliers = [] {
    // Filled at compile time. The index must be the byte as unsigned char, because a plain char
    // can be negative.
    std::array<bool, 256> t{};
    for (size_t c = 0; c < t.size(); ++c)
        t[c] = c < 0x20 || c == '"' || c == '\\' || c >= 0x80;
    return t;
}();

// An integer's digits; throws Abandon past 64 bits.
qint64 entierDe(std::string_view s)
{
    qint64 n = 0;
    // from_chars stops at the first byte that isn't a digit, hence the test on fin.
    // 9223372036854775808 is one past the largest qint64 and gives an error; "-0" gives 0.
    const auto [fin, erreur] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (erreur != std::errc() || fin != s.data() + s.size())
        throw LecteurJsonRest::Abandon{};
    return n;
}

} // namespace

// Keeps pointers into the caller's bytes, which must outlive the reader and the views that chaine
// returns.
LecteurJsonRest::LecteurJsonRest(QByteArrayView texte)
    : m_p(texte.data())
    , m_fin(texte.data() + texte.size())
{
}

void LecteurJsonRest::finir()
{
    espaces();
    if (m_p != m_fin)
        throw Abandon{};
}

void LecteurJsonRest::espaces()
{
    while (m_p < m_fin && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
        ++m_p;
}

// Takes the character when it comes next; otherwise the cursor has passed white space and nothing
// else, so the caller can try another form. The loops on signe(',') rely on this.
bool LecteurJsonRest::signe(char c)
{
    espaces();
    if (m_p < m_fin && *m_p == c) {
        ++m_p;
        return true;
    }
    return false;
}

void LecteurJsonRest::attendre(char c)
{
    if (!signe(c))
        throw Abandon{};
}

// Like signe, for several bytes. What follows the word isn't looked at: after a value such as
// truex, it is the attendre('}') in valeur that gives up.
bool LecteurJsonRest::mot(std::string_view m)
{
    espaces();
    if (size_t(m_fin - m_p) >= m.size() && std::memcmp(m_p, m.data(), m.size()) == 0) {
        m_p += m.size();
        return true;
    }
    return false;
}

bool LecteurJsonRest::suitChaine()
{
    espaces();
    return m_p < m_fin && *m_p == '"';
}

// Reads exactly four digits, each pushing the earlier ones 4 bits up: 00e9 gives 0, 0, 0xE, then
// 0xE9. Both letter cases are accepted here, whereas VerificationTexte takes the lower case alone.
unsigned LecteurJsonRest::hexa()
{
    if (m_fin - m_p < 4)
        throw Abandon{};
    unsigned n = 0;
    for (int i = 0; i < 4; ++i) {
        const char c = *m_p++;
        n <<= 4;
        if (c >= '0' && c <= '9')
            n |= unsigned(c - '0');
        else if (c >= 'a' && c <= 'f')
            n |= unsigned(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            n |= unsigned(c - 'A' + 10);
        else
            throw Abandon{};
    }
    return n;
}

// The UTF-8 bytes of a JSON string: a view of the text, or of tampon when it has escapes. ascii
// tells whether every byte is below 0x80.
std::string_view LecteurJsonRest::chaine(std::string& tampon, bool* ascii)
{
    attendre('"');
    const char* debut = m_p;
    bool nonAscii = false;
    while (m_p < m_fin) {
        const auto c = static_cast<unsigned char>(*m_p);
        // Plain bytes need one table lookup each, and nothing is copied as long as no backslash
        // appears.
        if (!octetsParticuliers[c]) {
            ++m_p;
            continue;
        }
        if (c == '"') {
            const std::string_view s(debut, size_t(m_p - debut));
            ++m_p;
            // The UTF-8 check is a second pass, so it is kept for strings where a byte of 0x80 or
            // more was seen.
            if (nonAscii && !utf8Valide(s))
                throw Abandon{};
            if (ascii)
                *ascii = !nonAscii;
            return s;
        }
        if (c == '\\') {
            // From the first backslash on, the text no longer matches its meaning and must be
            // built in tampon. debut goes along so that the part already passed is copied too.
            const std::string_view s = chaineEchappee(debut, tampon);
            if (ascii)
                *ascii = estAscii(s);
            return s;
        }
        if (c < 0x20)
            throw Abandon{};
        nonAscii |= c >= 0x80;
        ++m_p;
    }
    throw Abandon{};
}

std::string_view LecteurJsonRest::chaineEchappee(const char* debut, std::string& tampon)
{
    // m_p is still on the backslash here, so the loop's first turn reads it as an escape.
    tampon.assign(debut, size_t(m_p - debut));
    while (m_p < m_fin) {
        const char c = *m_p++;
        if (c == '"') {
            // Checked once at the end, over the copied start, the raw bytes and the decoded
            // escapes together.
            if (!utf8Valide(tampon))
                throw Abandon{};
            return tampon;
        }
        if (static_cast<unsigned char>(c) < 0x20)
            throw Abandon{};
        if (c != '\\') {
            tampon += c;
            continue;
        }
        if (m_p == m_fin)
            throw Abandon{};
        switch (*m_p++) {
        case '"':
            tampon += '"';
            break;
        case '\\':
            tampon += '\\';
            break;
        case '/':
            tampon += '/';
            break;
        case 'b':
            tampon += '\b';
            break;
        case 'f':
            tampon += '\f';
            break;
        case 'n':
            tampon += '\n';
            break;
        case 'r':
            tampon += '\r';
            break;
        case 't':
            tampon += '\t';
            break;
        case 'u': {
            char32_t point = hexa();
            // A low surrogate can't come first; it is valid as the second half of a pair.
            if (point >= 0xDC00 && point <= 0xDFFF)
                throw Abandon{};
            if (point >= 0xD800 && point <= 0xDBFF) {
                if (!mot("\\u"))
                    throw Abandon{};
                const char32_t bas = hexa();
                if (bas < 0xDC00 || bas > 0xDFFF)
                    throw Abandon{};
                // The two halves bring 10 bits each: D83D DE00 gives 0x10000 + (0x3D << 10) +
                // 0x200 = 0x1F600.
                point = 0x10000 + ((point - 0xD800) << 10) + (bas - 0xDC00);
            }
            ajouterUtf8(tampon, point);
            break;
        }
        default:
            throw Abandon{};
        }
    }
    throw Abandon{};
}

QString LecteurJsonRest::texte()
{
    std::string tampon;
    const std::string_view s = chaine(tampon);
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// A field name or a short text: shared with the same text met recently when it is short ASCII.
QString LecteurJsonRest::texteRecurrent(size_t longueurMax)
{
    std::string tampon;
    bool ascii = false;
    const std::string_view s = chaine(tampon, &ascii);
    // textesRecents takes ASCII alone, and the length limit keeps long texts from pushing out the
    // short ones that come back often.
    if (ascii && !s.empty() && s.size() <= longueurMax)
        return textesRecents.texte(s);
    return QString::fromUtf8(s.data(), qsizetype(s.size()));
}

// RFC 3339 text read without an intermediate QString when it is short ASCII, as the store writes it.
Horodatage LecteurJsonRest::horodatage()
{
    std::string tampon;
    bool ascii = false;
    const std::string_view s = chaine(tampon, &ascii);
    // An ASCII byte is one UTF-16 unit, so widening the bytes on the stack gives depuisRfc3339 its
    // view without an allocation. Above 48 bytes the text wouldn't fit and takes the QString path.
    std::array<char16_t, 48> large;
    if (!ascii || s.size() > large.size())
        return Horodatage::depuisRfc3339(QString::fromUtf8(s.data(), qsizetype(s.size())));
    std::copy(s.begin(), s.end(), large.begin());
    return Horodatage::depuisRfc3339(QStringView(large.data(), qsizetype(s.size())));
}

// A JSON number; entier when it has neither fraction nor exponent.
std::string_view LecteurJsonRest::nombre(bool& entier)
{
    espaces();
    const char* debut = m_p;
    // At least one digit is required, so "-", "1." and "1e" all give up.
    const auto chiffres = [this] {
        const char* d = m_p;
        while (m_p < m_fin && *m_p >= '0' && *m_p <= '9')
            ++m_p;
        if (m_p == d)
            throw Abandon{};
    };
    if (m_p < m_fin && *m_p == '-')
        ++m_p;
    // Nothing may follow a leading zero but a fraction or an exponent. With 012 the number ends
    // after the 0, and the caller gives up on the 1 when it expects a comma or a brace.
    if (m_p < m_fin && *m_p == '0')
        ++m_p;
    else
        chiffres();
    entier = true;
    if (m_p < m_fin && *m_p == '.') {
        entier = false;
        ++m_p;
        chiffres();
    }
    if (m_p < m_fin && (*m_p == 'e' || *m_p == 'E')) {
        entier = false;
        ++m_p;
        if (m_p < m_fin && (*m_p == '+' || *m_p == '-'))
            ++m_p;
        chiffres();
    }
    return {debut, size_t(m_p - debut)};
}

qint64 LecteurJsonRest::entier()
{
    // The writer puts integers in quotes, but a bare number is accepted as well. Both forms end in
    // entierDe.
    if (suitChaine()) {
        std::string tampon;
        const std::string_view s = chaine(tampon);
        // The test for an empty string must come first, because s[0] is read right after it.
        const bool chiffres =
            !s.empty() && s.find_first_not_of("0123456789", s[0] == '-' ? 1 : 0) == std::string_view::npos &&
            s != "-";
        if (!chiffres)
            throw Abandon{};
        return entierDe(s);
    }
    bool sansFraction = false;
    const std::string_view s = nombre(sansFraction);
    if (!sansFraction)
        throw Abandon{};
    return entierDe(s);
}

double LecteurJsonRest::reel()
{
    // JSON has no number for NaN and the infinities, so they come as strings; a string that
    // reelNonFini doesn't know gives up.
    if (suitChaine()) {
        std::string tampon;
        if (const std::optional<double> d = reelNonFini(chaine(tampon)))
            return *d;
        throw Abandon{};
    }
    bool sansFraction = false;
    const std::string_view s = nombre(sansFraction);
    // Goes through qint64, so a whole number past 64 bits gives up even though a double could hold
    // its approximate value.
    if (sansFraction)
        return double(entierDe(s)); // the library reads it as an integer ("-0" is 0)
    double d = 0;
    const auto [fin, erreur] = std::from_chars(s.data(), s.data() + s.size(), d);
    if (erreur != std::errc() || fin != s.data() + s.size())
        throw Abandon{};
    return d;
}

// profondeur is the level of the map whose fields are read: 0 for the document itself, 1 for a map
// held in one of its fields.
Carte LecteurJsonRest::champsOuNul(int profondeur)
{
    if (mot("null"))
        return {};
    attendre('{');
    Carte c;
    // The empty object is handled before the loop, which expects at least one member. For the same
    // reason a comma before the closing brace gives up, as a name must follow it.
    if (signe('}'))
        return c;
    do {
        // The name is read in its own statement because C++ doesn't fix the order in which call
        // arguments are evaluated, and both readings move the cursor.
        const QString nom = texteRecurrent(longueurNomRecurrent);
        attendre(':');
        c.inserer(nom, valeur(profondeur));
    } while (signe(','));
    attendre('}');
    return c;
}

// The one member of a wrapper object ({} or {"values": …}), false when it is empty.
bool LecteurJsonRest::membreSeul(std::string_view nom)
{
    // On false the whole object has been read. On true the cursor is just after the colon, and the
    // caller must read the value and then the closing brace itself.
    attendre('{');
    if (signe('}'))
        return false;
    std::string tampon;
    if (chaine(tampon) != nom)
        throw Abandon{};
    attendre(':');
    return true;
}

// Reads {"type": value}. bytesValue and geoPointValue are not in the list, so a text that holds
// one gives up and is read by the JSON library.
Valeur LecteurJsonRest::valeur(int profondeur)
{
    attendre('{');
    std::string tampon;
    // type may be a view of tampon, so tampon must stay untouched until the comparisons are done;
    // the functions called below use buffers of their own.
    const std::string_view type = chaine(tampon);
    attendre(':');
    Valeur v;
    if (type == "stringValue") {
        v = Valeur(texteRecurrent(longueurTexteRecurrent));
    } else if (type == "integerValue") {
        v = Valeur(entier());
    } else if (type == "timestampValue") {
        v = Valeur(horodatage());
    } else if (type == "booleanValue") {
        if (mot("true"))
            v = Valeur(true);
        else if (mot("false"))
            v = Valeur(false);
        else
            throw Abandon{};
    } else if (type == "doubleValue") {
        v = Valeur(reel());
    } else if (type == "nullValue") {
        // When the word null isn't there, mot has moved past white space at most, so texte can
        // still read the string form. v keeps its default value.
        if (!mot("null") && texte() != QLatin1String("NULL_VALUE"))
            throw Abandon{};
    } else if (type == "referenceValue") {
        v = Valeur(ReferenceDocument{texte()});
    } else if (type == "mapValue") {
        // A map in a document's field arrives with 0 and counts as level 1. Level 20 passes with
        // 19 + 1, and the next one gives up, which also limits the recursion.
        if (profondeur + 1 > profondeurMaxValeur)
            throw Abandon{};
        Carte c;
        if (membreSeul("fields")) {
            c = champsOuNul(profondeur + 1);
            attendre('}');
        }
        v = Valeur(std::move(c));
    } else if (type == "arrayValue") {
        // Arrays use up the same levels as maps, so a map inside an array field is at level 2.
        if (profondeur + 1 > profondeurMaxValeur)
            throw Abandon{};
        Liste l;
        if (membreSeul("values")) {
            attendre('[');
            if (!signe(']')) {
                do
                    l.push_back(valeur(profondeur + 1));
                while (signe(','));
                attendre(']');
            }
            attendre('}');
        }
        v = Valeur(std::move(l));
    } else {
        throw Abandon{};
    }
    // A value has one type: a second member would put a comma here and give up.
    attendre('}');
    return v;
}

void LecteurJsonRest::sauter(int profondeur)
{
    // The levels counted here are those of the JSON itself, one for each object or array entered,
    // not those of the value model.
    if (profondeur > profondeurMaxValeur)
        throw Abandon{};
    std::string tampon;
    if (suitChaine()) {
        // The text is dropped, but chaine still checks its escapes and its UTF-8.
        chaine(tampon);
    } else if (signe('{')) {
        if (!signe('}')) {
            do {
                chaine(tampon);
                attendre(':');
                sauter(profondeur + 1);
            } while (signe(','));
            attendre('}');
        }
    } else if (signe('[')) {
        if (!signe(']')) {
            do
                sauter(profondeur + 1);
            while (signe(','));
            attendre(']');
        }
    } else if (!mot("true") && !mot("false") && !mot("null")) {
        // What is none of the other forms must be a number; nombre gives up when it isn't.
        bool entier = false;
        nombre(entier);
    }
}

namespace
{

void ajouter(QByteArray& sortie, std::string_view s)
{
    sortie.append(s.data(), qsizetype(s.size()));
}

void ecrireChaine(QByteArray& sortie, const QString& s)
{
    ecrireChaineJson(sortie, s.toUtf8());
}

// A finite real as the JSON library writes it.
std::string texteReel(double d)
{
    // The library keeps a decimal point on whole reals, so 3.0 is written 3.0.
    // VerificationTexte::reel compares with this same function, which keeps the writer and the
    // check in agreement.
    return nlohmann::ordered_json(d).dump();
}

void ecrireReel(QByteArray& sortie, double d)
{
    ajouter(sortie, texteReel(d));
}

// Appends as it goes, so when it throws, sortie keeps the part already written and the caller must
// drop it.
void ecrireValeur(QByteArray& sortie, const Valeur& v)
{
    switch (v.type()) {
    case Valeur::Type::Nul:
        ajouter(sortie, R"({"nullValue":null})");
        return;
    case Valeur::Type::Booleen:
        ajouter(sortie, v.versBooleen() ? R"({"booleanValue":true})" : R"({"booleanValue":false})");
        return;
    case Valeur::Type::Entier: {
        // The longest qint64, -9223372036854775808, takes 20 characters, so to_chars can't run out
        // of room and its error isn't tested.
        char chiffres[24];
        const auto fin = std::to_chars(chiffres, chiffres + sizeof chiffres, v.versEntier()).ptr;
        ajouter(sortie, R"({"integerValue":")");
        sortie.append(chiffres, fin - chiffres);
        ajouter(sortie, R"("})");
        return;
    }
    case Valeur::Type::Reel: {
        const double d = v.versReel();
        ajouter(sortie, R"({"doubleValue":)");
        // Non-finite values are written as strings, which reel in the reader accepts; the finite
        // ones are bare numbers.
        if (const char* texte = texteReelNonFini(d)) {
            sortie += '"';
            ajouter(sortie, texte);
            sortie += '"';
        } else {
            ecrireReel(sortie, d);
        }
        sortie += '}';
        return;
    }
    case Valeur::Type::Horodatage:
        ajouter(sortie, R"({"timestampValue":)");
        ecrireChaine(sortie, v.versHorodatage().versRfc3339());
        sortie += '}';
        return;
    case Valeur::Type::Texte:
        ajouter(sortie, R"({"stringValue":)");
        ecrireChaine(sortie, v.versTexte());
        sortie += '}';
        return;
    case Valeur::Type::Octets:
        ajouter(sortie, R"({"bytesValue":)");
        ecrireChaineJson(sortie, v.versOctets().toBase64());
        sortie += '}';
        return;
    case Valeur::Type::Reference:
        ajouter(sortie, R"({"referenceValue":)");
        ecrireChaine(sortie, v.versReference().chemin);
        sortie += '}';
        return;
    case Valeur::Type::PointGeo: {
        const PointGeo p = v.versPointGeo();
        ajouter(sortie, R"({"geoPointValue":{"latitude":)");
        ecrireReel(sortie, p.latitude);
        ajouter(sortie, R"(,"longitude":)");
        ecrireReel(sortie, p.longitude);
        ajouter(sortie, "}}");
        return;
    }
    case Valeur::Type::Liste: {
        // An empty list has no "values" member at all. VerificationTexte::valeur counts on this
        // and refuses an empty "values" array.
        if (v.liste().empty()) {
            ajouter(sortie, R"({"arrayValue":{}})");
            return;
        }
        ajouter(sortie, R"({"arrayValue":{"values":[)");
        bool premier = true;
        for (const Valeur& e : v.liste()) {
            if (!premier)
                sortie += ',';
            premier = false;
            ecrireValeur(sortie, e);
        }
        ajouter(sortie, "]}}");
        return;
    }
    case Valeur::Type::Carte:
        // An empty map leaves out "fields", whereas ecrireChampsJsonRest writes {} for a document
        // without fields; nonVide in VerificationTexte::champs carries this difference.
        if (v.carte().estVide()) {
            ajouter(sortie, R"({"mapValue":{}})");
            return;
        }
        ajouter(sortie, R"({"mapValue":{"fields":)");
        ecrireChampsJsonRest(sortie, v.carte());
        ajouter(sortie, "}}");
        return;
    case Valeur::Type::Sentinelle:
        break;
    }
    versJsonRest(v); // throws the library's error for a value that has no text
    throw ErreurValeur(QStringLiteral("Valeur sans forme JSON."));
}

// Walks a "fields" text as ecrireChampsJsonRest writes it; throws Ecart at the first byte that writing
// again the fields it holds would not give back (another spelling, a repeated key, a fault).
class VerificationTexte
{
public:
    struct Ecart {
    };

    // cles: emptied, then holds the keys of the maps being walked.
    VerificationTexte(QByteArrayView texte, std::vector<std::string_view>& cles)
        : m_p(texte.data())
        , m_fin(texte.data() + texte.size())
        , m_cles(cles)
    {
        // Clearing keeps the capacity, so a vector reused from text to text soon stops allocating.
        m_cles.clear();
    }

    // nonVide: a map's own fields, which the writer leaves out when there are none.
    void champs(int profondeur, bool nonVide)
    {
        // Nothing here skips white space, unlike the reader, because the writer puts none between
        // tokens.
        attendre("{");
        if (suit("}")) {
            if (nonVide)
                throw Ecart{};
            return;
        }
        // cles works as a stack shared by nested maps. With "a" holding a map of "b" and "c", the
        // inner call starts at base 1, checks its two keys and cuts back to "a" before the outer
        // map adds its next key.
        const size_t base = m_cles.size();
        do {
            m_cles.push_back(chaine());
            attendre(":");
            valeur(profondeur);
        } while (suit(","));
        attendre("}");
        clesUniques(base);
        m_cles.resize(base);
    }

    bool fini() const { return m_p == m_fin; }

private:
    bool suit(std::string_view s)
    {
        // On a mismatch the cursor doesn't move, which lets valeur try one type name after
        // another.
        if (size_t(m_fin - m_p) < s.size() || std::memcmp(m_p, s.data(), s.size()) != 0)
            return false;
        m_p += s.size();
        return true;
    }

    void attendre(std::string_view s)
    {
        if (!suit(s))
            throw Ecart{};
    }

    // The bytes between the quotes of a string escaped as ecrireChaineJson escapes it.
    std::string_view chaine()
    {
        attendre("\"");
        const char* debut = m_p;
        while (m_p < m_fin) {
            const auto c = static_cast<unsigned char>(*m_p);
            if (!octetsParticuliers[c]) {
                ++m_p;
            } else if (c == '"') {
                // The length is computed from the position of the quote, and the increment then
                // leaves the cursor after it.
                return {debut, size_t(m_p++ - debut)};
            } else if (c == '\\') {
                echappement();
            } else if (c < 0x20) {
                throw Ecart{};
            } else {
                // The loop condition guarantees at least one byte, as sequenceUtf8 requires.
                const size_t n = sequenceUtf8({m_p, size_t(m_fin - m_p)});
                if (n == 0)
                    throw Ecart{};
                m_p += n;
            }
        }
        throw Ecart{};
    }

    void echappement()
    {
        ++m_p;
        if (m_p == m_fin)
            throw Ecart{};
        // \/ is valid JSON and the reader takes it, but the writer leaves the slash bare, so it
        // falls to the default case.
        switch (*m_p++) {
        case '"':
        case '\\':
        case 'b':
        case 'f':
        case 'n':
        case 'r':
        case 't':
            return;
        case 'u':
            break;
        default:
            throw Ecart{};
        }
        // Other controls only, as \u00xx in lower case.
        static constexpr std::string_view chiffres = "0123456789abcdef";
        // The accepted range is 0000 to 001f: ecrireChaineJson writes other characters as they
        // are, or as \" and \\.
        if (m_fin - m_p < 4 || m_p[0] != '0' || m_p[1] != '0' || (m_p[2] != '0' && m_p[2] != '1'))
            throw Ecart{};
        const size_t bas = chiffres.find(m_p[3]);
        if (bas == std::string_view::npos)
            throw Ecart{};
        // For 001f this gives 1 * 16 + 15 = 31.
        const char c = char((m_p[2] - '0') * 16 + int(bas));
        if (c == '\b' || c == '\f' || c == '\n' || c == '\r' || c == '\t')
            throw Ecart{};
        m_p += 4;
    }

    // The text up to the next quote, which it passes: a string with nothing to escape.
    std::string_view jusquAuGuillemet()
    {
        // The opening quote must already be passed. A backslash isn't noticed here; the callers
        // refuse it when they check the content.
        const char* debut = m_p;
        const void* fin = std::memchr(m_p, '"', size_t(m_fin - m_p));
        if (!fin)
            throw Ecart{};
        m_p = static_cast<const char*>(fin) + 1;
        return {debut, size_t(m_p - 1 - debut)};
    }

    void entier()
    {
        const std::string_view s = jusquAuGuillemet();
        // n starts at 0 so that the to_chars below has a defined value even when the reading
        // fails.
        qint64 n = 0;
        const auto [fin, erreur] = std::from_chars(s.data(), s.data() + s.size(), n);
        char chiffres[24];
        const auto finEcrit = std::to_chars(chiffres, chiffres + sizeof chiffres, n).ptr;
        // Reading isn't enough: 007 and -0 are read as 7 and 0, and comparing with the number
        // written again refuses them.
        if (erreur != std::errc() || fin != s.data() + s.size() ||
            std::string_view(chiffres, size_t(finEcrit - chiffres)) != s)
            throw Ecart{};
    }

    void reel()
    {
        const char* debut = m_p;
        while (m_p < m_fin && std::string_view("0123456789+-.eE").find(*m_p) != std::string_view::npos)
            ++m_p;
        double d = 0;
        const auto [fin, erreur] = std::from_chars(debut, m_p, d);
        // The same round trip as for integers: 1.50 would be written 1.5, and 3 would be written
        // 3.0, so both are refused.
        if (erreur != std::errc() || fin != m_p || !std::isfinite(d) ||
            texteReel(d) != std::string_view(debut, size_t(m_p - debut)))
            throw Ecart{};
    }

    // YYYY-MM-DDTHH:MM:SS, then 3, 6 or 9 fraction digits that do not end in 000, then Z: what
    // Horodatage::versRfc3339 writes for the years 1 to 9999.
    void horodatage()
    {
        const std::string_view s = jusquAuGuillemet();
        const auto nombre = [&s](size_t debut, size_t n) {
            int v = 0;
            for (size_t i = debut; i < debut + n; ++i) {
                if (s[i] < '0' || s[i] > '9')
                    throw Ecart{};
                v = v * 10 + (s[i] - '0');
            }
            return v;
        };
        // The length is tested first, which makes the fixed positions after it valid. 20 is the
        // form without a fraction; a point and 3, 6 or 9 digits give 24, 27 or 30.
        if ((s.size() != 20 && s.size() != 24 && s.size() != 27 && s.size() != 30) || s[4] != '-' ||
            s[7] != '-' || s[10] != 'T' || s[13] != ':' || s[16] != ':' || s.back() != 'Z')
            throw Ecart{};
        const int annee = nombre(0, 4);
        const int mois = nombre(5, 2);
        const int jour = nombre(8, 2);
        // 2000 is a leap year and 1900 isn't; the extra day is added to February in the test
        // below.
        const bool bissextile = (annee % 4 == 0 && annee % 100 != 0) || annee % 400 == 0;
        static constexpr std::array<int, 12> jours = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        // The month is checked before it serves as an index into jours.
        if (annee < 1 || mois < 1 || mois > 12 || jour < 1 ||
            jour > jours[size_t(mois - 1)] + (mois == 2 && bissextile) || nombre(11, 2) > 23 ||
            nombre(14, 2) > 59 || nombre(17, 2) > 59)
            throw Ecart{};
        // The three characters before the Z are the last group of digits: .500 passes, but .500000
        // is refused because the shorter form says the same.
        if (s.size() > 20 && (s[19] != '.' || s.substr(s.size() - 4, 3) == "000"))
            throw Ecart{};
        // Called for its check that these are digits. The longest fraction has 30 - 21 = 9 of
        // them, and 999999999 fits in an int.
        if (s.size() > 20)
            nombre(20, s.size() - 21);
    }

    void octets()
    {
        const std::string_view s = jusquAuGuillemet();
        // A QByteArray over the same bytes, without a copy; it is used within this call, while the
        // text is there.
        const QByteArray base64 = QByteArray::fromRawData(s.data(), qsizetype(s.size()));
        const auto lus = QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
        // Encoding again must give the same characters: YQ without its padding is refused, as the
        // writer gives YQ==.
        if (!lus || lus.decoded.toBase64() != base64)
            throw Ecart{};
    }

    void valeur(int profondeur)
    {
        // The names below are compared together with their quotes, colon and opening signs, so
        // each function starts right at its content.
        attendre("{\"");
        if (suit("stringValue\":") || suit("referenceValue\":")) {
            chaine();
        } else if (suit("integerValue\":\"")) {
            entier();
        } else if (suit("timestampValue\":\"")) {
            horodatage();
        } else if (suit("booleanValue\":")) {
            if (!suit("true") && !suit("false"))
                throw Ecart{};
        } else if (suit("doubleValue\":")) {
            if (!suit("\"NaN\"") && !suit("\"Infinity\"") && !suit("\"-Infinity\""))
                reel();
        } else if (suit("nullValue\":null")) {
        } else if (suit("mapValue\":{")) {
            // The same count of levels as in LecteurJsonRest::valeur, so a text accepted here
            // isn't too deep for the reader.
            if (profondeur + 1 > profondeurMaxValeur)
                throw Ecart{};
            if (!suit("}")) {
                attendre("\"fields\":");
                // true, because a map without fields is written without "fields" and was handled
                // just above.
                champs(profondeur + 1, true);
                attendre("}");
            }
        } else if (suit("arrayValue\":{")) {
            if (profondeur + 1 > profondeurMaxValeur)
                throw Ecart{};
            if (!suit("}")) {
                attendre("\"values\":[");
                do
                    valeur(profondeur + 1);
                while (suit(","));
                attendre("]}");
            }
        } else if (suit("bytesValue\":\"")) {
            octets();
        } else if (suit("geoPointValue\":{\"latitude\":")) {
            reel();
            attendre(",\"longitude\":");
            reel();
            attendre("}");
        } else {
            throw Ecart{};
        }
        attendre("}");
    }

    // The keys of one map, from base on, are all different: their escaped forms are unique.
    void clesUniques(size_t base) const
    {
        const auto debut = m_cles.begin() + std::ptrdiff_t(base);
        // For up to 16 keys, looking for each one among those before it takes at most 120
        // comparisons and no allocation. std::find returns i itself when no earlier key is equal.
        if (m_cles.end() - debut <= 16) {
            for (auto i = debut; i != m_cles.end(); ++i)
                if (std::find(debut, i, *i) != i)
                    throw Ecart{};
            return;
        }
        // Past 16 keys, a sorted copy puts equal keys side by side.
        std::vector<std::string_view> triees(debut, m_cles.end());
        std::sort(triees.begin(), triees.end());
        if (std::adjacent_find(triees.begin(), triees.end()) != triees.end())
            throw Ecart{};
    }

    const char* m_p;
    const char* m_fin;
    std::vector<std::string_view>& m_cles;
};

// The views left by one call may point into a text that is gone, so they must not be read before
// the next constructor clears them. Two checks can't be under way at once on a thread, as they
// would share this vector.
thread_local std::vector<std::string_view> clesVerifiees; // kept from one text to the next

} // namespace

Carte champsDepuisTexteJsonRest(QByteArrayView texte)
{
    // Both exceptions mean a fresh start: the partial Carte is dropped and the library parses the
    // text from its first byte. If the text is really at fault, the error comes from that second
    // reading.
    try {
        LecteurJsonRest lecteur(texte);
        Carte c = lecteur.champsOuNul();
        // Without this, text left after the closing brace would go unnoticed.
        lecteur.finir();
        return c;
    } catch (const LecteurJsonRest::Abandon&) {
    } catch (const ErreurValeur&) {
    }
    return champsDepuisJsonRest(nlohmann::ordered_json::parse(texte.data(), texte.data() + texte.size()));
}

// The keys go out in the order in which the Carte gives them; VerificationTexte checks that they
// differ, not how they are ordered.
void ecrireChampsJsonRest(QByteArray& sortie, const Carte& champs)
{
    sortie += '{';
    bool premier = true;
    for (const auto& [cle, valeur] : champs) {
        if (!premier)
            sortie += ',';
        premier = false;
        ecrireChaine(sortie, cle);
        sortie += ':';
        ecrireValeur(sortie, valeur);
    }
    sortie += '}';
}

bool estTexteChampsJsonRest(QByteArrayView texte)
{
    try {
        VerificationTexte verification(texte, clesVerifiees);
        verification.champs(0, false);
        // Bytes after the closing brace, even a line break, make the answer false.
        return verification.fini();
    } catch (const VerificationTexte::Ecart&) {
        return false;
    }
}

QByteArray texteChampsJsonRest(const Carte& champs)
{
    QByteArray sortie;
    ecrireChampsJsonRest(sortie, champs);
    return sortie;
}

void ecrireChaineJson(QByteArray& sortie, QByteArrayView utf8)
{
    const std::string_view s(utf8.data(), size_t(utf8.size()));
    bool ascii = true;
    for (const char c : s)
        ascii &= static_cast<unsigned char>(c) < 0x80;
    // Done before the opening quote is written, so that when this throws, nothing of the string
    // has reached sortie.
    if (!ascii && !utf8Valide(s)) {
        ajouter(sortie, nlohmann::ordered_json(std::string(s)).dump()); // throws the library's error
        return;
    }
    static constexpr char chiffres[] = "0123456789abcdef";
    sortie += '"';
    // Start of the run not yet copied. For a"b, the quote at 1 appends a, then \", and moves debut
    // to 2; the end of the function appends b.
    size_t debut = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        // Bytes of 0x80 and more pass as they are, since the text was checked as UTF-8 above.
        if (c >= 0x20 && c != '"' && c != '\\')
            continue;
        sortie.append(s.data() + debut, qsizetype(i - debut));
        debut = i + 1;
        switch (c) {
        case '"':
            ajouter(sortie, "\\\"");
            break;
        case '\\':
            ajouter(sortie, "\\\\");
            break;
        case '\b':
            ajouter(sortie, "\\b");
            break;
        case '\f':
            ajouter(sortie, "\\f");
            break;
        case '\n':
            ajouter(sortie, "\\n");
            break;
        case '\r':
            ajouter(sortie, "\\r");
            break;
        case '\t':
            ajouter(sortie, "\\t");
            break;
        default: {
            const char echappe[] = {'\\', 'u', '0', '0', chiffres[c >> 4], chiffres[c & 0xF]};
            sortie.append(echappe, sizeof echappe);
        }
        }
    }
    // The last run, which is the whole string when nothing was escaped and may be empty.
    sortie.append(s.data() + debut, qsizetype(s.size() - debut));
    sortie += '"';
}
