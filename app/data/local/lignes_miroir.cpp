/*
 * Turns backend data into rows for the local cache tables, without touching the database.
 * Articles, locations, suppliers, categories and units arrive as typed models and are copied field
 * by field; clients and stocks arrive as raw maps and are read key by key, with defaults. Nested
 * parts such as settings, price lists and lots become JSON text in a single column. The shop's id
 * is supplied by the caller in each case.
 */
#include "app/data/local/lignes_miroir.h"

#include "app/data/local/convertir_pour_json.h"
#include "app/data/models/achats/app_fournisseur.h"
#include "app/data/models/catalogue/app_article.h"
#include "app/data/models/catalogue/app_catalog_item.h"
#include "app/data/models/commun/ecriture_champs.h"
#include "app/data/models/stock/app_emplacement.h"
#include "app/domain/entities/lecture_champs.h"
#include "platform/values/json_texte.h"
#include "platform/values/valeur.h"

namespace
{
QString jsonTexte(const Valeur& valeur)
{
    return QString::fromUtf8(versJsonTexte(valeur));
}

// Keeps a missing number missing instead of turning it into 0.
std::optional<double> reelOptionnel(const std::optional<Nombre>& nombre)
{
    return nombre ? std::optional<double>(nombre->versReel()) : std::nullopt;
}

// The field converted to JSON text when the document holds it with a value; none otherwise.
std::optional<QString> jsonChampStock(const Carte& donnees, const QString& cle)
{
    // A missing key and an explicit null end in the same result.
    const Valeur* valeur = donnees.trouver(cle);
    if (!valeur || valeur->estNul())
        return std::nullopt;
    // The conversion comes before the JSON text, so timestamps nested in the lots or locations are
    // written as local ISO-8601 text.
    return jsonTexte(convertirPourJson(*valeur));
}
} // namespace

// The kind of article decides which JSON columns are filled: stock and purchase settings for a
// physical one, purchase and service settings for a service, components for a combination. Columns
// that do not apply are explicitly set to none.
ArticlesTableCompanion
ligneArticle(const AppArticle& article, const QString& boutiqueId, const QDateTime& maintenant)
{
    const AppArticleInfosGenerales& infos = article.infosGenerales;
    ArticlesTableCompanion ligne;
    ligne.id = article.id;
    ligne.boutiqueId = boutiqueId;
    ligne.type = article.type;
    ligne.ref = infos.ref;
    ligne.nom = infos.nom;
    ligne.categorieId = infos.categorieId;
    ligne.statut = infos.statut;
    ligne.codeBarre = infos.codeBarre;
    ligne.description = infos.description;
    ligne.photoUrl = infos.photoUrl;
    // The cache column holds a double, so the model's Nombre is converted here.
    ligne.prixVenteHt = infos.prixVenteHt.versReel();
    ligne.tvaActive = infos.tvaActive;
    ligne.tva = infos.tva.versReel();
    ligne.prixVenteTtc = reelOptionnel(infos.prixVenteTtc);
    ligne.tarifsJson = std::optional<QString>(jsonTexte(Valeur(infos.tarifs)));
    // A physical article without stock settings gets the JSON of a default AppArticleConfigStock,
    // so none here means that the article is not physical.
    ligne.configStockJson = article.estPhysique()
                                ? std::optional<QString>(jsonTexte(
                                      article.configStock.value_or(AppArticleConfigStock()).versFirestore()))
                                : std::nullopt;
    // The one settings column shared by two kinds, physical articles and services.
    ligne.configAchatJson = article.estPhysique() || article.estService()
                                ? std::optional<QString>(jsonTexte(
                                      article.configAchat.value_or(AppArticleConfigAchat()).versFirestore()))
                                : std::nullopt;
    ligne.configServiceJson =
        article.estService() ? std::optional<QString>(jsonTexte(
                                   article.configService.value_or(AppArticleConfigService()).versFirestore()))
                             : std::nullopt;
    // A combination without components stores an empty list, which stays distinct from the none of
    // other kinds.
    ligne.composantsJson =
        article.estCombinaison()
            ? std::optional<QString>(jsonTexte(listeDeCartes(article.composants.value_or(QList<Carte>()))))
            : std::nullopt;
    ligne.visibleExterne = infos.visibleExterne;
    // The time comes from the caller, so rows built in one batch can share the same stamp.
    ligne.modifTimestamp = std::optional<QDateTime>(maintenant);
    return ligne;
}

