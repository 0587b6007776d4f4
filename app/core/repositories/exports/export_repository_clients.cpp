// The client, expense and profitability datasets of the export centre.
#include <cmath>

#include <QHash>

#include "app/core/repositories/exports/export_repository.h"
#include "app/core/utils/texte/devise_utils.h"
#include "app/core/utils/ventes/ca_ht_utils.h"
#include "app/data/models/clients/app_client.h"
#include "app/data/models/money/app_charge.h"
#include "app/data/repositories/exports/export_admin_repository.h"
#include "app/domain/entities/lecture_champs.h"
#include "platform/cloud/base_documents.h"
#include "platform/system/horloge.h"
#include "platform/values/nombre.h"
#include "platform/values/valeur.h"

namespace
{

// Builds the client, expense, production and service tables by loading collections, joining them
// in memory and formatting positional cells that must follow the order of the header list. Clients
// are exported without a period, while expenses leave both the period test and the amount to a
// shared calculation. Productions and services are kept only when finished with a closing date in
// the period, then set against a price or a sale to give a margin. The service export works in two
// passes, since it must know which sales to fetch before it can build rows.
const QString kProduction = QStringLiteral("Production");
const QString kPrestation = QStringLiteral("Prestation");
const QString kVente = QStringLiteral("Vente");

// The payment modes as the expenses export names them; another value as stored.
QString libelleModeExport(const QString& mode)
{
    if (mode == QLatin1String("liquide_caisse"))
        return QStringLiteral("Liquide (caisse)");
    if (mode == QLatin1String("virement_bancaire"))
        return QStringLiteral("Virement bancaire");
    if (mode == QLatin1String("administration"))
        return QStringLiteral("Administration");
    return mode;
}

// "75%": the nearest whole percent, halves away from zero; "0%" without revenue.
QString rentabilite(Nombre revenu, Nombre depenses)
{
    // Covers negative revenue as well as zero. Zero would divide by zero, and a negative divisor
    // would turn the sign of the ratio round.
    if (!(revenu > Nombre(0)))
        return QStringLiteral("0%");
    // The subtraction is done on Nombre, and only the ratio goes through a double. Revenue 200 and
    // expenses 50 give 150 / 200 * 100 = 75. Expenses above revenue give a negative percentage:
    // 100 and 250 give -150%.
    const double pourcent = (revenu - depenses).versReel() / revenu.versReel() * 100;
    return QString::number(std::llround(pourcent)) + QStringLiteral("%");
}

} // namespace

// Balances, points and visit counts are the values stored on the client document; nothing is
// recomputed from sales.
QCoro::Task<AppResultatExport> ExportRepository::exporterClients(QString boutiqueId, AppDevise devise)
{
    const std::vector<InstantaneDocument> documents =
        co_await _lireTout(_chemin(boutiqueId, QStringLiteral("clients")));
    const auto montant = [&devise](Nombre n) { return Valeur(formaterMontant(n, devise)); };
    std::vector<LigneExport> lignes;
    lignes.reserve(documents.size());
    for (const InstantaneDocument& d : documents) {
        const AppClient c = AppClient::depuisFirestore(d.id(), d.donnees());
        // The record flagged as the miscellaneous client gets no row, so whatever balance or
        // turnover it holds is absent from the table.
        if (c.estClientDivers)
            continue;
        // The optional contact fields become empty cells. The last visit is read from the raw
        // document rather than from the decoded client.
        lignes.push_back(LigneExport{
            Valeur(c.nom), Valeur(c.prenom.value_or(QString())), Valeur(c.telephone.value_or(QString())),
            Valeur(c.email.value_or(QString())), montant(c.soldeCreanceEnc), montant(c.soldeAvoir),
            c.pointsFidelite.versValeur(), Valeur(c.niveauFidelite), c.nbVisites.versValeur(),
            montant(c.caCumuleEnc),
            Valeur(ExportAdminRepository::_formaterDate(lireHorodatageOptionnel(
                d.donnees(), QStringLiteral("date_derniere_visite"), QStringLiteral("Client"))))});
    }
    QStringList entetes{QStringLiteral("Nom"),
                        QStringLiteral("Prénom"),
                        QStringLiteral("Téléphone"),
                        QStringLiteral("Email"),
                        QStringLiteral("Solde créance"),
                        QStringLiteral("Solde avoir"),
                        QStringLiteral("Points fidélité"),
                        QStringLiteral("Niveau fidélité"),
                        QStringLiteral("Nb visites"),
                        QStringLiteral("CA cumulé"),
                        QStringLiteral("Dernière visite")};
    co_return AppResultatExport(std::move(entetes), std::move(lignes));
}

