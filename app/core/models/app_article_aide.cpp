/*
 * Converts help articles from stored maps and to JSON maps, and supplies the operations around
 * them: search, audience check, ordering, grouping and parsing of typed text. Reading goes through
 * the shared field readers, which put the name of the article kind in their errors. The free
 * functions work on lists already loaded and keep no state besides two constants built on first
 * use. Grouping does not sort, so a caller wanting categories and articles in order sorts before
 * it groups.
 */
#include "app/core/models/app_article_aide.h"

#include <algorithm>
#include <cmath>

#include <QRegularExpression>

#include "app/core/utils/forfaits/public_cible_utils.h"
#include "app/core/utils/texte/recherche_utils.h"
#include "app/domain/entities/lecture_champs.h"
#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"

AppArticleAide AppArticleAide::depuisFirestore(const QString& id, const Carte& donnees)
{
    const QString quoi = QStringLiteral("Article d'aide");
    AppArticleAide a;
    a.id = id;
    a.titre = lireTexte(donnees, QStringLiteral("titre"), QString(), quoi);
    a.categorie = lireTexte(donnees, QStringLiteral("categorie"), QString(), quoi);
    a.motsCles = lireListeTextes(donnees, QStringLiteral("mots_cles"), quoi);
    a.contenu = lireTexte(donnees, QStringLiteral("contenu"), QString(), quoi);
    a.ordre = lireNombre(donnees, QStringLiteral("ordre"), Nombre(0), quoi);
    // An article without the field counts as active; only a stored false turns it off.
    a.actif = lireBooleenOptionnel(donnees, QStringLiteral("actif"), quoi).value_or(true);
    a.publicCible = lireListeTextes(donnees, QStringLiteral("public_cible"), quoi);
    // The result is dropped on purpose of the check alone: the article keeps no date, yet a value
    // of the wrong kind still makes the read fail.
    lireHorodatageOptionnel(donnees, QStringLiteral("date_maj"), quoi);
    return a;
}

bool AppArticleAide::correspondARecherche(const QString& requete) const
{
    // Query, title and keywords go through the same normalisation, so they must change together.
    // Trimming comes before the empty test, which makes a query of spaces match every article.
    const QString q = rechercheUtils::normaliserPourRecherche(requete).trimmed();
    if (q.isEmpty() || rechercheUtils::normaliserPourRecherche(titre).contains(q))
        return true;
    return std::any_of(motsCles.cbegin(), motsCles.cend(), [&q](const QString& m) {
        return rechercheUtils::normaliserPourRecherche(m).contains(q);
    });
}

bool AppArticleAide::visiblePour(const std::optional<QString>& audience) const
{
    return estDansPublicCible(publicCible, audience);
}

Carte AppArticleAide::versJson() const
{
    return Carte{{QStringLiteral("titre"), titre},
                 {QStringLiteral("categorie"), categorie},
                 {QStringLiteral("mots_cles"), listeDeTextes(motsCles)},
                 {QStringLiteral("contenu"), contenu},
                 {QStringLiteral("ordre"), ordre.versValeur()},
                 {QStringLiteral("actif"), actif},
                 {QStringLiteral("publics_cibles"), listeDeTextes(publicCible)}};
}

void trierParOrdre(QList<AppArticleAide>& articles)
{
    // Articles sharing an ordre keep their incoming sequence, so the display does not shuffle
    // between two sorts.
    std::stable_sort(articles.begin(), articles.end(),
                     [](const AppArticleAide& a, const AppArticleAide& b) { return a.ordre < b.ordre; });
}

QList<std::pair<QString, QList<AppArticleAide>>> grouperParCategorie(const QList<AppArticleAide>& articles)
{
    QList<std::pair<QString, QList<AppArticleAide>>> groupes;
    for (const AppArticleAide& a : articles) {
        // A linear search keeps the groups in order of first appearance, which a map sorted by key
        // would lose. Articles of Stock, Clients, Stock give two groups: Stock with two articles,
        // then Clients with one.
        auto it = std::find_if(groupes.begin(), groupes.end(),
                               [&a](const auto& g) { return g.first == a.categorie; });
        if (it == groupes.end())
            groupes.append({a.categorie, {a}});
        else
            it->second.append(a);
    }
    return groupes;
}

QList<Carte> articlesPourExport(QList<AppArticleAide> articles)
{
    // The list was taken by value, so this sort leaves the caller's order alone.
    std::stable_sort(articles.begin(), articles.end(), [](const AppArticleAide& a, const AppArticleAide& b) {
        // The comparison follows character codes, not the language's alphabet: "Stock" comes
        // before "Sécurité", because "é" has a higher code than "t". The result therefore does not
        // depend on the machine's locale.
        const int c = QString::compare(a.categorie, b.categorie, Qt::CaseSensitive);
        return c != 0 ? c < 0 : a.ordre < b.ordre;
    });
    QList<Carte> json;
    for (const AppArticleAide& a : articles)
        json.append(a.versJson());
    return json;
}

const QStringList& categoriesAide()
{
    static const QStringList liste{QStringLiteral("Démarrage"),
                                   QStringLiteral("Collaborateurs"),
                                   QStringLiteral("Catalogue"),
                                   QStringLiteral("Stock"),
                                   QStringLiteral("Caisse & Vente"),
                                   QStringLiteral("Documents commerciaux"),
                                   QStringLiteral("Signature & Contrats"),
                                   QStringLiteral("Clients"),
                                   QStringLiteral("Services & RDV"),
                                   QStringLiteral("Production & Prestations"),
                                   QStringLiteral("Finance"),
                                   QStringLiteral("Forfaits & Crédits"),
                                   QStringLiteral("Import/Export"),
                                   QStringLiteral("Paramètres"),
                                   QStringLiteral("Sécurité")};
    return liste;
}

QStringList lireMotsCles(const QString& texte)
{
    QStringList mots;
    // "prix,, stock ," gives "prix" and "stock"; duplicates are kept.
    for (const QString& morceau : texte.split(QLatin1Char(','))) {
        if (const QString mot = morceau.trimmed(); !mot.isEmpty())
            mots.append(mot);
    }
    return mots;
}

Nombre lireOrdre(const QString& texte)
{
    const QString t = texte.trimmed();
    bool ok = false;
    // The integer reading is tried first so that "12" stays an integer; "1.5", or digits too large
    // for 64 bits, fall through to the real reading.
    const qint64 entier = t.toLongLong(&ok);
    if (ok)
        return Nombre(entier);
    const double reel = t.toDouble(&ok);
    return ok && std::isfinite(reel) ? Nombre(reel) : Nombre(0);
}

bool estEtape(const QString& ligne)
{
    // The pattern is compiled once and reused. Since the line is trimmed first, the white space
    // must be followed by text: "1. Ouvrir" is a step, while "1.Ouvrir" and a bare "1. " are not.
    static const QRegularExpression etape(QStringLiteral("^\\d+[.)]\\s"));
    return etape.match(ligne.trimmed()).hasMatch();
}
