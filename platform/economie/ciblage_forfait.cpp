/*
 * Holds a plan's targeting as a short list of key and values pairs, and converts it to and from
 * stored data. Both ways of filling one pass the values through _normaliserListe and leave out
 * empty lists; the conflict check, equality and hash rely on that normalised form. The criteria
 * table drives reading, conflicts and the summary, so one row links a criterion to its two list
 * keys. avecListe does not edit its object but returns a changed copy.
 */
#include "platform/economie/ciblage_forfait.h"

#include <algorithm>

#include <QHash>
#include <QSet>

#include "platform/values/valeur.h"

namespace
{

const QString critereCiblagePays = QStringLiteral("pays");

} // namespace

const QList<CritereCiblage>& criteresCiblage()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid.
    static const QList<CritereCiblage> criteres = {
        {QStringLiteral("pays"), QStringLiteral("pays_inclus"), QStringLiteral("pays_exclus")},
        {QStringLiteral("secteur"), QStringLiteral("secteurs_inclus"), QStringLiteral("secteurs_exclus")},
        {QStringLiteral("dealer"), QStringLiteral("dealers_inclus"), QStringLiteral("dealers_exclus")},
        {QStringLiteral("boutique"), QStringLiteral("boutiques_incluses"),
         QStringLiteral("boutiques_exclues")},
    };
    return criteres;
}

QString libelleCritere(const QString& cle)
{
    static const QHash<QString, QString> libelles = {
        {QStringLiteral("pays"), QStringLiteral("Pays")},
        {QStringLiteral("secteur"), QStringLiteral("Secteurs d'activité")},
        {QStringLiteral("dealer"), QStringLiteral("Dealers")},
        {QStringLiteral("boutique"), QStringLiteral("Boutiques")},
    };
    return libelles.value(cle, cle);
}

namespace ciblage
{

QStringList _normaliserListe(const Valeur& valeur, bool majuscules)
{
    QStringList liste;
    if (!valeur.estListe())
        return liste;
    for (const Valeur& element : valeur.liste()) {
        if (!element.estTexte())
            continue;
        QString texte = element.versTexte().trimmed();
        if (texte.isEmpty())
            continue;
        // Upper case comes before the duplicate test, so " ml" and "ML" leave a single "ML".
        if (majuscules)
            texte = texte.toUpper();
        if (!liste.contains(texte))
            liste.append(texte);
    }
    return liste;
}

// A linear search over the table's include and exclude keys, which lets avecListe turn away a
// foreign key and learn whether the values are country codes.
std::optional<CritereCiblage> _critereDeCle(const QString& cle)
{
    for (const CritereCiblage& c : criteresCiblage())
        if (c.cleInclusion == cle || c.cleExclusion == cle)
            return c;
    return std::nullopt;
}

} // namespace ciblage

const CiblageForfait& CiblageForfait::vide()
{
    static const CiblageForfait v;
    return v;
}

CiblageForfait CiblageForfait::depuisDonnees(const Valeur& valeur)
{
    if (!valeur.estCarte())
        return vide();
    CiblageForfait c;
    // Walking the table, not the input map, drops unknown keys and puts the entries in table
    // order.
    for (const CritereCiblage& critere : criteresCiblage()) {
        for (const QString& cle : {critere.cleInclusion, critere.cleExclusion}) {
            const QStringList liste =
                ciblage::_normaliserListe(valeur.carte().valeur(cle), critere.cle == critereCiblagePays);
            if (!liste.isEmpty())
                c.m_listes.append({cle, liste});
        }
    }
    return c.estVide() ? vide() : c;
}

Carte CiblageForfait::versFirestore() const
{
    Carte carte;
    for (const auto& [cle, valeurs] : m_listes) {
        Liste liste;
        for (const QString& v : valeurs)
            liste.push_back(Valeur(v));
        carte.inserer(cle, Valeur(std::move(liste)));
    }
    return carte;
}

QStringList CiblageForfait::liste(const QString& cle) const
{
    for (const auto& [k, valeurs] : m_listes)
        if (k == cle)
            return valeurs;
    return {};
}

