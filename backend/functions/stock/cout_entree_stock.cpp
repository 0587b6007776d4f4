/*
 * Recomputes an article's unit cost when stock comes in and stores it with the resulting margin.
 * appliquer reads the article, blends its stored cost with that of the entry through prpPondere,
 * then hands the result to ecritureCoutArticle, which builds the write without sending it. The
 * cost passed to appliquer is per unit, as coutUnitaire returns it.
 */
#include "backend/functions/stock/cout_entree_stock.h"

#include <cmath>

#include "backend/functions/commun/contexte_fonction.h"
#include "backend/functions/stock/prix_revient.h"
#include "backend/store/somme_decimale.h"

namespace
{

const QString champConfigAchat = QStringLiteral("config_achat");
const QString champPrp = QStringLiteral("prp_enc");
const QString champPrf = QStringLiteral("prf_enc");
const QString champMarge = QStringLiteral("marge_enc");

CheminChamp champAchat(const QString& nom)
{
    return CheminChamp{{champConfigAchat, nom}, champConfigAchat + QLatin1Char('.') + nom};
}

// A missing map, a missing key or a value that is not a number all read as 0.
double nombreDe(const Carte& article, const QString& cle)
{
    const Valeur& configAchat = article.valeur(champConfigAchat);
    if (!configAchat.estCarte())
        return 0;
    const Valeur& v = configAchat.carte().valeur(cle);
    return v.estNombre() ? v.versReel() : 0;
}

} // namespace

namespace CoutEntreeStock
{

double coutUnitaire(double quantite, double prixUnitaire, double frais)
{
    // Fees are spread over the units: 10 at 5 with 20 of fees give 70 / 10 = 7. The quantity must
    // not be 0, since it is the divisor.
    return (quantite * prixUnitaire + frais) / quantite;
}

double prpPondere(double ancienneQuantite, double ancienPrp, double quantite, double coutUnitaire)
{
    // With no stock, or a negative one, there is nothing to average, so the entry's cost is taken
    // alone; this also avoids a zero divisor when -10 meets 10.
    if (ancienneQuantite <= 0)
        return coutUnitaire;
    // For example, 10 units at 4 joined by 30 at 8 give (40 + 240) / 40 = 7.
    return (ancienneQuantite * ancienPrp + quantite * coutUnitaire) / (ancienneQuantite + quantite);
}

double prixAchatPrincipal(const Carte& article)
{
    return nombreDe(article, QStringLiteral("prix_achat_principal_enc"));
}

Ecriture ecritureCoutArticle(const QString& chemin, const Carte& article, double prp)
{
    const Valeur infos = article.valeur(QStringLiteral("infos_generales"));
    const Valeur prixVente =
        infos.estCarte() ? infos.carte().valeur(QStringLiteral("prix_vente_ht")) : Valeur();
    // Exact to the millionth, as the store adds amounts: 1000 - 187.875 is 812.125, no binary residue.
    const double marge = sommeDecimale(prixVente.estNombre() ? prixVente : Valeur(0), Valeur(-prp));
    Ecriture e;
    e.chemin = chemin;
    e.champs = Carte{{champConfigAchat, Carte{{champPrp, montantStocke(prp)},
                                              {champPrf, montantStocke(prp)},
                                              {champMarge, montantStocke(marge)}}}};
    // The mask goes down to the three nested fields, so others under config_achat, such as the
    // main purchase price, are kept.
    e.masque = QList<CheminChamp>{champAchat(champPrp), champAchat(champPrf), champAchat(champMarge)};
    e.transformations.append(
        {CheminChamp{{QStringLiteral("modif_timestamp")}, QStringLiteral("modif_timestamp")},
         Transformation::Genre::HeureServeur,
         {},
         {}});
    e.precondition.genre = Precondition::Genre::Existe;
    return e;
}

void appliquer(ContexteFonction& contexte,
               const QString& boutiqueId,
               const QString& articleId,
               const Valeur& ancienneQuantite,
               const Valeur& quantite,
               double cout)
{
    const QString chemin = QStringLiteral("boutiques/%1/articles/%2").arg(boutiqueId, articleId);
    const auto article = contexte.lire(chemin);
    // An article that no longer exists is skipped without an error, so the caller's other writes
    // can go on.
    if (!article)
        return;
    const double ancienne = ancienneQuantite.estNombre() ? ancienneQuantite.versReel() : 0;
    const double prp = prpPondere(ancienne, nombreDe(article->champs, champPrp), quantite.versReel(), cout);
    contexte.ecrire(ecritureCoutArticle(chemin, article->champs, prp));
}

} // namespace CoutEntreeStock