// No date is tested in this function: chargeApplicablePourPeriode decides whether an expense
// belongs to the period and for what amount.
QCoro::Task<AppResultatExport>
ExportRepository::exporterCharges(QString boutiqueId, QDateTime debut, QDateTime fin, AppDevise devise)
{
    const std::vector<InstantaneDocument> documents =
        co_await _lireTout(_chemin(boutiqueId, QStringLiteral("charges")));
    const Noms categories = co_await _nomsCategories(boutiqueId, QStringLiteral("categories_charges"));
    // Cut to the microsecond to match the end bound, which is itself the last microsecond of the
    // end day.
    const Horodatage debutPeriode = Horodatage::depuisQDateTime(debut).tronqueMicrosecondes();
    const Horodatage finPeriode = _borneSuperieure(fin);
    // The clock is read once, after the awaits, so that each expense is decoded against the same
    // instant.
    const QDateTime maintenant = m_horloge.maintenantDateTime();
    std::vector<LigneExport> lignes;
    for (const InstantaneDocument& d : documents) {
        const AppCharge charge = AppCharge::depuisFirestore(d.id(), d.donnees(), maintenant);
        const AppResultatChargeApplicable periode =
            chargeApplicablePourPeriode(charge, debutPeriode, finPeriode);
        if (!periode.applicable)
            continue;
        // Both halves must be present before either optional is dereferenced below. With only a
        // type or only an id, the cell stays empty.
        const bool documentLie = charge.documentLieType && charge.documentLieId;
        // The amount is the one calculated for the period, not one taken directly from the
        // expense. An expense already built into a cost is still listed, and the last column marks
        // it as excluded so that it is not counted twice.
        lignes.push_back(LigneExport{
            Valeur(charge.libelle), Valeur(_nom(categories, charge.categorie, charge.categorie)),
            Valeur(formaterMontant(periode.montant, devise)), Valeur(charge.frequence),
            Valeur(libelleModeExport(charge.modePaiement)),
            Valeur(documentLie ? *charge.documentLieType + QStringLiteral(" — ") + *charge.documentLieId
                               : QString()),
            Valeur(charge.utilisePourCalculCout ? QStringLiteral("Exclue (intégrée au coût)")
                                                : QStringLiteral("Incluse"))});
    }
    QStringList entetes{QStringLiteral("Libellé"),           QStringLiteral("Catégorie"),
                        QStringLiteral("Montant (période)"), QStringLiteral("Fréquence"),
                        QStringLiteral("Mode de paiement"),  QStringLiteral("Document lié"),
                        QStringLiteral("Statut calcul coût")};
    co_return AppResultatExport(std::move(entetes), std::move(lignes));
}

