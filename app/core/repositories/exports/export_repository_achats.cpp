// The purchasing and supplier datasets of the export centre. Their stored dates come in several forms,
// so the whole collections are read and the period is tested here.
#include <QHash>

#include "app/core/repositories/exports/export_repository.h"
#include "app/core/utils/texte/devise_utils.h"
#include "app/data/models/achats/app_bon_commande.h"
#include "app/data/models/achats/app_ligne_bon_commande.h"
#include "app/data/models/achats/app_ligne_reception.h"
#include "app/data/repositories/exports/export_admin_repository.h"
#include "app/domain/entities/lecture_champs.h"
#include "platform/cloud/base_documents.h"
#include "platform/values/nombre.h"
#include "platform/values/valeur.h"

namespace
{

// Builds the purchasing tables row by row: each export loads its collections, joins them in memory
// by document id, and returns headers and rows together at the end, so a failure part way yields
// no partial table. Receptions and purchase orders give one row per line of the document, with the
// document's own values repeated on each row. The supplier debt table gives one row per supplier
// and uses receptions only to find the latest date. The cells of a row are positional, so their
// order must follow the header list built after the loop.
const QString kReception = QStringLiteral("Réception");
const QString kBonCommande = QStringLiteral("Bon de commande");
const QString kFournisseur = QStringLiteral("Fournisseur");

} // namespace

// A reception inside the period adds as many rows as it has lines, so one without lines leaves no
// trace. The end day counts whole: with an end of 31 March 10:00, a reception at 18:00 that day is
// still included.
QCoro::Task<AppResultatExport>
ExportRepository::exporterReceptions(QString boutiqueId, QDateTime debut, QDateTime fin, AppDevise devise)
{
    const std::vector<InstantaneDocument> documents =
        co_await _lireTout(_chemin(boutiqueId, QStringLiteral("receptions")));
    const Noms fournisseurs = co_await _nomsFournisseurs(boutiqueId);
    const Noms articles = co_await _nomsArticles(boutiqueId);
    // The capture by reference holds across the loop because devise is a by-value parameter, which
    // lives in the coroutine frame.
    const auto montant = [&devise](Nombre n) { return Valeur(formaterMontant(n, devise)); };
    std::vector<LigneExport> lignes;
    for (const InstantaneDocument& d : documents) {
        const Carte& r = d.donnees();
        const std::optional<Horodatage> date = _resoudreDate(r.valeur(QStringLiteral("date_reception")));
        if (!_dansPeriode(date, debut, fin))
            continue;
        const Valeur texteDate(ExportAdminRepository::_formaterDate(date));
        const std::optional<QString> fournisseurId =
            lireTexteOptionnel(r, QStringLiteral("fournisseur_id"), kReception);
        // A reception without a supplier id gets an empty cell, and an id missing from the look-up
        // is given an empty label too. Articles below pass their own id as that label instead, so
        // the row stays traceable.
        const Valeur fournisseur(fournisseurId ? _nom(fournisseurs, *fournisseurId, {}) : QString());
        const Valeur mode(lireTexte(r, QStringLiteral("mode_paiement"), {}, kReception));
        for (const Carte& donneesLigne : lireListeCartes(r, QStringLiteral("lignes"), kReception)) {
            const AppLigneReception l = AppLigneReception::depuisFirestore(donneesLigne);
            // A stored total wins over linked expenses: with a total of 500 and a non-empty link
            // list, the cell shows 500. A total that is present but zero is still shown as an
            // amount. The dash is left only when there is neither.
            Valeur charges(QStringLiteral("—"));
            if (l.chargesDirectesTotalesEnc)
                charges = montant(*l.chargesDirectesTotalesEnc);
            else if (!l.chargesLiees.isEmpty())
                charges = Valeur(QStringLiteral("Oui (voir charges liées)"));
            // The last cell is computed from the line, not read from the document: 3 received at 1
            // 500 gives 4 500. The direct expenses stay in their own column and are not added to
            // it.
            lignes.push_back(LigneExport{texteDate, Valeur(d.id()), fournisseur,
                                         Valeur(_nom(articles, l.articleId, l.articleId)),
                                         l.quantiteRecue.versValeur(), montant(l.prixAchatReelEnc), charges,
                                         mode, montant(l.quantiteRecue * l.prixAchatReelEnc)});
        }
    }
    QStringList entetes{QStringLiteral("Date"),
                        QStringLiteral("N° Réception"),
                        QStringLiteral("Fournisseur"),
                        QStringLiteral("Article"),
                        QStringLiteral("Qté reçue"),
                        QStringLiteral("Prix achat unitaire"),
                        QStringLiteral("Charges directes liées"),
                        QStringLiteral("Mode de paiement"),
                        QStringLiteral("Montant")};
    co_return AppResultatExport(std::move(entetes), std::move(lignes));
}

