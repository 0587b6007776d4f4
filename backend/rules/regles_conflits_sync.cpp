/*
 * Governs how synchronisation conflicts are recorded and resolved, and lets another rule recognise
 * a write that comes from such a resolution. The first function judges a single conflict document:
 * created unresolved, then resolved once. The second scans the writes of the whole commit for a
 * resolution that the first accepts and that keeps the local version of the given document, then
 * compares the document with the version stored in the conflict.
 */
#include "backend/rules/regles_conflits_sync.h"

#include <QSet>

#include "backend/rules/champs_modifies.h"

namespace ReglesConflitsSync
{

namespace
{

const QString champStatut = QStringLiteral("statut");

bool texteEgal(const Carte& c, const QString& cle, const QString& attendu)
{
    const Valeur* v = c.trouver(cle);
    return v && v->estTexte() && v->versTexte() == attendu;
}

} // namespace

bool ecritureConflit(const std::optional<Carte>& avant, const std::optional<Carte>& apres, const QString& uid)
{
    if (!apres)
        return false;
    if (!avant)
        return texteEgal(*apres, champStatut, QStringLiteral("non_resolu"));
    const Valeur decision = apres->valeur(QStringLiteral("decision"));
    // Requiring "non_resolu" before the write makes a resolution final: a second one, even with
    // the other decision, is refused. A missing decision equals neither accepted value.
    return texteEgal(*avant, champStatut, QStringLiteral("non_resolu")) &&
           texteEgal(*apres, champStatut, QStringLiteral("resolu")) &&
           texteEgal(*apres, QStringLiteral("resolu_par"), uid) &&
           (decision == Valeur(QStringLiteral("version_serveur")) ||
            decision == Valeur(QStringLiteral("version_locale"))) &&
           changementsParmi(*avant, *apres,
                            {champStatut, QStringLiteral("resolu_par"), QStringLiteral("resolu_le"),
                             QStringLiteral("decision")});
}

bool resolutionGardeVersionLocale(const QString& boutiqueId,
                                  const QString& collection,
                                  const QString& documentId,
                                  const std::optional<Carte>& apres,
                                  const EcrituresCommit& commit,
                                  const QString& uid)
{
    if (!apres)
        return false;
    const QString prefixe = QStringLiteral("boutiques/%1/conflits_sync/").arg(boutiqueId);
    for (const EcritureCommit& e : commit) {
        // The search for a further slash keeps only direct children of conflits_sync: with shop
        // b1, boutiques/b1/conflits_sync/c1 is considered and boutiques/b1/conflits_sync/c1/x/y is
        // skipped. The target collection and id are read from the stored conflict, not from what
        // the commit writes.
        if (!e.chemin.startsWith(prefixe) || e.chemin.indexOf(QLatin1Char('/'), prefixe.size()) >= 0 ||
            !e.avant || !e.apres || !ecritureConflit(e.avant, e.apres, uid) ||
            e.apres->valeur(QStringLiteral("decision")) != Valeur(QStringLiteral("version_locale")) ||
            !texteEgal(*e.avant, QStringLiteral("collection_cible"), collection) ||
            !texteEgal(*e.avant, QStringLiteral("document_id"), documentId))
            continue;
        // From here the first matching conflict decides the answer; later writes of the commit are
        // not tried.
        const Valeur version = e.avant->valeur(QStringLiteral("version_locale_tentee"));
        if (!version.estCarte())
            return false;
        static const QSet<QString> audit = {QStringLiteral("appareil_id"), QStringLiteral("auteur_id"),
                                            QStringLiteral("modif_timestamp")};
        // The audit fields may differ from the stored version, the others must be equal. A version
        // with prix 10 and auteur_id u1 fits a document with prix 10 and auteur_id u2, but not one
        // with prix 12.
        for (const auto& [cle, v] : version.carte())
            if (!audit.contains(cle) && apres->valeur(cle) != v)
                return false;
        return true;
    }
    return false;
}

} // namespace ReglesConflitsSync