// A production is placed by its closing date, so one launched before the period but closed within
// it is exported.
QCoro::Task<AppResultatExport>
ExportRepository::exporterProductions(QString boutiqueId, QDateTime debut, QDateTime fin, AppDevise devise)
{
    const std::vector<InstantaneDocument> productions =
        co_await _lireTout(_chemin(boutiqueId, QStringLiteral("productions")));
    const std::vector<InstantaneDocument> articles =
        co_await _lireTout(_chemin(boutiqueId, QStringLiteral("articles")));
    Noms noms;
    QHash<QString, Nombre> prixHt;
    // One pass over the articles fills both the names and the prices, which avoids reading the
    // collection a second time through _nomsArticles.
    for (const InstantaneDocument& a : articles) {
        const Carte infos =
            lireCarte(a.donnees(), QStringLiteral("infos_generales"), QStringLiteral("Article"));
        noms.insert(a.id(), lireTexte(infos, QStringLiteral("nom"), {}, QStringLiteral("Article")));
        prixHt.insert(
            a.id(), lireNombre(infos, QStringLiteral("prix_vente_ht"), Nombre(0), QStringLiteral("Article")));
    }
    const auto montant = [&devise](Nombre n) { return Valeur(formaterMontant(n, devise)); };
    std::vector<LigneExport> lignes;
    for (const InstantaneDocument& d : productions) {
        const Carte& p = d.donnees();
        const std::optional<Horodatage> cloture =
            lireHorodatageOptionnel(p, QStringLiteral("date_fin"), kProduction);
        // A missing status is read as still in progress, so such a production is left out even if
        // it has a closing date.
        if (lireTexte(p, QStringLiteral("statut"), QStringLiteral("en_cours"), kProduction) !=
                QLatin1String("terminee") ||
            !_dansPeriode(cloture, debut, fin))
            continue;
        const QString articleId = lireTexte(p, QStringLiteral("article_id"), {}, kProduction);
        // Kept optional so that an unrecorded quantity shows as an empty cell and not as a
        // production of zero.
        const std::optional<Nombre> quantite =
            lireNombreOptionnel(p, QStringLiteral("quantite_produite"), kProduction);
        const Nombre revient =
            lireNombre(p, QStringLiteral("prix_revient_calcule_enc"), Nombre(0), kProduction);
        // The margin is the article's present price before VAT minus the cost, with no
        // multiplication by the quantity: 2 000 - 1 250 = 750. If the article no longer exists,
        // its price counts as 0, the margin becomes -1 250 and the id stands in for the name.
        lignes.push_back(LigneExport{
            Valeur(lireTexte(p, QStringLiteral("reference"), {}, kProduction)),
            Valeur(_nom(noms, articleId, articleId)), quantite ? quantite->versValeur() : Valeur(QString()),
            montant(lireNombre(p, QStringLiteral("total_depenses_enc"), Nombre(0), kProduction)),
            montant(revient),
            Valeur(ExportAdminRepository::_formaterDate(
                lireHorodatageOptionnel(p, QStringLiteral("date_debut"), kProduction))),
            Valeur(ExportAdminRepository::_formaterDate(cloture)),
            montant(prixHt.value(articleId, Nombre(0)) - revient)});
    }
    QStringList entetes{QStringLiteral("Référence"),         QStringLiteral("Article produit"),
                        QStringLiteral("Quantité produite"), QStringLiteral("Total dépenses"),
                        QStringLiteral("Prix de revient"),   QStringLiteral("Date de lancement"),
                        QStringLiteral("Date de clôture"),   QStringLiteral("Marge potentielle")};
    co_return AppResultatExport(std::move(entetes), std::move(lignes));
}

