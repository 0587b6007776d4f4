// The stock and article datasets of the export centre.
#include <QHash>

#include "app/core/repositories/exports/export_repository.h"
#include "app/core/utils/texte/devise_utils.h"
#include "app/data/models/stock/app_inventaire.h"
#include "app/data/models/stock/app_mouvement_stock.h"
#include "app/data/repositories/exports/export_admin_repository.h"
#include "app/domain/entities/lecture_champs.h"
#include "app/domain/finance/calcul_tva.h"
#include "platform/cloud/base_documents.h"
#include "platform/values/nombre.h"
#include "platform/values/valeur.h"

namespace
{

const QString kArticle = QStringLiteral("Article");
const QString kStock = QStringLiteral("Stock");
const QString kInventaire = QStringLiteral("Inventaire");

// A missing number becomes an empty text cell, so a reader of the export can tell it from a real
// 0.
Valeur nombreOuVide(const std::optional<Nombre>& n)
{
    return n ? n->versValeur() : Valeur(QString());
}

} // namespace

// Chooses the price in a fixed order: the HT price when tva_active is not true, then the stored
// prix_vente_ttc, then a TTC computed from the rate. With an HT of 100 and a stored TTC of 119,
// the result is 119 whatever the tva field holds.
Nombre ExportRepository::_prixVenteTtcArticle(const Carte& infos, const AppDevise& devise)
{
    const Nombre ht = lireNombre(infos, QStringLiteral("prix_vente_ht"), Nombre(0), kArticle);
    // The flag is optional, and comparing it with true makes an absent flag count as not taxed.
    if (lireBooleenOptionnel(infos, QStringLiteral("tva_active"), kArticle) != true)
        return ht;
    // Returning here comes before the rate is read, so a missing or refused rate does not matter
    // once a TTC price is stored.
    if (const std::optional<Nombre> ttc =
            lireNombreOptionnel(infos, QStringLiteral("prix_vente_ttc"), kArticle))
        return *ttc;
    const Nombre taux = lireNombre(infos, QStringLiteral("tva"), Nombre(0), kArticle);
    // A rate that tauxTvaValide refuses gives the HT price instead of stopping the export.
    if (!tauxTvaValide(taux))
        return ht;
    return Nombre(calculerTva(devise.decimales, QStringLiteral("ht"), ht.versReel(), taux.versReel()).ttc);
}

