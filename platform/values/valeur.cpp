/*
 * Implements a variant value and the ordered map built from it. Readers go through std::get_if, so
 * a type mismatch gives a default or a shared empty object, not an exception, while mutable access
 * to a list or map first detaches it from its other holders. The map keeps its entries in a vector
 * and, once large enough, a hash from key to position that insertion and removal must keep in step
 * with that vector. Path methods walk nested maps through the same accessors.
 */
#include "platform/values/valeur.h"

#include <cmath>

namespace
{

// A function-local static lets the readers return a reference on a type mismatch without it
// dangling.
const Liste& listeVide()
{
    static const Liste vide;
    return vide;
}

const Carte& carteVide()
{
    static const Carte vide;
    return vide;
}

const Valeur& valeurNulle()
{
    static const Valeur nulle;
    return nulle;
}

// Copies the object when another holder shares it, so a change through the returned reference
// stays local. The copy is shallow: nested lists and maps stay shared until their own mutable
// access detaches them.
template <typename T> T& detacher(std::shared_ptr<T>& partage)
{
    if (partage.use_count() > 1)
        partage = std::make_shared<T>(*partage);
    return *partage;
}

} // namespace

Valeur::Valeur(Liste l)
    : m_v(std::make_shared<Liste>(std::move(l)))
{
}

Valeur::Valeur(Carte c)
    : m_v(std::make_shared<Carte>(std::move(c)))
{
}

Valeur::Valeur(Sentinelle s)
    : m_v(std::make_shared<Sentinelle>(std::move(s)))
{
}

Valeur Valeur::octets(QByteArray b)
{
    Valeur v;
    v.m_v = std::move(b);
    return v;
}

bool Valeur::versBooleen(bool defaut) const
{
    const auto* b = std::get_if<bool>(&m_v);
    return b ? *b : defaut;
}

qint64 Valeur::versEntier(qint64 defaut) const
{
    const auto* i = std::get_if<qint64>(&m_v);
    return i ? *i : defaut;
}

double Valeur::versReel(double defaut) const
{
    if (const auto* d = std::get_if<double>(&m_v))
        return *d;
    // Beyond 2^53 an integer may be rounded here.
    if (const auto* i = std::get_if<qint64>(&m_v))
        return static_cast<double>(*i);
    return defaut;
}

QString Valeur::versTexte(const QString& defaut) const
{
    const auto* s = std::get_if<QString>(&m_v);
    return s ? *s : defaut;
}

QByteArray Valeur::versOctets() const
{
    const auto* b = std::get_if<QByteArray>(&m_v);
    return b ? *b : QByteArray();
}

Horodatage Valeur::versHorodatage(const Horodatage& defaut) const
{
    const auto* h = std::get_if<Horodatage>(&m_v);
    return h ? *h : defaut;
}

ReferenceDocument Valeur::versReference() const
{
    const auto* r = std::get_if<ReferenceDocument>(&m_v);
    return r ? *r : ReferenceDocument{};
}

PointGeo Valeur::versPointGeo() const
{
    const auto* p = std::get_if<PointGeo>(&m_v);
    return p ? *p : PointGeo{};
}

const Liste& Valeur::liste() const
{
    const auto* l = std::get_if<std::shared_ptr<Liste>>(&m_v);
    return l ? **l : listeVide();
}

const Carte& Valeur::carte() const
{
    const auto* c = std::get_if<std::shared_ptr<Carte>>(&m_v);
    return c ? **c : carteVide();
}

const Sentinelle& Valeur::sentinelle() const
{
    static const Sentinelle aucune;
    const auto* s = std::get_if<std::shared_ptr<Sentinelle>>(&m_v);
    return s ? **s : aucune;
}

Liste& Valeur::listeModifiable()
{
    if (!estListe())
        m_v = std::make_shared<Liste>();
    return detacher(std::get<std::shared_ptr<Liste>>(m_v));
}

Carte& Valeur::carteModifiable()
{
    // definirChemin relies on this replacement: the null that operator[] has just inserted becomes
    // an empty map, and a value of another type is dropped.
    if (!estCarte())
        m_v = std::make_shared<Carte>();
    return detacher(std::get<std::shared_ptr<Carte>>(m_v));
}

const Valeur& Valeur::operator[](const QString& cle) const
{
    const Valeur* v = carte().trouver(cle);
    return v ? *v : valeurNulle();
}

bool operator==(const Valeur& a, const Valeur& b)
{
    if (a.m_v.index() != b.m_v.index())
        return false;
    switch (a.type()) {
    case Valeur::Type::Reel: {
        const double x = std::get<double>(a.m_v);
        const double y = std::get<double>(b.m_v);
        return (std::isnan(x) && std::isnan(y)) || x == y;
    }
    // The default branch would compare shared_ptr addresses, so equal lists built apart would
    // differ; these three cases compare the contents instead.
    case Valeur::Type::Liste:
        return a.liste() == b.liste();
    case Valeur::Type::Carte:
        return a.carte() == b.carte();
    case Valeur::Type::Sentinelle:
        return a.sentinelle() == b.sentinelle();
    default:
        return a.m_v == b.m_v;
    }
}

