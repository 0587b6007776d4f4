/*
 * Looks shops up for the targeting in two ways: by exact ids, or by what the user has typed of a
 * name. Both read through the shared database client one request after another, and both pass each
 * document through the same naming rule, so a shop bears the same label however it was found. The
 * search gathers its matches by id before sorting and cutting them.
 */
#include "app/data/repositories/forfaits/boutiques_ciblage_source.h"

#include <QMap>

#include "app/domain/entities/identifiants_ciblage.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/instantanes.h"
#include "platform/cloud/requete_cloud.h"

namespace
{
constexpr int limiteRecherche = 20;

QString nomBoutique(const QString& id, const Carte& donnees)
{
    // A nom_enc that is not text counts as blank, so the caller gets a non-empty label for any
    // shop with an id.
    const Valeur nom = donnees.valeur(QStringLiteral("nom_enc"));
    const QString texte = nom.estTexte() ? nom.versTexte().trimmed() : QString();
    return texte.isEmpty() ? id : texte;
}
} // namespace

BoutiquesCiblageSource::BoutiquesCiblageSource(BaseDocuments& documents)
    : m_documents(documents)
{
}

QCoro::Task<QHash<QString, std::optional<QString>>>
BoutiquesCiblageSource::nomsParIdentifiant(QStringList ids)
{
    QHash<QString, std::optional<QString>> noms;
    for (const QString& id : std::as_const(ids)) {
        // A stored value that is not one path segment names no shop: it is not read.
        if (id.isEmpty() || id.contains(QLatin1Char('/'))) {
            noms.insert(id, std::nullopt);
            continue;
        }
        const RefDocument reference = m_documents.document(QStringLiteral("boutiques/") + id);
        const InstantaneDocument document = co_await m_documents.lire(reference);
        noms.insert(id, document.existe() ? std::optional<QString>(nomBoutique(id, document.donnees()))
                                          : std::nullopt);
    }
    co_return noms;
}

QCoro::Task<QList<ChoixCiblage>> BoutiquesCiblageSource::rechercherParNom(QString texte)
{
    const QString saisie = texte.trimmed();
    if (saisie.isEmpty())
        co_return {};
    QStringList prefixes{saisie};
    // Only the first letter changes: "kiosque nord" is also searched as "Kiosque nord", while
    // "Kiosque" gives a single query.
    const QString majuscule = saisie.left(1).toUpper() + saisie.mid(1);
    if (majuscule != saisie)
        prefixes.append(majuscule);
    QMap<QString, ChoixCiblage> parId;
    QStringList ordre;
    for (const QString& prefixe : std::as_const(prefixes)) {
        // U+F8FF sorts after ordinary letters, so the range "Kio" to "Kio" + U+F8FF holds the
        // names that start with "Kio".
        const RequeteCloud requete = RequeteCloud(m_documents.collection(QStringLiteral("boutiques")))
                                         .trierPar(QStringLiteral("nom_enc"))
                                         .commencerA(Liste{Valeur(prefixe)})
                                         .finirA(Liste{Valeur(prefixe + QChar(0xF8FF))})
                                         .limiter(limiteRecherche);
        const InstantaneRequete resultat = co_await m_documents.lire(requete);
        for (const InstantaneDocument& d : resultat.documents) {
            if (!parId.contains(d.id()))
                ordre.append(d.id());
            // A shop returned by both queries is overwritten here but keeps its first place in
            // ordre, so it is listed once.
            parId.insert(
                d.id(), ChoixCiblage{d.id(), nomBoutique(d.id(), d.donnees()), identifiantRaccourci(d.id())});
        }
    }
    QList<ChoixCiblage> choix;
    for (const QString& id : std::as_const(ordre))
        choix.append(parId.value(id));
    // Two queries can bring up to 40 shops, so the sort must precede the cut to 20.
    choix = trierParNom(choix);
    if (choix.size() > limiteRecherche)
        choix.resize(limiteRecherche);
    co_return choix;
}