// Reads the articles, the category names and the stocks one after the other, then goes through the
// articles twice: once to decide whether the VAT columns exist, once to build the rows. Every row
// has 13 cells without those columns and 16 with them, and the headers follow the same switch.
QCoro::Task<AppResultatExport> ExportRepository::exporterCatalogueArticles(QString boutiqueId,
                                                                           AppDevise devise)
{
    const std::vector<InstantaneDocument> articles =
        co_await _lireTout(_chemin(boutiqueId, QStringLiteral("articles")));
    const Noms categories = co_await _nomsCategories(boutiqueId, QStringLiteral("categories"));
    const std::vector<InstantaneDocument> stocks =
        co_await _lireTout(_chemin(boutiqueId, QStringLiteral("stocks")));
    // Keyed by the stock document's id and looked up further down with the article's id, so a
    // stock document counts for the article that shares its id.
    QHash<QString, Nombre> disponibles;
    for (const InstantaneDocument& s : stocks)
        disponibles.insert(s.id(),
                           lireNombre(s.donnees(), QStringLiteral("qte_disponible"), Nombre(0), kStock));

    // Has to be settled before the first row is built, since all rows need the same width. One
    // taxed article among 200 is enough to give the other 199 the three extra cells too.
    bool colonnesTva = false;
    for (const InstantaneDocument& a : articles) {
        const Carte infos = lireCarte(a.donnees(), QStringLiteral("infos_generales"), kArticle);
        colonnesTva =
            colonnesTva || lireBooleenOptionnel(infos, QStringLiteral("tva_active"), kArticle) == true;
    }

    // A missing amount is formatted as 0 in the currency, unlike the stock thresholds, which stay
    // empty.
    const auto montant = [&devise](const Carte& c, const QString& champ) {
        return Valeur(formaterMontant(lireNombre(c, champ, Nombre(0), kArticle), devise));
    };
    std::vector<LigneExport> lignes;
    lignes.reserve(articles.size());
    for (const InstantaneDocument& a : articles) {
        const Carte& d = a.donnees();
        const Carte infos = lireCarte(d, QStringLiteral("infos_generales"), kArticle);
        const Carte achat = lireCarte(d, QStringLiteral("config_achat"), kArticle);
        const Carte stock = lireCarte(d, QStringLiteral("config_stock"), kArticle);
        // An article without a type counts as physical, which also decides below that its quantity
        // is shown.
        const QString type = lireTexte(d, QStringLiteral("type"), QStringLiteral("physique"), kArticle);
        const std::optional<QString> categorieId =
            lireTexteOptionnel(infos, QStringLiteral("categorie_id"), kArticle);
        // Cells are placed by position only: this order, and that of the push_back calls after it,
        // must match the headers built at the end. An article without a category gets an empty
        // cell.
        LigneExport ligne{Valeur(lireTexte(infos, QStringLiteral("ref"), {}, kArticle)),
                          Valeur(lireTexte(infos, QStringLiteral("nom"), {}, kArticle)),
                          Valeur(lireTexte(infos, QStringLiteral("description"), {}, kArticle)),
                          Valeur(type),
                          Valeur(categorieId ? _nom(categories, *categorieId, {}) : QString()),
                          montant(achat, QStringLiteral("prp_enc")),
                          montant(achat, QStringLiteral("prf_enc")),
                          montant(infos, QStringLiteral("prix_vente_ht"))};
        // In an export with VAT columns, an untaxed article gets "Non", an empty rate and a TTC
        // price equal to its HT price, because _prixVenteTtcArticle returns the HT price for it.
        if (colonnesTva) {
            const bool tva = lireBooleenOptionnel(infos, QStringLiteral("tva_active"), kArticle) == true;
            ligne.push_back(Valeur(tva ? QStringLiteral("Oui") : QStringLiteral("Non")));
            ligne.push_back(
                tva ? Valeur(_texteTaux(lireNombre(infos, QStringLiteral("tva"), Nombre(0), kArticle)))
                    : Valeur(QString()));
            ligne.push_back(Valeur(formaterMontant(_prixVenteTtcArticle(infos, devise), devise)));
        }
        ligne.push_back(montant(achat, QStringLiteral("marge_enc")));
        // A physical article with no stock document shows 0. The other types show a dash, so that
        // they do not look out of stock.
        ligne.push_back(type == QLatin1String("physique") ? disponibles.value(a.id(), Nombre(0)).versValeur()
                                                          : Valeur(QStringLiteral("—")));
        ligne.push_back(nombreOuVide(lireNombreOptionnel(stock, QStringLiteral("seuil_min"), kArticle)));
        ligne.push_back(nombreOuVide(lireNombreOptionnel(stock, QStringLiteral("seuil_max"), kArticle)));
        ligne.push_back(
            Valeur(lireTexte(infos, QStringLiteral("statut"), QStringLiteral("actif"), kArticle)));
        lignes.push_back(std::move(ligne));
    }

    // The first seven titles are common to both layouts; the price titles are added next, then the
    // last five.
    QStringList entetes{QStringLiteral("Référence"),   QStringLiteral("Nom"),
                        QStringLiteral("Description"), QStringLiteral("Type"),
                        QStringLiteral("Catégorie"),   QStringLiteral("PRP"),
                        QStringLiteral("PRF")};
    // The prix_vente_ht cell is there in both layouts and only its title changes: "Prix de vente
    // HT" beside the VAT columns, plain "Prix de vente" without them.
    if (colonnesTva)
        entetes << QStringLiteral("Prix de vente HT") << QStringLiteral("Soumis à la TVA")
                << QStringLiteral("Taux de TVA") << QStringLiteral("Prix de vente TTC");
    else
        entetes << QStringLiteral("Prix de vente");
    entetes << QStringLiteral("Marge") << QStringLiteral("Qté disponible") << QStringLiteral("Seuil min")
            << QStringLiteral("Seuil max") << QStringLiteral("Statut");
    co_return AppResultatExport(std::move(entetes), std::move(lignes));
}

