/*
 * Reads an article document into a record and builds the map that is written back, with the
 * article's type choosing the blocks in both directions. Shared fields and infos_generales are
 * handled for any type, while stock, purchase, service and component data pass only through the
 * branches that match. The nested blocks convert themselves through their own depuisFirestore and
 * versFirestore.
 */
#include "app/data/models/catalogue/app_article.h"

#include "app/data/models/commun/ecriture_champs.h"
#include "app/domain/entities/lecture_champs.h"

namespace
{

const QString quoiArticle = QStringLiteral("Article");

} // namespace

// The type must be set before the blocks are read, since the estPhysique, estService and
// estCombinaison tests look at it. With "service", config_achat and config_service are filled and
// a stored config_stock is ignored. An unknown type raises no error and simply gets no block.
AppArticle AppArticle::depuisFirestore(const QString& id, const Carte& donnees)
{
    AppArticle a;
    a.id = id;
    a.type = lireTexte(donnees, QStringLiteral("type"), QStringLiteral("physique"), quoiArticle);
    a.infosGenerales = AppArticleInfosGenerales::depuisFirestore(
        lireCarte(donnees, QStringLiteral("infos_generales"), quoiArticle));
    if (a.estPhysique())
        a.configStock = AppArticleConfigStock::depuisFirestore(
            lireCarte(donnees, QStringLiteral("config_stock"), quoiArticle));
    if (a.estPhysique() || a.estService())
        a.configAchat = AppArticleConfigAchat::depuisFirestore(
            lireCarte(donnees, QStringLiteral("config_achat"), quoiArticle));
    if (a.estService())
        a.configService = AppArticleConfigService::depuisFirestore(
            lireCarte(donnees, QStringLiteral("config_service"), quoiArticle));
    if (a.estCombinaison())
        a.composants = lireListeCartes(donnees, QStringLiteral("composants"), quoiArticle);
    // The stored cost and margin of a combination are always 0: checked, not kept.
    lireNombreOptionnel(donnees, QStringLiteral("prf_enc"), quoiArticle);
    lireNombreOptionnel(donnees, QStringLiteral("marge_enc"), quoiArticle);
    a.estLocation =
        lireBooleenOptionnel(donnees, QStringLiteral("est_location"), quoiArticle).value_or(false);
    // Read for any type, rental or not; it is construireDonneesArticle that drops the duration
    // when it does not apply.
    a.dureeLocation = lireNombreOptionnel(donnees, QStringLiteral("duree_location"), quoiArticle);
    a.uniteDureeLocation = lireTexteOptionnel(donnees, QStringLiteral("unite_duree_location"), quoiArticle);
    a.estForfait = lireBooleenOptionnel(donnees, QStringLiteral("est_forfait"), quoiArticle).value_or(false);
    a.modifTimestamp = lireHorodatageOptionnel(donnees, QStringLiteral("modif_timestamp"), quoiArticle);
    return a;
}

// Tests the type again instead of trusting which blocks are filled: an article switched from
// "physique" to "service" that still holds configStock is written without it. A matching block
// that is none leaves its key out rather than writing null.
Carte construireDonneesArticle(const AppArticle& article,
                               const std::optional<QString>& appareilId,
                               const QString& auteurId)
{
    Carte c{
        {QStringLiteral("type"), Valeur(article.type)},
        {QStringLiteral("infos_generales"), Valeur(article.infosGenerales.versFirestore())},
        {QStringLiteral("appareil_id"), Valeur(appareilId.value_or(QStringLiteral("appareil-inconnu")))},
        {QStringLiteral("auteur_id"), Valeur(auteurId)},
    };
    if (article.estPhysique() && article.configStock)
        c.inserer(QStringLiteral("config_stock"), Valeur(article.configStock->versFirestore()));
    if ((article.estPhysique() || article.estService()) && article.configAchat)
        c.inserer(QStringLiteral("config_achat"), Valeur(article.configAchat->versFirestore()));
    if (article.estService() && article.configService)
        c.inserer(QStringLiteral("config_service"), Valeur(article.configService->versFirestore()));
    if (article.estCombinaison()) {
        // A combination without components is written as an empty list, so the key is present
        // either way.
        c.inserer(QStringLiteral("composants"), listeDeCartes(article.composants.value_or(QList<Carte>{})));
        c.inserer(QStringLiteral("prf_enc"), Valeur(0));
        c.inserer(QStringLiteral("marge_enc"), Valeur(0));
        c.inserer(QStringLiteral("est_location"), Valeur(article.estLocation));
        // A duration left over from a former rental is not stored: with estLocation false and
        // dureeLocation 3, the key is written as null. The unit follows the same rule.
        c.inserer(QStringLiteral("duree_location"),
                  article.estLocation ? nombreOuNul(article.dureeLocation) : Valeur());
        c.inserer(QStringLiteral("unite_duree_location"),
                  article.estLocation ? texteOuNul(article.uniteDureeLocation) : Valeur());
        c.inserer(QStringLiteral("est_forfait"), Valeur(article.estForfait));
    }
    return c;
}
