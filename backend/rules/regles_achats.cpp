/*
 * Decides whether a client may write a purchase order or a goods reception, from the document
 * before and after the write. Neither rule stores anything: a missing avant means a creation, a
 * missing apres a deletion, and both refuse a deletion. The order rule sorts the write into
 * creation, draft edit or status change, each with its own right and its own set of fields. The
 * reception rule checks the document itself first, then its lines, and last compares it with the
 * order it names, fetched through commande.
 */
#include "backend/rules/regles_achats.h"

#include <QSet>
#include <QString>

#include "backend/rules/champs_modifies.h"

namespace
{

// A missing key or a value that is not text counts as different, so callers need no check of their
// own before comparing.
bool texteEgal(const Carte& c, const QString& cle, const QString& texte)
{
    const Valeur* v = c.trouver(cle);
    return v && v->estTexte() && v->versTexte() == texte;
}

bool texteNonVide(const Carte& c, const QString& cle)
{
    const Valeur* v = c.trouver(cle);
    return v && v->estTexte() && !v->versTexte().isEmpty();
}

// The type tests come before the numeric reads in the && chain. A quantity of 0.5 at price 0
// passes; a quantity of 0 fails whatever the price.
bool ligneReceptionValide(const Valeur& ligne)
{
    if (!ligne.estCarte())
        return false;
    const Carte& l = ligne.carte();
    const Valeur quantite = l.valeur(QStringLiteral("quantite_recue"));
    const Valeur prix = l.valeur(QStringLiteral("prix_achat_reel_enc"));
    return texteNonVide(l, QStringLiteral("article_id")) &&
           texteNonVide(l, QStringLiteral("emplacement_id")) && quantite.estNombre() &&
           quantite.versReel() > 0 && prix.estNombre() && prix.versReel() >= 0;
}

} // namespace

namespace ReglesAchats
{

bool ecritureBonCommande(const std::optional<Carte>& avant,
                         const std::optional<Carte>& apres,
                         bool peutCreer,
                         bool peutValider)
{
    if (!apres)
        return false;
    if (!avant)
        return peutCreer && texteEgal(*apres, QStringLiteral("statut"), QStringLiteral("brouillon"));
    static const QSet<QString> champsBrouillon = {
        QStringLiteral("fournisseur_id"), QStringLiteral("lignes"),      QStringLiteral("total_enc"),
        QStringLiteral("notes"),          QStringLiteral("appareil_id"), QStringLiteral("auteur_id"),
        QStringLiteral("modif_timestamp")};
    // Once both sides are drafts this case gives the final answer: the status cannot have moved,
    // and peutValider alone does not let a caller edit the content.
    if (texteEgal(*avant, QStringLiteral("statut"), QStringLiteral("brouillon")) &&
        texteEgal(*apres, QStringLiteral("statut"), QStringLiteral("brouillon")))
        return peutCreer && changementsParmi(*avant, *apres, champsBrouillon);
    static const QSet<QString> champsValidation = {
        QStringLiteral("statut"), QStringLiteral("date_confirmation"), QStringLiteral("appareil_id"),
        QStringLiteral("auteur_id"), QStringLiteral("modif_timestamp")};
    // The lines and the total are outside champsValidation, so a write that sets "confirme" and
    // alters lignes at once is refused; the content has to be saved first, as a draft.
    return peutValider &&
           (texteEgal(*apres, QStringLiteral("statut"), QStringLiteral("confirme")) ||
            texteEgal(*apres, QStringLiteral("statut"), QStringLiteral("annule"))) &&
           changementsParmi(*avant, *apres, champsValidation);
}

bool ecritureReception(const std::optional<Carte>& avant,
                       const std::optional<Carte>& apres,
                       const QString& uid,
                       const std::function<std::optional<Carte>(const QString&)>& commande)
{
    // Any existing avant refuses the write, which rules out updates as well as deletions. The test
    // on apres must stay ahead of the ones that dereference it.
    if (avant || !apres || !texteEgal(*apres, QStringLiteral("statut"), QStringLiteral("partielle")) ||
        !texteEgal(*apres, QStringLiteral("auteur_id"), uid) ||
        !texteNonVide(*apres, QStringLiteral("bc_id")))
        return false;
    const Valeur lignes = apres->valeur(QStringLiteral("lignes"));
    if (!lignes.estListe() || lignes.liste().empty())
        return false;
    for (const Valeur& ligne : lignes.liste())
        if (!ligneReceptionValide(ligne))
            return false;
    // The order is looked up only after the local checks, so commande gets a non-empty id that is
    // known to be text.
    const std::optional<Carte> bc = commande(apres->valeur(QStringLiteral("bc_id")).versTexte());
    // The order's supplier must be a non-empty text before the comparison; otherwise an order and
    // a reception that both lack one could pass as matching.
    return bc && texteNonVide(*bc, QStringLiteral("fournisseur_id")) &&
           bc->valeur(QStringLiteral("fournisseur_id")) == apres->valeur(QStringLiteral("fournisseur_id"));
}

} // namespace ReglesAchats
