#pragma once

#include <concepts>
#include <initializer_list>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include "platform/values/horodatage.h"

class Valeur;
class Carte;
struct Sentinelle;

using Liste = std::vector<Valeur>;

struct PointGeo {
    double latitude = 0;
    double longitude = 0;
    friend bool operator==(const PointGeo&, const PointGeo&) = default;
};

// A reference to a document, kept as the text it was given (path or full resource name).
struct ReferenceDocument {
    QString chemin;
    friend bool operator==(const ReferenceDocument&, const ReferenceDocument&) = default;
};

// One value of the document database. Lists and maps are shared and copied on write.
// Integers and doubles are distinct types: Valeur(12) is not Valeur(12.0).
class Valeur
{
public:
    enum class Type {
        Nul,
        Booleen,
        Entier,
        Reel,
        Horodatage,
        Texte,
        Octets,
        Reference,
        PointGeo,
        Liste,
        Carte,
        Sentinelle,
    };

    Valeur() = default;
    Valeur(std::nullptr_t) {}
    Valeur(bool b)
        : m_v(b)
    {
    }
    template <std::integral T>
    requires(!std::same_as<T, bool> && !std::same_as<T, char>) Valeur(T i)
        : m_v(static_cast<qint64>(i))
    {
    }
    Valeur(double d)
        : m_v(d)
    {
    }
    Valeur(const QString& s)
        : m_v(s)
    {
    }
    Valeur(QString&& s)
        : m_v(std::move(s))
    {
    }
    Valeur(const char* s)
        : m_v(QString::fromUtf8(s))
    {
    }
    Valeur(const char16_t* s)
        : m_v(QString::fromUtf16(s))
    {
    }
    Valeur(const Horodatage& h)
        : m_v(h)
    {
    }
    Valeur(const ReferenceDocument& r)
        : m_v(r)
    {
    }
    Valeur(const PointGeo& p)
        : m_v(p)
    {
    }
    Valeur(Liste l);
    Valeur(Carte c);
    Valeur(Sentinelle s);

    static Valeur octets(QByteArray b);

    Type type() const { return static_cast<Type>(m_v.index()); }
    bool estNul() const { return type() == Type::Nul; }
    bool estBooleen() const { return type() == Type::Booleen; }
    bool estEntier() const { return type() == Type::Entier; }
    bool estReel() const { return type() == Type::Reel; }
    bool estNombre() const { return estEntier() || estReel(); }
    bool estTexte() const { return type() == Type::Texte; }
    bool estOctets() const { return type() == Type::Octets; }
    bool estHorodatage() const { return type() == Type::Horodatage; }
    bool estReference() const { return type() == Type::Reference; }
    bool estPointGeo() const { return type() == Type::PointGeo; }
    bool estListe() const { return type() == Type::Liste; }
    bool estCarte() const { return type() == Type::Carte; }
    bool estSentinelle() const { return type() == Type::Sentinelle; }

    // Readers: the stored value, or the default when the type differs.
    bool versBooleen(bool defaut = false) const;
    qint64 versEntier(qint64 defaut = 0) const; // integer only
    double versReel(double defaut = 0) const;   // integer or double, as a double
    QString versTexte(const QString& defaut = {}) const;
    QByteArray versOctets() const;
    Horodatage versHorodatage(const Horodatage& defaut = {}) const;
    ReferenceDocument versReference() const;
    PointGeo versPointGeo() const;

    // Lists and maps: an empty one when the type differs.
    const Liste& liste() const;
    const Carte& carte() const;
    const Sentinelle& sentinelle() const;
    // Mutable access detaches a shared list or map; the value must be of that type.
    Liste& listeModifiable();
    Carte& carteModifiable();

    // Map field, or a null value when absent or not a map.
    const Valeur& operator[](const QString& cle) const;

    // Same type and same value (NaN equals NaN here; maps compare without key order).
    friend bool operator==(const Valeur& a, const Valeur& b);

private:
    using Variante = std::variant<std::monostate,
                                  bool,
                                  qint64,
                                  double,
                                  Horodatage,
                                  QString,
                                  QByteArray,
                                  ReferenceDocument,
                                  PointGeo,
                                  std::shared_ptr<Liste>,
                                  std::shared_ptr<Carte>,
                                  std::shared_ptr<Sentinelle>>;
    Variante m_v;
};

// A map of field names to values that keeps insertion order; setting an existing key keeps its place.
class Carte
{
public:
    using Entree = std::pair<QString, Valeur>;
    using const_iterator = std::vector<Entree>::const_iterator;

    Carte() = default;
    Carte(std::initializer_list<Entree> entrees);

    qsizetype taille() const { return static_cast<qsizetype>(m_entrees.size()); }
    bool estVide() const { return m_entrees.empty(); }
    bool contient(const QString& cle) const { return position(cle) >= 0; }
    QStringList cles() const;

    const Valeur* trouver(const QString& cle) const;
    Valeur* trouver(const QString& cle);
    // The value, or the default when absent.
    Valeur valeur(const QString& cle, const Valeur& defaut = {}) const;
    // Inserts null when absent.
    Valeur& operator[](const QString& cle);
    void inserer(const QString& cle, Valeur v);
    bool retirer(const QString& cle);

    // Nested access through a field path (one segment per map level).
    const Valeur* trouverChemin(const QStringList& chemin) const;
    // Creates intermediate maps; replaces a non-map on the way.
    void definirChemin(const QStringList& chemin, Valeur v);
    bool retirerChemin(const QStringList& chemin);

    const_iterator begin() const { return m_entrees.begin(); }
    const_iterator end() const { return m_entrees.end(); }

    // Same keys with equal values, in any order.
    friend bool operator==(const Carte& a, const Carte& b);

private:
    // Small maps are searched in order; from this size on, through the index.
    static constexpr size_t entreesSansIndex = 16;

    qsizetype position(const QString& cle) const;

    std::vector<Entree> m_entrees;
    QHash<QString, qsizetype> m_index; // empty while the map is small
};

// Write-only values, resolved by the backend when the write is applied.
struct Sentinelle {
    enum class Genre {
        HeureServeur,
        Increment,
        UnionTableau,
        RetraitTableau,
        Suppression,
    };
    Genre genre = Genre::HeureServeur;
    Valeur increment; // integer or double, for Increment
    Liste elements;   // for UnionTableau and RetraitTableau

    static Sentinelle heureServeur() { return {Genre::HeureServeur, {}, {}}; }
    static Sentinelle incrementer(Valeur n) { return {Genre::Increment, std::move(n), {}}; }
    static Sentinelle unionTableau(Liste l) { return {Genre::UnionTableau, {}, std::move(l)}; }
    static Sentinelle retraitTableau(Liste l) { return {Genre::RetraitTableau, {}, std::move(l)}; }
    static Sentinelle suppression() { return {Genre::Suppression, {}, {}}; }

    friend bool operator==(const Sentinelle&, const Sentinelle&) = default;
};
