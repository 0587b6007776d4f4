#pragma once

#include <optional>

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class Carte;
class Valeur;

// One row of the targeting criteria: the criterion's key and its include and exclude list keys.
struct CritereCiblage {
    QString cle;
    QString cleInclusion;
    QString cleExclusion;

    friend bool operator==(const CritereCiblage&, const CritereCiblage&) = default;
};

// The four criteria, in the order of every loop over them: pays, secteur, dealer, boutique.
const QList<CritereCiblage>& criteresCiblage();
// "Pays", "Secteurs d'activité", "Dealers", "Boutiques"; the key itself for any other.
QString libelleCritere(const QString& cle);

namespace ciblage
{
// The texts of a list, trimmed, non-empty, upper case when asked, first occurrences only; an empty
// list for what is not a list.
QStringList _normaliserListe(const Valeur& valeur, bool majuscules);
// The criterion whose include or exclude key this is.
std::optional<CritereCiblage> _critereDeCle(const QString& cle);
} // namespace ciblage

// A plan's targeting: list key → non-empty, duplicate-free list of trimmed texts (country codes in
// upper case). The empty targeting offers the plan to every shop.
class CiblageForfait
{
public:
    CiblageForfait() = default;

    static const CiblageForfait& vide();
    // The ciblage field, any value (absent included).
    static CiblageForfait depuisDonnees(const Valeur& valeur);

    // One entry per stored list, in the targeting's own key order.
    Carte versFirestore() const;
    bool estVide() const { return m_listes.isEmpty(); }
    QStringList liste(const QString& cle) const;
    // The list under an include or exclude key replaced (normalised; removed when empty); any other
    // key leaves the targeting unchanged.
    CiblageForfait avecListe(const QString& cle, const QStringList& valeurs) const;
    // The criteria whose include and exclude lists share a value, in table order.
    QList<CritereCiblage> criteresEnConflit() const;
    QString resume() const;

    // Same keys, each with the same values in any order.
    friend bool operator==(const CiblageForfait& a, const CiblageForfait& b);
    size_t hash() const;

private:
    QList<QPair<QString, QStringList>> m_listes;
};

// For QHash and QSet keys.
inline size_t qHash(const CiblageForfait& ciblage, size_t graine = 0)
{
    return ciblage.hash() ^ graine;
}