EmplacementsTableCompanion ligneEmplacement(const AppEmplacement& emplacement, const QString& boutiqueId)
{
    EmplacementsTableCompanion ligne;
    ligne.id = emplacement.id;
    ligne.boutiqueId = boutiqueId;
    ligne.site = emplacement.site;
    ligne.warehouse = emplacement.warehouse;
    ligne.bay = emplacement.bay;
    ligne.row = emplacement.row;
    ligne.tier = emplacement.tier;
    ligne.bin = emplacement.bin;
    ligne.locationNum = emplacement.locationNum;
    ligne.code = emplacement.code;
    ligne.estDefaut = emplacement.estDefaut;
    ligne.statut = emplacement.statut;
    return ligne;
}

FournisseursTableCompanion ligneFournisseur(const AppFournisseur& fournisseur, const QString& boutiqueId)
{
    FournisseursTableCompanion ligne;
    ligne.id = fournisseur.id;
    ligne.boutiqueId = boutiqueId;
    ligne.raisonSociale = fournisseur.raisonSociale;
    ligne.contact = fournisseur.contact;
    ligne.telephone = fournisseur.telephone;
    ligne.email = fournisseur.email;
    ligne.statut = fournisseur.statut;
    return ligne;
}

// Categories and units share the model AppCatalogItem; the companion type returned is what keeps
// them in separate tables.
CategoriesTableCompanion ligneCategorie(const AppCatalogItem& categorie, const QString& boutiqueId)
{
    CategoriesTableCompanion ligne;
    ligne.id = categorie.id;
    ligne.boutiqueId = boutiqueId;
    ligne.nom = categorie.nom;
    return ligne;
}

UnitesTableCompanion ligneUnite(const AppCatalogItem& unite, const QString& boutiqueId)
{
    UnitesTableCompanion ligne;
    ligne.id = unite.id;
    ligne.boutiqueId = boutiqueId;
    ligne.nom = unite.nom;
    return ligne;
}

// The id is passed apart from the fields. A document holding just a nom gives statut "actif", 0
// loyalty points and est_client_divers false, while prenom, email and telephone stay empty.
ClientsTableCompanion ligneClient(const QString& id, const Carte& donnees, const QString& boutiqueId)
{
    const QString quoi = QStringLiteral("Client");
    ClientsTableCompanion ligne;
    ligne.id = id;
    ligne.boutiqueId = boutiqueId;
    ligne.nom = lireTexte(donnees, QStringLiteral("nom"), {}, quoi);
    ligne.prenom = lireTexteOptionnel(donnees, QStringLiteral("prenom"), quoi);
    ligne.email = lireTexteOptionnel(donnees, QStringLiteral("email"), quoi);
    ligne.telephone = lireTexteOptionnel(donnees, QStringLiteral("telephone"), quoi);
    ligne.statut = lireTexte(donnees, QStringLiteral("statut"), QStringLiteral("actif"), quoi);
    ligne.estClientDivers =
        lireBooleenOptionnel(donnees, QStringLiteral("est_client_divers"), quoi).value_or(false);
    ligne.pointsFidelite = lireNombre(donnees, QStringLiteral("points_fidelite"), Nombre(0), quoi).versReel();
    return ligne;
}

// The id given is used as the article's id, the key by which StocksDao reads and deletes.
StocksTableCompanion ligneStock(const QString& id, const Carte& donnees, const QString& boutiqueId)
{
    const QString quoi = QStringLiteral("Stock");
    StocksTableCompanion ligne;
    ligne.articleId = id;
    ligne.boutiqueId = boutiqueId;
    // Each quantity is read on its own and none is derived from another: a document with just
    // qte_totale 12 gives qteDisponible 0, not 12.
    ligne.qteTotale = lireNombre(donnees, QStringLiteral("qte_totale"), Nombre(0), quoi).versReel();
    ligne.qteDisponible = lireNombre(donnees, QStringLiteral("qte_disponible"), Nombre(0), quoi).versReel();
    ligne.qteReservee = lireNombre(donnees, QStringLiteral("qte_reservee"), Nombre(0), quoi).versReel();
    ligne.qteTransit = lireNombre(donnees, QStringLiteral("qte_transit"), Nombre(0), quoi).versReel();
    ligne.alerteActive = lireBooleenOptionnel(donnees, QStringLiteral("alerte_active"), quoi).value_or(false);
    // None when the document has no breakdown by location, rather than an empty JSON object; lots
    // follow the same rule.
    ligne.parEmplacementJson = jsonChampStock(donnees, QStringLiteral("par_emplacement"));
    ligne.lotsJson = jsonChampStock(donnees, QStringLiteral("lots"));
    return ligne;
}