CiblageForfait CiblageForfait::avecListe(const QString& cle, const QStringList& valeurs) const
{
    const std::optional<CritereCiblage> critere = ciblage::_critereDeCle(cle);
    if (!critere)
        return *this;
    // Wrapped as a Liste so that edited values follow the same normalisation as stored ones.
    Liste brute;
    for (const QString& v : valeurs)
        brute.push_back(Valeur(v));
    const QStringList normalisee =
        ciblage::_normaliserListe(Valeur(std::move(brute)), critere->cle == critereCiblagePays);
    CiblageForfait c = *this;
    const auto it =
        std::find_if(c.m_listes.begin(), c.m_listes.end(), [&](const auto& e) { return e.first == cle; });
    // An empty result removes the entry: a key kept with an empty list would make estVide false
    // and equality fail against a targeting without that key.
    if (normalisee.isEmpty()) {
        if (it != c.m_listes.end())
            c.m_listes.erase(it);
    } else if (it != c.m_listes.end()) {
        it->second = normalisee;
    } else {
        // A new key goes last, so entries can be out of table order; equality and hash do not
        // depend on it.
        c.m_listes.append({cle, normalisee});
    }
    return c.estVide() ? vide() : c;
}

QList<CritereCiblage> CiblageForfait::criteresEnConflit() const
{
    QList<CritereCiblage> conflits;
    for (const CritereCiblage& critere : criteresCiblage()) {
        const QStringList exclus = liste(critere.cleExclusion);
        // The set avoids scanning the exclude list for each included value; texts can be compared
        // exactly because both lists were normalised alike.
        const QSet<QString> exclusion(exclus.begin(), exclus.end());
        const QStringList inclus = liste(critere.cleInclusion);
        if (std::any_of(inclus.begin(), inclus.end(),
                        [&](const QString& v) { return exclusion.contains(v); }))
            conflits.append(critere);
    }
    return conflits;
}

// Two included countries and one excluded give "Pays : 2 autorisé(s), 1 exclu(s)"; criteria with
// neither list are left out.
QString CiblageForfait::resume() const
{
    if (estVide())
        return QStringLiteral("Proposé à toutes les boutiques.");
    QStringList lignes;
    for (const CritereCiblage& critere : criteresCiblage()) {
        const qsizetype n = liste(critere.cleInclusion).size();
        const qsizetype m = liste(critere.cleExclusion).size();
        if (n == 0 && m == 0)
            continue;
        QStringList parties;
        if (n > 0)
            parties.append(QStringLiteral("%1 autorisé(s)").arg(n));
        if (m > 0)
            parties.append(QStringLiteral("%1 exclu(s)").arg(m));
        lignes.append(libelleCritere(critere.cle) + QStringLiteral(" : ") +
                      parties.join(QStringLiteral(", ")));
    }
    return QStringLiteral("Proposé aux boutiques qui respectent tous ces critères — ") +
           lignes.join(QStringLiteral(" ; ")) + QStringLiteral(". Une exclusion l'emporte toujours.");
}

// Since neither keys nor values repeat, equal sizes plus inclusion in one direction are enough to
// prove equality.
bool operator==(const CiblageForfait& a, const CiblageForfait& b)
{
    if (a.m_listes.size() != b.m_listes.size())
        return false;
    for (const auto& entree : a.m_listes) {
        const auto& [cle, valeurs] = entree;
        const auto it = std::find_if(b.m_listes.begin(), b.m_listes.end(),
                                     [&entree](const auto& e) { return e.first == entree.first; });
        if (it == b.m_listes.end() || it->second.size() != valeurs.size())
            return false;
        for (const QString& v : it->second)
            if (!valeurs.contains(v))
                return false;
    }
    return true;
}

// XOR ignores order, as operator== does. The key is mixed into each list's hash because otherwise
// the same values under two keys would cancel out to 0.
size_t CiblageForfait::hash() const
{
    size_t h = 0;
    for (const auto& [cle, valeurs] : m_listes) {
        size_t liste = 0;
        for (const QString& v : valeurs)
            liste ^= qHash(v);
        h ^= qHashMulti(0, cle, liste);
    }
    return h;
}