Carte::Carte(std::initializer_list<Entree> entrees)
{
    for (const Entree& e : entrees)
        inserer(e.first, e.second);
}

QStringList Carte::cles() const
{
    QStringList liste;
    liste.reserve(taille());
    for (const Entree& e : m_entrees)
        liste.append(e.first);
    return liste;
}

qsizetype Carte::position(const QString& cle) const
{
    // An empty index means a short map, searched in order. Once filled, the index holds every key,
    // so a miss there is final.
    if (m_index.isEmpty()) {
        for (size_t i = 0; i < m_entrees.size(); ++i)
            if (m_entrees[i].first == cle)
                return static_cast<qsizetype>(i);
        return -1;
    }
    const auto it = m_index.constFind(cle);
    return it == m_index.constEnd() ? -1 : *it;
}

const Valeur* Carte::trouver(const QString& cle) const
{
    const qsizetype i = position(cle);
    return i < 0 ? nullptr : &m_entrees[static_cast<size_t>(i)].second;
}

Valeur* Carte::trouver(const QString& cle)
{
    const qsizetype i = position(cle);
    return i < 0 ? nullptr : &m_entrees[static_cast<size_t>(i)].second;
}

Valeur Carte::valeur(const QString& cle, const Valeur& defaut) const
{
    const Valeur* v = trouver(cle);
    return v ? *v : defaut;
}

// The reference points into the vector, so a later insertion or removal may invalidate it.
Valeur& Carte::operator[](const QString& cle)
{
    if (Valeur* v = trouver(cle))
        return *v;
    if (!m_index.isEmpty()) {
        // taille() is still the count before the append, which is the position the new entry will
        // take.
        m_index.insert(cle, taille());
    } else if (m_entrees.size() + 1 >= entreesSansIndex) {
        // Runs when the 16th entry arrives: the 15 stored keys get positions 0 to 14 and the new
        // one 15.
        for (size_t i = 0; i < m_entrees.size(); ++i)
            m_index.insert(m_entrees[i].first, static_cast<qsizetype>(i));
        m_index.insert(cle, taille());
    }
    m_entrees.emplace_back(cle, Valeur());
    return m_entrees.back().second;
}

void Carte::inserer(const QString& cle, Valeur v)
{
    (*this)[cle] = std::move(v);
}

bool Carte::retirer(const QString& cle)
{
    const qsizetype i = position(cle);
    if (i < 0)
        return false;
    m_entrees.erase(m_entrees.begin() + i);
    if (!m_index.isEmpty()) {
        m_index.remove(cle);
        // Entries behind the erased one have moved down a place: after removing position 2,
        // position 3 becomes 2. The index stays in use even if the map falls below 16 entries.
        for (auto& indice : m_index) {
            if (indice > i)
                --indice;
        }
    }
    return true;
}

const Valeur* Carte::trouverChemin(const QStringList& chemin) const
{
    const Carte* niveau = this;
    const Valeur* v = nullptr;
    for (const QString& segment : chemin) {
        if (!niveau)
            return nullptr;
        v = niveau->trouver(segment);
        if (!v)
            return nullptr;
        // A value that is not a map ends the walk: as the last segment it is the result, with more
        // segments to follow it gives nullptr.
        niveau = v->estCarte() ? &v->carte() : nullptr;
    }
    return v;
}

void Carte::definirChemin(const QStringList& chemin, Valeur v)
{
    if (chemin.isEmpty())
        return;
    Carte* niveau = this;
    for (qsizetype i = 0; i + 1 < chemin.size(); ++i)
        niveau = &(*niveau)[chemin[i]].carteModifiable();
    niveau->inserer(chemin.last(), std::move(v));
}

bool Carte::retirerChemin(const QStringList& chemin)
{
    if (chemin.isEmpty())
        return false;
    Carte* niveau = this;
    for (qsizetype i = 0; i + 1 < chemin.size(); ++i) {
        Valeur* v = niveau->trouver(chemin[i]);
        // Checked before going down, because carteModifiable() would replace a value that is not a
        // map with an empty one.
        if (!v || !v->estCarte())
            return false;
        niveau = &v->carteModifiable();
    }
    return niveau->retirer(chemin.last());
}

bool operator==(const Carte& a, const Carte& b)
{
    if (a.taille() != b.taille())
        return false;
    // Keys are unique within a map, so with equal sizes, finding each key of a in b is enough.
    for (const Carte::Entree& e : a) {
        const Valeur* autre = b.trouver(e.first);
        if (!autre || !(*autre == e.second))
            return false;
    }
    return true;
}