// Gives one row for each lot that still has a quantity, in the order the stocks and their lots are
// read; no sorting by expiry date is done here.
QCoro::Task<AppResultatExport> ExportRepository::exporterLotsPeremption(QString boutiqueId)
{
    const Noms articles = co_await _nomsArticles(boutiqueId);
    const Noms emplacements = co_await _libellesEmplacements(boutiqueId);
    const std::vector<InstantaneDocument> stocks =
        co_await _lireTout(_chemin(boutiqueId, QStringLiteral("stocks")));
    std::vector<LigneExport> lignes;
    for (const InstantaneDocument& s : stocks) {
        // The stock document's id serves as the article id, and it is also passed as the text to
        // show when no name is known for it.
        const QString article = _nom(articles, s.id(), s.id());
        for (const Carte& lot : lireListeCartes(s.donnees(), QStringLiteral("lots"), kStock)) {
            const Nombre qte = lireNombre(lot, QStringLiteral("qte"), Nombre(0), kStock);
            // Drops lots at zero, below zero or without a quantity, which reads as 0. A stock with
            // lots of 5, 0 and 3 gives two rows.
            if (!(qte > Nombre(0)))
                continue;
            const Valeur& expiration = lot.valeur(QStringLiteral("date_exp"));
            // Only a timestamp or a text is handed to _resoudreDate; a null or a value of another
            // kind leaves the date cell empty and the lot is still listed.
            const bool dateLisible = expiration.estHorodatage() || expiration.estTexte();
            const std::optional<QString> emplacementId =
                lireTexteOptionnel(lot, QStringLiteral("emplacement_id"), kStock);
            // A lot without a location has an empty cell, while a location id with no known label
            // is shown as it is.
            lignes.push_back(LigneExport{
                Valeur(article), Valeur(lireTexte(lot, QStringLiteral("num_lot"), {}, kStock)),
                Valeur(dateLisible ? _formaterJour(_resoudreDate(expiration)) : QString()), qte.versValeur(),
                Valeur(emplacementId ? _nom(emplacements, *emplacementId, *emplacementId) : QString()),
                Valeur(lireTexte(lot, QStringLiteral("num_serie"), {}, kStock)),
                Valeur(lireTexte(lot, QStringLiteral("numero_bl"), {}, kStock))});
        }
    }
    QStringList entetes{QStringLiteral("Article"),
                        QStringLiteral("N° Lot"),
                        QStringLiteral("Date péremption"),
                        QStringLiteral("Quantité restante"),
                        QStringLiteral("Emplacement"),
                        QStringLiteral("N° Série"),
                        QStringLiteral("N° Bon de livraison")};
    co_return AppResultatExport(std::move(entetes), std::move(lignes));
}

// The period is applied to the horodatage field by _lirePeriode. The names are loaded afterwards,
// once for the whole export, and each movement then gives exactly one row.
QCoro::Task<AppResultatExport>
ExportRepository::exporterMouvementsStock(QString boutiqueId, QDateTime debut, QDateTime fin)
{
    const std::vector<InstantaneDocument> documents = co_await _lirePeriode(
        boutiqueId, QStringLiteral("mouvements_stock"), QStringLiteral("horodatage"), debut, fin);
    const Noms articles = co_await _nomsArticles(boutiqueId);
    const Noms emplacements = co_await _libellesEmplacements(boutiqueId);
    const Noms employes = co_await _nomsEmployes(boutiqueId);
    // Missing and unknown ids both end as an empty cell here, whereas the article column passes
    // the id itself as its fallback. A movement with only a destination therefore has an empty
    // source cell.
    const auto libelle = [](const Noms& noms, const std::optional<QString>& id) {
        return Valeur(id ? _nom(noms, *id, {}) : QString());
    };
    std::vector<LigneExport> lignes;
    lignes.reserve(documents.size());
    for (const InstantaneDocument& d : documents) {
        // The model supplies the row's other cells; the date is read from the raw document, where
        // it may be absent.
        const AppMouvementStock m = AppMouvementStock::depuisFirestore(d.id(), d.donnees());
        lignes.push_back(
            LigneExport{Valeur(ExportAdminRepository::_formaterDate(lireHorodatageOptionnel(
                            d.donnees(), QStringLiteral("horodatage"), QStringLiteral("Mouvement")))),
                        Valeur(_nom(articles, m.articleId, m.articleId)), Valeur(m.type), m.qte.versValeur(),
                        libelle(emplacements, m.emplacementSrcId), libelle(emplacements, m.emplacementDestId),
                        libelle(employes, m.employeId)});
    }
    QStringList entetes{QStringLiteral("Date"),
                        QStringLiteral("Article"),
                        QStringLiteral("Type de mouvement"),
                        QStringLiteral("Quantité"),
                        QStringLiteral("Emplacement source"),
                        QStringLiteral("Emplacement destination"),
                        QStringLiteral("Auteur")};
    co_return AppResultatExport(std::move(entetes), std::move(lignes));
}