// The period is tested on the creation date, whatever the status, so drafts are exported as well.
// As with receptions, an order without lines gives no row.
QCoro::Task<AppResultatExport> ExportRepository::exporterBonsCommandeFournisseur(QString boutiqueId,
                                                                                 QDateTime debut,
                                                                                 QDateTime fin,
                                                                                 AppDevise devise)
{
    const std::vector<InstantaneDocument> documents =
        co_await _lireTout(_chemin(boutiqueId, QStringLiteral("bons_commande")));
    const Noms fournisseurs = co_await _nomsFournisseurs(boutiqueId);
    std::vector<LigneExport> lignes;
    for (const InstantaneDocument& d : documents) {
        const Carte& b = d.donnees();
        const std::optional<Horodatage> date = _resoudreDate(b.valeur(QStringLiteral("date_creation")));
        if (!_dansPeriode(date, debut, fin))
            continue;
        // Only the two number fields are filled in, because this object serves just to let
        // numeroAffiche choose the number to show. Its other fields keep their defaults and must
        // not be read here.
        AppBonCommande numeros;
        numeros.numeroBc = lireTexte(b, QStringLiteral("numero_bc"), {}, kBonCommande);
        numeros.numeroBcProvisoire =
            lireTexteOptionnel(b, QStringLiteral("numero_bc_provisoire"), kBonCommande);
        const std::optional<QString> fournisseurId =
            lireTexteOptionnel(b, QStringLiteral("fournisseur_id"), kBonCommande);
        const Valeur numero(numeros.numeroAffiche());
        const Valeur fournisseur(fournisseurId ? _nom(fournisseurs, *fournisseurId, {}) : QString());
        const Valeur texteDate(ExportAdminRepository::_formaterDate(date));
        const Valeur statut(lireTexte(b, QStringLiteral("statut"), AppBonCommande::brouillon, kBonCommande));
        // This is the total of the whole order, repeated on each of its rows. An order of 10 000
        // with three lines shows 10 000 three times, so adding up the column would count it three
        // times.
        const Valeur total(
            formaterMontant(lireNombre(b, QStringLiteral("total_enc"), Nombre(0), kBonCommande), devise));
        for (const Carte& donneesLigne : lireListeCartes(b, QStringLiteral("lignes"), kBonCommande)) {
            const AppLigneBonCommande l = AppLigneBonCommande::depuisFirestore(donneesLigne);
            lignes.push_back(LigneExport{numero, fournisseur, texteDate, statut, Valeur(l.nomArticle),
                                         l.quantite.versValeur(),
                                         Valeur(formaterMontant(l.prixAchatUnitaireEnc, devise)), total});
        }
    }
    QStringList entetes{QStringLiteral("N° BC"),         QStringLiteral("Fournisseur"),
                        QStringLiteral("Date création"), QStringLiteral("Statut"),
                        QStringLiteral("Article"),       QStringLiteral("Quantité"),
                        QStringLiteral("Prix unitaire"), QStringLiteral("Montant total BC")};
    co_return AppResultatExport(std::move(entetes), std::move(lignes));
}

// There is no period here: the debt is the balance stored on the supplier, and the receptions are
// scanned in full.
QCoro::Task<AppResultatExport> ExportRepository::exporterFournisseursDettes(QString boutiqueId,
                                                                            AppDevise devise)
{
    const std::vector<InstantaneDocument> fournisseurs =
        co_await _lireTout(_chemin(boutiqueId, QStringLiteral("fournisseurs")));
    const std::vector<InstantaneDocument> receptions =
        co_await _lireTout(_chemin(boutiqueId, QStringLiteral("receptions")));
    // Supplier id -> the latest usable reception date, none when its receptions have no usable date.
    QHash<QString, std::optional<Horodatage>> dernieres;
    for (const InstantaneDocument& r : receptions) {
        const std::optional<QString> id =
            lireTexteOptionnel(r.donnees(), QStringLiteral("fournisseur_id"), kReception);
        if (!id)
            continue;
        const std::optional<Horodatage> date =
            _resoudreDate(r.donnees().valeur(QStringLiteral("date_reception")));
        // The operator[] call creates an entry even when the date is unusable. That matters below,
        // where the presence of the key alone means that the supplier has receptions.
        std::optional<Horodatage>& derniere = dernieres[*id];
        // Keeps the maximum, so the order of the documents does not matter: 3 March, then no date,
        // then 1 March leaves 3 March.
        if (date && (!derniere || *derniere < *date))
            derniere = date;
    }
    std::vector<LigneExport> lignes;
    for (const InstantaneDocument& f : fournisseurs) {
        const Carte& d = f.donnees();
        const Nombre dette = lireNombre(d, QStringLiteral("solde_dette_enc"), Nombre(0), kFournisseur);
        const auto derniere = dernieres.constFind(f.id());
        const bool avecReceptions = derniere != dernieres.cend();
        // Both conditions are needed to drop a supplier. One with no debt but a past reception
        // stays, and so does one with a non-zero balance, even negative, and no reception.
        if (dette == Nombre(0) && !avecReceptions)
            continue;
        // No receptions and receptions without a usable date both end as an empty optional here,
        // and both show a dash in the last column.
        const std::optional<Horodatage> date = avecReceptions ? *derniere : std::nullopt;
        lignes.push_back(
            LigneExport{Valeur(lireTexte(d, QStringLiteral("raison_sociale"), {}, kFournisseur)),
                        Valeur(lireTexte(d, QStringLiteral("contact"), {}, kFournisseur)),
                        Valeur(formaterMontant(dette, devise)),
                        Valeur(date ? ExportAdminRepository::_formaterDate(date) : QStringLiteral("—"))});
    }
    QStringList entetes{QStringLiteral("Fournisseur"), QStringLiteral("Contact"),
                        QStringLiteral("Dette en cours"), QStringLiteral("Dernière réception")};
    co_return AppResultatExport(std::move(entetes), std::move(lignes));
}
