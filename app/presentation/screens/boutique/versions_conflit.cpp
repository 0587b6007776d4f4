/*
 * Gives the texts and the field comparison used to set a document's server version beside its
 * local one. The naming functions pick the field to read from the collection's name,
 * clesDifferentes finds the keys to point out, and texteValeur writes one value. They keep no
 * state between calls apart from a constant table of labels.
 */
#include "app/presentation/screens/boutique/versions_conflit.h"

#include "app/core/sync/conflit_sync.h"
#include "app/data/local/convertir_pour_json.h"
#include "app/domain/entities/lecture_champs.h"
#include "platform/values/json_texte.h"
#include "platform/values/valeur.h"

namespace
{

// Null is settled here; other values go to formeTexte with the same words as its fallback.
QString texteOuSansNom(const Valeur& v)
{
    return v.estNul() ? QStringLiteral("Sans nom") : formeTexte(v, QStringLiteral("Sans nom"));
}

bool estComposee(const Valeur& v)
{
    return v.estCarte() || v.estListe();
}

} // namespace

namespace VersionsConflit
{

QString libelleCollection(const QString& collection)
{
    static const QHash<QString, QString> libelles{
        {QStringLiteral("articles"), QStringLiteral("Article")},
        {QStringLiteral("fournisseurs"), QStringLiteral("Fournisseur")},
        {QStringLiteral("emplacements"), QStringLiteral("Emplacement")},
        {QStringLiteral("categories"), QStringLiteral("Catégorie")},
        {QStringLiteral("unites"), QStringLiteral("Unité")},
        {QStringLiteral("employes"), QStringLiteral("Collaborateur")},
    };
    return libelles.value(collection, collection);
}

QString nomLisible(const QString& collection, const Carte& version)
{
    // The name's place depends on the collection: raison_sociale for a supplier, nom inside
    // infos_generales for an article, a top-level nom for those not listed.
    if (collection == QStringLiteral("fournisseurs"))
        return texteOuSansNom(version.valeur(QStringLiteral("raison_sociale")));
    if (collection == QStringLiteral("articles"))
        return texteOuSansNom(version.valeur(QStringLiteral("infos_generales"))[QStringLiteral("nom")]);
    // A location has no "Sans nom": its two parts are written around " / ".
    if (collection == QStringLiteral("emplacements")) {
        return formeTexte(version.valeur(QStringLiteral("site"))) + QStringLiteral(" / ") +
               formeTexte(version.valeur(QStringLiteral("warehouse")));
    }
    return texteOuSansNom(version.valeur(QStringLiteral("nom")));
}

QString nomAuteur(const Carte& version, const QList<AppEmploye>& employes)
{
    const Valeur auteur = version.valeur(QStringLiteral("auteur_id"));
    return nomAuteurParmi(auteur.estNul() ? std::nullopt : std::optional<QString>(formeTexte(auteur)),
                          employes);
}

QSet<QString> clesDifferentes(const Carte& versionServeur, const Carte& versionLocale)
{
    // Union of both key lists, so that a field held by one version alone is compared too.
    QStringList cles = versionServeur.cles();
    for (const QString& cle : versionLocale.cles()) {
        if (!cles.contains(cle))
            cles.append(cle);
    }
    QSet<QString> differentes;
    for (const QString& cle : cles) {
        if (ConflitSync::champsIgnores.contains(cle))
            continue;
        const Valeur serveur = versionServeur.valeur(cle);
        const Valeur locale = versionLocale.valeur(cle);
        // One map or list on either side is enough to compare by JSON text. With {nom: "A", prix:
        // 5} against {nom: "A", stock: 2}, the result is prix and stock, unless one of them is
        // ignored.
        const bool differe = estComposee(serveur) || estComposee(locale)
                                 ? versJsonTexte(serveur) != versJsonTexte(locale)
                                 : !(serveur == locale);
        if (differe)
            differentes.insert(cle);
    }
    return differentes;
}

QString texteValeur(const Valeur& valeur)
{
    if (valeur.estNul())
        return QStringLiteral("—");
    // Converted first, since the test for maps and lists and the JSON text below both work on the
    // converted value.
    const Valeur lisible = convertirPourJson(valeur);
    if (estComposee(lisible))
        return QString::fromUtf8(versJsonTexte(lisible));
    // The fallback is the value's own JSON text, so it shows its content rather than a fixed word.
    return formeTexte(lisible, QString::fromUtf8(versJsonTexte(lisible)));
}

} // namespace VersionsConflit