// Gives one row per line of each validated inventory of the period, so an inventory without lines
// does not appear. The date, type and author are repeated on each of its rows.
QCoro::Task<AppResultatExport>
ExportRepository::exporterInventaires(QString boutiqueId, QDateTime debut, QDateTime fin, AppDevise devise)
{
    const std::vector<InstantaneDocument> documents = co_await _lirePeriode(
        boutiqueId, QStringLiteral("inventaires"), QStringLiteral("date_validation"), debut, fin);
    const Noms employes = co_await _nomsEmployes(boutiqueId);
    std::vector<LigneExport> lignes;
    for (const InstantaneDocument& d : documents) {
        const AppInventaire inventaire = AppInventaire::depuisFirestore(d.id(), d.donnees());
        // The period query selects on the validation date alone, so the status is checked here.
        if (inventaire.statut != QLatin1String("valide"))
            continue;
        // Resolved in three steps: the employee's name, then the name in the user document, then
        // the fixed text "Propriétaire". Without an author id it stays empty.
        QString auteur;
        if (inventaire.auteurId) {
            auteur = _nom(employes, *inventaire.auteurId, {});
            // An employee recorded with an empty name also takes this path.
            if (auteur.isEmpty()) {
                // The owner is not an employee: his user document names him.
                const RefDocument refUtilisateur =
                    m_documents.document(QStringLiteral("utilisateurs/") + *inventaire.auteurId);
                // Awaited inside the loop and requested from the server; an exception from this
                // read is not caught here and ends the export.
                const InstantaneDocument utilisateur =
                    co_await m_documents.lire(refUtilisateur, SourceLecture::Serveur);
                auteur = utilisateur.existe()
                             ? lireTexte(utilisateur.donnees(), QStringLiteral("nom"),
                                         QStringLiteral("Propriétaire"), QStringLiteral("Utilisateur"))
                             : QStringLiteral("Propriétaire");
            }
        }
        const Valeur date(ExportAdminRepository::_formaterDate(
            lireHorodatageOptionnel(d.donnees(), QStringLiteral("date_validation"), kInventaire)));
        // A line not yet counted keeps empty cells for the count, the difference and its value, so
        // it differs from a line counted at 0 or with no difference.
        for (const AppLigneInventaire& l : inventaire.lignes) {
            lignes.push_back(LigneExport{
                date, Valeur(inventaire.type), Valeur(l.nomArticle), l.quantiteTheorique.versValeur(),
                nombreOuVide(l.quantiteComptee), nombreOuVide(l.ecart),
                l.ecartValoriseEnc ? Valeur(formaterMontant(*l.ecartValoriseEnc, devise)) : Valeur(QString()),
                Valeur(auteur)});
        }
    }
    QStringList entetes{QStringLiteral("Date validation"), QStringLiteral("Type inventaire"),
                        QStringLiteral("Article"),         QStringLiteral("Qté théorique"),
                        QStringLiteral("Qté comptée"),     QStringLiteral("Écart"),
                        QStringLiteral("Écart valorisé"),  QStringLiteral("Auteur")};
    co_return AppResultatExport(std::move(entetes), std::move(lignes));
}
