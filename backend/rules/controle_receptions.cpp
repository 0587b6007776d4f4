/*
 * Checks a new reception against its purchase order, read through lire within the same commit. The
 * order's state is tested first, then its article ids are gathered in a set and each reception
 * line is looked up in it.
 */
#include "backend/rules/controle_receptions.h"

#include <QSet>

#include "backend/rules/document_controle.h"
#include "backend/store/erreur_backend.h"

namespace
{

QString texte(const Carte& c, const QString& cle)
{
    const Valeur v = c.valeur(cle);
    return v.estTexte() ? v.versTexte() : QString();
}

} // namespace

void controlerReception(const MagasinDocuments::ChangementValidation& changement,
                        const MagasinDocuments::LecteurValidation& lire)
{
    const std::optional<QString> boutique = boutiqueControlee(changement, QLatin1String("receptions"));
    // Only a creation is checked: when a previous version exists, the write passes without reading
    // the order.
    if (!boutique || changement.avant)
        return;
    const Carte& reception = *changement.apres;
    const std::optional<Carte> commande =
        lire(QStringLiteral("boutiques/%1/bons_commande/%2")
                 .arg(*boutique, texte(reception, QStringLiteral("bc_id"))));
    const QString statut = commande ? texte(*commande, QStringLiteral("statut")) : QString();
    if (!commande || statut == QLatin1String("brouillon") || statut == QLatin1String("annule"))
        throw ErreurBackend(CodeStatut::PermissionRefusee,
                            QStringLiteral("Ce bon de commande ne peut pas être réceptionné."));
    // As a set, it ignores how often an article appears, so a reception may split one order line
    // into several.
    QSet<QString> articles;
    for (const Valeur& l : commande->valeur(QStringLiteral("lignes")).liste())
        if (l.estCarte())
            articles.insert(texte(l.carte(), QStringLiteral("article_id")));
    // An entry that is not a map is refused here, whereas in the order's own list it is merely
    // skipped.
    for (const Valeur& l : reception.valeur(QStringLiteral("lignes")).liste())
        if (!l.estCarte() || !articles.contains(texte(l.carte(), QStringLiteral("article_id"))))
            throw ErreurBackend(
                CodeStatut::PermissionRefusee,
                QStringLiteral("Une ligne de la réception n'est pas un article du bon de commande."));
}
