/*
 * Issues a shop's next invoice number after checking the caller's right to create a sale. The
 * counter document is read and rewritten through the same context, so the number returned is the
 * one stored as last used.
 */
#include "backend/functions/fonctions_ventes.h"

#include "backend/functions/arguments_fonction.h"
#include "backend/functions/contexte_fonction.h"
#include "backend/functions/droits_boutique.h"
#include "backend/functions/registre_fonctions.h"

#include <QDateTime>

namespace {

Valeur genererNumeroFacture(ContexteFonction& contexte, const Valeur& donnees)
{
    const ArgumentsFonction arguments(donnees);
    const QString boutiqueId = arguments.identifiant(QStringLiteral("boutiqueId"), QStringLiteral("Aucune boutique indiquée."));
    const DroitsBoutique droits(contexte, boutiqueId);
    droits.exiger(QStringLiteral("caisse"), QStringLiteral("creer_vente"),
        QStringLiteral("Vous n'avez pas la permission de créer une vente."));

    const QString chemin = QStringLiteral("boutiques/%1/compteurs/factures").arg(boutiqueId);
    const qint64 annee = contexte.maintenant().versQDateTimeLocale().date().year();
    // The sequence starts from 0 when the counter is missing, belongs to another year or holds no
    // integer. With {2025, 87} stored, the first call of 2026 gives 1; with {2026, 41} it gives
    // 42.
    qint64 dernier = 0;
    if (const auto compteur = contexte.lire(chemin)) {
        const Valeur anneeStockee = compteur->champs.valeur(QStringLiteral("annee"));
        const Valeur dernierStocke = compteur->champs.valeur(QStringLiteral("dernier"));
        if (anneeStockee.estEntier() && anneeStockee.versEntier() == annee && dernierStocke.estEntier())
            dernier = dernierStocke.versEntier();
    }
    ++dernier;
    Ecriture e;
    e.chemin = chemin;
    // Year and sequence are written together, so a stored number is not paired with the wrong
    // year.
    e.champs = Carte{{QStringLiteral("annee"), annee}, {QStringLiteral("dernier"), dernier}};
    contexte.ecrire(std::move(e));
    // Six digits is a minimum width: 42 prints as 000042, while 1000000 would print in full with
    // seven.
    return Carte{{QStringLiteral("numero"),
        QStringLiteral("FAC-%1-%2").arg(annee).arg(dernier, 6, 10, QLatin1Char('0'))}};
}

}  // namespace

void enregistrerFonctionsVentes(RegistreFonctions& registre)
{
    registre.enregistrer(QStringLiteral("genererNumeroFacture"), genererNumeroFacture);
}