// A finished service still needs its sale and a valid line in it to give a row; otherwise it is
// skipped without an error.
QCoro::Task<AppResultatExport>
ExportRepository::exporterPrestations(QString boutiqueId, QDateTime debut, QDateTime fin, AppDevise devise)
{
    const std::vector<InstantaneDocument> documents =
        co_await _lireTout(_chemin(boutiqueId, QStringLiteral("prestations")));
    // These pointers refer to elements of documents, which is const and lives in the coroutine
    // frame, so they remain valid across the awaits below. Changing that vector after this point
    // would break them.
    std::vector<const InstantaneDocument*> retenues;
    QStringList ventesLues;
    for (const InstantaneDocument& d : documents) {
        const Carte& p = d.donnees();
        if (lireTexte(p, QStringLiteral("statut"), QStringLiteral("en_cours"), kPrestation) !=
                QLatin1String("terminee") ||
            !_dansPeriode(_resoudreDate(p.valeur(QStringLiteral("date_fin"))), debut, fin))
            continue;
        retenues.push_back(&d);
        const QString venteId = lireTexte(p, QStringLiteral("vente_id"), {}, kPrestation);
        // Several services can belong to the same sale, so each sale id is kept once and its
        // document is fetched once.
        if (!ventesLues.contains(venteId))
            ventesLues.append(venteId);
    }
    QHash<QString, Carte> ventes;
    for (const QString& venteId : std::as_const(ventesLues)) {
        // Without an id the path would end at the collection and name no document. The service is
        // then dropped in the second pass, as its sale is not found.
        if (venteId.isEmpty())
            continue;
        const RefDocument ref =
            m_documents.document(_chemin(boutiqueId, QStringLiteral("ventes/")) + venteId);
        // Read from the server, not from the local copy, and one sale at a time, so the duration
        // grows with the number of distinct sales.
        const InstantaneDocument vente = co_await m_documents.lire(ref, SourceLecture::Serveur);
        // A deleted sale is not stored, and its absence from the map is what makes the second pass
        // skip its services.
        if (vente.existe())
            ventes.insert(venteId, vente.donnees());
    }
    const Noms clients = co_await _nomsClients(boutiqueId);

    const auto montant = [&devise](Nombre n) { return Valeur(formaterMontant(n, devise)); };
    std::vector<LigneExport> lignes;
    for (const InstantaneDocument* d : retenues) {
        const Carte& p = d->donnees();
        const QString venteId = lireTexte(p, QStringLiteral("vente_id"), {}, kPrestation);
        const auto vente = ventes.constFind(venteId);
        if (vente == ventes.cend())
            continue;
        const QList<Carte> lignesVente = lireListeCartes(*vente, QStringLiteral("lignes"), kVente);
        // The field is a zero-based position in the sale's lines, not a document id. When it is
        // missing, the first line is used.
        const Nombre position = lireNombre(p, QStringLiteral("ligne_vente_id"), Nombre(0), kPrestation);
        // The integer test comes first, so versEntier is called only on whole numbers. With three
        // lines, 0 to 2 are accepted, while -1, 3 and 1.5 skip the service instead of reading
        // outside the list.
        if (!position.estEntier() || position.versEntier() < 0 || position.versEntier() >= lignesVente.size())
            continue;
        const Carte& ligne = lignesVente.at(position.versEntier());
        const Nombre depenses = lireNombre(p, QStringLiteral("total_depenses_enc"), Nombre(0), kPrestation);
        // Revenue is the amount before VAT of this one line, not of the whole sale. The sale is
        // passed along because the calculation takes both.
        const Nombre revenu = htDeLigneDeVente(ligne, *vente);
        const std::optional<QString> clientId =
            lireTexteOptionnel(*vente, QStringLiteral("client_id"), kVente);
        // The sale id replaces a missing invoice number. A sale without a client id shows "Client
        // Divers", whereas an id with no matching client is given the label "Client". With revenue
        // 200 and expenses 50, the two profitability cells hold 150 and "75%".
        lignes.push_back(LigneExport{
            Valeur(lireTexte(*vente, QStringLiteral("num_facture"), venteId, kVente)),
            Valeur(lireTexte(ligne, QStringLiteral("nom_article"), {}, kVente)),
            Valeur(clientId ? _nom(clients, *clientId, QStringLiteral("Client"))
                            : QStringLiteral("Client Divers")),
            montant(depenses), montant(revenu), montant(revenu - depenses),
            Valeur(rentabilite(revenu, depenses)),
            Valeur(
                ExportAdminRepository::_formaterDate(_resoudreDate(p.valeur(QStringLiteral("date_debut"))))),
            Valeur(
                ExportAdminRepository::_formaterDate(_resoudreDate(p.valeur(QStringLiteral("date_fin")))))});
    }
    QStringList entetes{QStringLiteral("N° Facture"),      QStringLiteral("Service"),
                        QStringLiteral("Client"),          QStringLiteral("Total dépenses"),
                        QStringLiteral("Revenu"),          QStringLiteral("Rentabilité (montant)"),
                        QStringLiteral("Rentabilité (%)"), QStringLiteral("Date de lancement"),
                        QStringLiteral("Date de clôture")};
    co_return AppResultatExport(std::move(entetes), std::move(lignes));
}
