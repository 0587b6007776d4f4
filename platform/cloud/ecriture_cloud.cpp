/*
 * Encodes one write as the JSON object that a commit carries. A deletion is encoded from the
 * document name alone. For the other kinds, the values are first sorted into a Decomposition,
 * which keeps plain fields, mask paths and transforms apart, and encoder then assembles the object
 * from it. The kind of write decides whether a mask is sent and whether the document must exist.
 * An Erreur raised while the values are walked or encoded leaves as an ErreurCloud.
 */
#include "platform/cloud/ecriture_cloud.h"

#include <nlohmann/json.hpp>
#include <utility>

#include "platform/cloud/erreur_cloud.h"
#include "platform/values/chemin_champ.h"
#include "platform/values/erreur.h"
#include "platform/values/json_rest.h"

using Json = nlohmann::ordered_json;

namespace
{

// Fields, mask and transforms of one write, gathered from its values.
struct Decomposition {
    Carte champs;
    QStringList masque;
    Json transformations = Json::array();
    // True for a merge or an update, even when masque stays empty (a merge of transforms alone):
    // the empty mask must still be sent, because an update without one replaces the whole
    // document.
    bool avecMasque = false;
};

Json transformation(const QString& chemin, const Sentinelle& s)
{
    Json t = {{"fieldPath", chemin.toStdString()}};
    const auto valeurs = [](const Liste& l) {
        Json v = Json::array();
        for (const Valeur& e : l) {
            v.push_back(versJsonRest(e));
        }
        return Json{{"values", v}};
    };
    switch (s.genre) {
    case Sentinelle::Genre::HeureServeur:
        t["setToServerValue"] = "REQUEST_TIME";
        break;
    case Sentinelle::Genre::Increment:
        t["increment"] = versJsonRest(s.increment);
        break;
    case Sentinelle::Genre::UnionTableau:
        t["appendMissingElements"] = valeurs(s.elements);
        break;
    case Sentinelle::Genre::RetraitTableau:
        t["removeAllFromArray"] = valeurs(s.elements);
        break;
    // decomposer handles a deletion before it calls this function, so the bare fieldPath object of
    // this branch is not sent.
    case Sentinelle::Genre::Suppression:
        break;
    }
    return t;
}

// Walks a value at a path: sentinels become transforms (or masked deletions), plain values fields;
// a merge masks each leaf, an update masks its top-level paths (added by the caller).
void decomposer(const QStringList& chemin, const Valeur& v, bool fusion, Decomposition& d)
{
    const QString nom = joindreCheminChamp(chemin);
    if (v.estSentinelle()) {
        const Sentinelle& s = v.sentinelle();
        if (s.genre == Sentinelle::Genre::Suppression) {
            if (!d.avecMasque) {
                throw ErreurCloud(
                    QStringLiteral("invalid-argument"),
                    QStringLiteral("La suppression du champ « %1 » demande une fusion ou une mise à jour.")
                        .arg(nom));
            }
            // A masked path with no value in the fields is what deletes it. For an update,
            // versJsonCommit has already masked the path, so adding it here would list it twice.
            if (fusion) {
                d.masque.append(nom);
            }
            return;
        }
        d.transformations.push_back(transformation(nom, s));
        return;
    }
    // An empty map has no leaf to walk, so it falls through and is written as a plain value.
    if (v.estCarte() && !v.carte().estVide()) {
        bool contientValeur = false;
        for (const auto& [cle, sous] : v.carte()) {
            QStringList suite = chemin;
            suite.append(cle);
            decomposer(suite, sous, fusion, d);
            contientValeur = contientValeur || !sous.estSentinelle();
        }
        // A map holding only sentinels would vanish from the fields. With Definir, {stats: {vu:
        // server time}} writes stats as an empty map and adds a transform on stats.vu.
        if (!contientValeur && !fusion) {
            d.champs.definirChemin(chemin, Carte());
        }
        return;
    }
    d.champs.definirChemin(chemin, v);
    // Masking leaves keeps their siblings: merging {a: {b: 1}} masks a.b, and a stored a.c stays
    // as it is.
    if (fusion) {
        d.masque.append(nom);
    }
}

Json encoder(const std::string& nomDocument, const Decomposition& d, bool existant);

} // namespace

EcritureCloud::EcritureCloud(Genre genre, QString chemin, Carte champs)
    : genre(genre)
    , chemin(std::move(chemin))
    , champs(std::move(champs))
{
}

Json EcritureCloud::versJsonCommit(const QString& racineNoms) const
{
    const std::string nomDocument = QString(racineNoms + QLatin1Char('/') + chemin).toStdString();
    if (genre == Genre::Supprimer) {
        return {{"delete", nomDocument}};
    }
    Decomposition d;
    d.avecMasque = genre != Genre::Definir;
    try {
        for (const auto& [cle, v] : champs) {
            // The key "stock.quantite" gives two segments in an update, but names one field with a
            // dot in it for the other kinds.
            const QStringList segments =
                genre == Genre::MettreAJour ? decouperCheminChamp(cle) : QStringList{cle};
            if (genre == Genre::MettreAJour) {
                // The whole field at this path is replaced (or deleted): it goes to the mask.
                const bool transformation =
                    v.estSentinelle() && v.sentinelle().genre != Sentinelle::Genre::Suppression;
                // A transform's path stays out of the mask: masked without a value in the fields,
                // it would be deleted.
                if (!transformation) {
                    d.masque.append(joindreCheminChamp(segments));
                }
                if (v.estCarte()) {
                    d.champs.definirChemin(segments, v);
                    continue;
                }
            }
            decomposer(segments, v, genre == Genre::Fusionner, d);
        }
        return encoder(nomDocument, d, genre == Genre::MettreAJour);
    } catch (const ErreurCloud&) {
        // ErreurCloud is itself an Erreur: without this handler the next one would replace its
        // code and drop its details.
        throw;
    } catch (const Erreur& e) {
        throw ErreurCloud(QStringLiteral("invalid-argument"), e.message());
    }
}

namespace
{

Json encoder(const std::string& nomDocument, const Decomposition& d, bool existant)
{
    Json ecriture = {{"update", {{"name", nomDocument}, {"fields", champsVersJsonRest(d.champs)}}}};
    if (d.avecMasque) {
        Json masque = Json::array();
        for (const QString& m : d.masque) {
            masque.push_back(m.toStdString());
        }
        ecriture["updateMask"] = {{"fieldPaths", masque}};
    }
    if (!d.transformations.empty()) {
        ecriture["updateTransforms"] = d.transformations;
    }
    // Makes the commit fail on an absent document instead of creating it.
    if (existant) {
        ecriture["currentDocument"] = {{"exists", true}};
    }
    return ecriture;
}

} // namespace
