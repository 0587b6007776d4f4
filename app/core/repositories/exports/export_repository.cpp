/*
 * Builds the sales, treasury and appointment exports as a list of headings and rows of cells, and
 * holds the path, read and date-bound helpers that the periodic financial report also calls. An
 * export reads its documents from the server, loads the names it needs into hashes keyed by
 * document id, then turns each document into a row. Optional columns are settled by a pass over
 * the documents before the first row is built, and rows and headings then test the same flag, so
 * their widths agree. The reads of these three exports are awaited one after another, and a failed
 * one ends the export with its exception.
 */
#include "app/core/repositories/exports/export_repository.h"

#include <exception>

#include "app/core/utils/money/motifs_tresorerie.h"
#include "app/core/utils/texte/devise_utils.h"
#include "app/data/models/agenda/app_rdv.h"
#include "app/data/models/money/app_mouvement_tresorerie.h"
#include "app/data/repositories/exports/export_admin_repository.h"
#include "app/domain/entities/lecture_champs.h"
#include "platform/cloud/base_documents.h"
#include "platform/system/horloge.h"
#include "platform/values/nombre.h"
#include "platform/values/texte_nombre.h"
#include "platform/values/valeur.h"

namespace
{

const QString kVente = QStringLiteral("Vente");
// Shown in the appointments export where there is no employee or no revenue to give; the sales
// exports leave such a cell empty.
const QString kTiret = QStringLiteral("—");

// The lower bound of both _lirePeriode and _dansPeriode goes through here, so the query and the
// in-memory test agree on the first instant kept.
Horodatage auMicroseconde(const QDateTime& instant)
{
    return Horodatage::depuisQDateTime(instant).tronqueMicrosecondes();
}

// An absent date stays absent instead of becoming some default instant, which leaves the choice of
// the cell's text to the formatter.
std::optional<Horodatage> horodatageDe(const std::optional<QDateTime>& date)
{
    if (!date)
        return std::nullopt;
    return Horodatage::depuisQDateTime(*date);
}

// Cancelled sales are kept along with validated ones, and the status column tells them apart. Any
// other status, or none, leaves the sale out of both sales exports. The comparison is exact,
// including case.
bool estRetenue(const Carte& vente)
{
    const QString statut = lireTexte(vente, QStringLiteral("statut"), {}, kVente);
    return statut == QLatin1String("validee") || statut == QLatin1String("annulee");
}

// A sale without the field counts as a sale without VAT.
bool avecTva(const Carte& vente)
{
    return lireBooleenOptionnel(vente, QStringLiteral("avec_tva"), kVente).value_or(false);
}

// base_ht when it is a number, else total_ttc.
Nombre baseHtOuTtc(const Carte& vente)
{
    // The raw value is examined because a default could not tell a missing base from a base of 0:
    // a base_ht of 0 is returned as 0 and is not replaced by total_ttc.
    const Valeur base = vente.valeur(QStringLiteral("base_ht"));
    if (base.estNombre())
        return Nombre::depuisValeur(base);
    return lireNombre(vente, QStringLiteral("total_ttc"), Nombre(0), kVente);
}

QString modesPaiement(const Carte& vente)
{
    // Each mode appears once, in the order of its first payment: payments by A, B, then A again
    // give "A, B". The list is searched for each payment, which suits the few payments of a sale.
    QStringList modes;
    for (const Carte& paiement : lireListeCartes(vente, QStringLiteral("paiements"), kVente)) {
        const QString mode = lireTexte(paiement, QStringLiteral("mode"), {}, kVente);
        if (!modes.contains(mode))
            modes.append(mode);
    }
    return modes.join(QStringLiteral(", "));
}

} // namespace

// Chooses by the type of the stored value: a timestamp is taken as it is, an integer as
// milliseconds, a text as an ISO date. Everything else, including a text that does not parse,
// gives no date rather than an error.
std::optional<Horodatage> ExportRepository::_resoudreDate(const Valeur& valeur)
{
    if (valeur.estHorodatage())
        return valeur.versHorodatage();
    if (valeur.estEntier())
        return Horodatage::depuisMillisecondes(valeur.versEntier());
    if (valeur.estTexte()) {
        // This format reads texts with or without milliseconds. A text without a UTC offset is
        // taken as local time.
        const QDateTime date = QDateTime::fromString(valeur.versTexte(), Qt::ISODateWithMs);
        if (date.isValid())
            return Horodatage::depuisQDateTime(date);
    }
    return std::nullopt;
}

// The day is that of the local time zone, so an instant close to midnight can print as a different
// day on a machine set to another zone. No instant gives an empty text.
QString ExportRepository::_formaterJour(const std::optional<Horodatage>& instant)
{
    if (!instant)
        return {};
    return instant->tronqueMicrosecondes().versQDateTimeLocale().toString(QStringLiteral("dd/MM/yyyy"));
}

// 20 gives "20 %" and 5.5 gives "5,5 %": whole rates are written without decimals, the others with
// a decimal comma.
QString ExportRepository::_texteTaux(Nombre taux)
{
    QString chiffres;
    if (taux.estEntier())
        chiffres = QString::number(taux.versEntier());
    else {
        chiffres = texteNombre(taux.versReel());
        // Must come before the comma replaces the dot, since it looks for ".0". It makes a rate
        // held as the real 20.0 print like the integer 20.
        if (chiffres.endsWith(QLatin1String(".0")))
            chiffres.chop(2);
        chiffres.replace(u'.', u',');
    }
    return chiffres + QStringLiteral(" %");
}

// Hands over to the admin exports' rule, so that a period ends at the same instant in both; a
// change there moves the end of the exports here too.
Horodatage ExportRepository::_borneSuperieure(const QDateTime& fin)
{
    return ExportAdminRepository::_borneSuperieure(fin);
}

// Both values go in with a single arg call, so a "%2" inside the shop id would not be taken for a
// placeholder. The collection may end with a slash, as exporterRdv does to append a document id.
QString ExportRepository::_chemin(const QString& boutiqueId, const QString& collection)
{
    return QStringLiteral("boutiques/%1/%2").arg(boutiqueId, collection);
}

// The in-memory counterpart of _lirePeriode, with the same two bounds, both included. A missing
// instant is outside every period. The instant is cut to the microsecond first, so that finer
// digits cannot push it past the end.
bool ExportRepository::_dansPeriode(const std::optional<Horodatage>& instant,
                                    const QDateTime& debut,
                                    const QDateTime& fin)
{
    if (!instant)
        return false;
    const Horodatage t = instant->tronqueMicrosecondes();
    return t >= auMicroseconde(debut) && t <= _borneSuperieure(fin);
}

// The fallback serves only for an id with no document. A document whose name is empty is found,
// and gives the empty text.
QString ExportRepository::_nom(const Noms& noms, const QString& id, const QString& sansDocument)
{
    const auto trouve = noms.constFind(id);
    return trouve == noms.cend() ? sansDocument : *trouve;
}

// Lets the server select the documents whose field champ lies between the two bounds, both
// included. The parameters are taken by value because the coroutine is suspended during the read,
// when references to a caller's temporaries would dangle.
QCoro::Task<std::vector<InstantaneDocument>> ExportRepository::_lirePeriode(
    QString boutiqueId, QString collection, QString champ, QDateTime debut, QDateTime fin)
{
    const RequeteCloud requete =
        RequeteCloud(m_documents.collection(_chemin(boutiqueId, collection)))
            .filtrer(champ, OperateurFiltre::SuperieurOuEgal, Valeur(auMicroseconde(debut)))
            .filtrer(champ, OperateurFiltre::InferieurOuEgal, Valeur(_borneSuperieure(fin)));
    InstantaneRequete lu = co_await m_documents.lire(requete, SourceLecture::Serveur);
    // A member of a local variable is not moved implicitly on co_return; without std::move the
    // whole list of documents would be copied.
    co_return std::move(lu.documents);
}

// Reads the collection with no filter, so the cost grows with the shop's history. The path is
// taken by value because callers pass a temporary, and the financial report awaits the task well
// after that temporary is gone.
QCoro::Task<std::vector<InstantaneDocument>> ExportRepository::_lireTout(QString chemin)
{
    const RequeteCloud requete(m_documents.collection(chemin));
    InstantaneRequete lu = co_await m_documents.lire(requete, SourceLecture::Serveur);
    co_return std::move(lu.documents);
}

// A client without a name gets "Client", the same text the exports show for an id with no
// document, so the two cases look alike in a row.
QCoro::Task<ExportRepository::Noms> ExportRepository::_nomsClients(QString boutiqueId)
{
    const std::vector<InstantaneDocument> documents =
        co_await _lireTout(_chemin(boutiqueId, QStringLiteral("clients")));
    Noms noms;
    for (const InstantaneDocument& d : documents)
        noms.insert(d.id(), lireTexte(d.donnees(), QStringLiteral("nom"), QStringLiteral("Client"),
                                      QStringLiteral("Client")));
    co_return noms;
}

// Same rule as for the clients: a nameless employee and an unknown one both show as "Employé".
QCoro::Task<ExportRepository::Noms> ExportRepository::_nomsEmployes(QString boutiqueId)
{
    const std::vector<InstantaneDocument> documents =
        co_await _lireTout(_chemin(boutiqueId, QStringLiteral("employes")));
    Noms noms;
    for (const InstantaneDocument& d : documents)
        noms.insert(d.id(), lireTexte(d.donnees(), QStringLiteral("nom"), QStringLiteral("Employé"),
                                      QStringLiteral("Employé")));
    co_return noms;
}

// The name is in raison_sociale, not nom, and a supplier without one gets an empty text instead of
// a generic word.
QCoro::Task<ExportRepository::Noms> ExportRepository::_nomsFournisseurs(QString boutiqueId)
{
    const std::vector<InstantaneDocument> documents =
        co_await _lireTout(_chemin(boutiqueId, QStringLiteral("fournisseurs")));
    Noms noms;
    for (const InstantaneDocument& d : documents)
        noms.insert(d.id(), lireTexte(d.donnees(), QStringLiteral("raison_sociale"), {},
                                      QStringLiteral("Fournisseur")));
    co_return noms;
}

// All the articles are read, whatever their type or status. The name lies one level down, in the
// infos_generales map.
QCoro::Task<ExportRepository::Noms> ExportRepository::_nomsArticles(QString boutiqueId)
{
    const std::vector<InstantaneDocument> documents =
        co_await _lireTout(_chemin(boutiqueId, QStringLiteral("articles")));
    const QString quoi = QStringLiteral("Article");
    Noms noms;
    for (const InstantaneDocument& d : documents) {
        const Carte infos = lireCarte(d.donnees(), QStringLiteral("infos_generales"), quoi);
        noms.insert(d.id(), lireTexte(infos, QStringLiteral("nom"), {}, quoi));
    }
    co_return noms;
}

// The label is made of site, warehouse and location number. A missing part stays as an empty text
// between its separators, so the position of each part still tells which one it is.
QCoro::Task<ExportRepository::Noms> ExportRepository::_libellesEmplacements(QString boutiqueId)
{
    const std::vector<InstantaneDocument> documents =
        co_await _lireTout(_chemin(boutiqueId, QStringLiteral("emplacements")));
    const QString quoi = QStringLiteral("Emplacement");
    Noms noms;
    for (const InstantaneDocument& d : documents) {
        const Carte& e = d.donnees();
        noms.insert(d.id(), QStringList{lireTexte(e, QStringLiteral("site"), {}, quoi),
                                        lireTexte(e, QStringLiteral("warehouse"), {}, quoi),
                                        lireTexte(e, QStringLiteral("location_num"), {}, quoi)}
                                .join(QStringLiteral(" / ")));
    }
    co_return noms;
}

// The collection is chosen by the caller, so the same lookup serves any collection whose documents
// carry their label in nom.
QCoro::Task<ExportRepository::Noms> ExportRepository::_nomsCategories(QString boutiqueId, QString collection)
{
    const std::vector<InstantaneDocument> documents = co_await _lireTout(_chemin(boutiqueId, collection));
    Noms noms;
    for (const InstantaneDocument& d : documents)
        noms.insert(d.id(), lireTexte(d.donnees(), QStringLiteral("nom"), {}, QStringLiteral("Catégorie")));
    co_return noms;
}

// Not a coroutine itself: it moves its arguments into the shared one and returns that task. The
// false asks for one row per sale.
QCoro::Task<AppResultatExport>
ExportRepository::exporterVentes(QString boutiqueId, QDateTime debut, QDateTime fin, AppDevise devise)
{
    return _exporterVentes(std::move(boutiqueId), std::move(debut), std::move(fin), std::move(devise), false);
}

// The same sales as exporterVentes, with one row per line sold.
QCoro::Task<AppResultatExport>
ExportRepository::exporterVentesDetail(QString boutiqueId, QDateTime debut, QDateTime fin, AppDevise devise)
{
    return _exporterVentes(std::move(boutiqueId), std::move(debut), std::move(fin), std::move(devise), true);
}

// Both sales exports run through here so that they keep the same sales and show the same number,
// client, status and employee. Only the cells of a row and its headings depend on parLigne.
QCoro::Task<AppResultatExport> ExportRepository::_exporterVentes(
    QString boutiqueId, QDateTime debut, QDateTime fin, AppDevise devise, bool parLigne)
{
    const std::vector<InstantaneDocument> documents =
        co_await _lirePeriode(boutiqueId, QStringLiteral("ventes"), QStringLiteral("date"), debut, fin);
    const Noms clients = co_await _nomsClients(boutiqueId);
    const Noms employes = co_await _nomsEmployes(boutiqueId);

    // Points into documents, which is const and lives until the coroutine ends; the pointers would
    // dangle if that vector were moved or changed before the rows are built.
    std::vector<const Carte*> ventes;
    bool colonnesTva = false;
    for (const InstantaneDocument& d : documents) {
        if (!estRetenue(d.donnees()))
            continue;
        ventes.push_back(&d.donnees());
        // Looked at only for the retained sales, so a sale left out for its status cannot bring in
        // the VAT columns. One sale with VAT is enough to give them to all rows.
        colonnesTva = colonnesTva || avecTva(d.donnees());
    }

    const auto montant = [&devise](const Carte& c, const QString& champ, const QString& quoi) {
        return Valeur(formaterMontant(lireNombre(c, champ, Nombre(0), quoi), devise));
    };
    std::vector<LigneExport> lignes;
    for (const Carte* vente : ventes) {
        const Carte& v = *vente;
        const Valeur numero(lireTexte(v, QStringLiteral("num_facture"), {}, kVente));
        const Valeur date(
            ExportAdminRepository::_formaterDate(lireHorodatageOptionnel(v, QStringLiteral("date"), kVente)));
        const std::optional<QString> clientId = lireTexteOptionnel(v, QStringLiteral("client_id"), kVente);
        // Three cases: no client id gives "Client Divers", an id with no document gives "Client",
        // and otherwise the client's name is shown.
        const Valeur client(clientId ? _nom(clients, *clientId, QStringLiteral("Client"))
                                     : QStringLiteral("Client Divers"));
        const Valeur statut(lireTexte(v, QStringLiteral("statut"), {}, kVente));
        const std::optional<QString> employeId = lireTexteOptionnel(v, QStringLiteral("employe_id"), kVente);
        // Unlike the client, a sale without an employee leaves the cell empty; "Employé" is kept
        // for an id with no document.
        const Valeur employe(employeId ? _nom(employes, *employeId, QStringLiteral("Employé")) : QString());
        const Valeur remise = montant(v, QStringLiteral("remise_globale"), kVente);
        const Valeur notes(lireTexte(v, QStringLiteral("notes"), {}, kVente));
        if (!parLigne) {
            LigneExport ligne{numero, date, client};
            if (colonnesTva) {
                // In a file with VAT columns, a sale without a numeric base_ht shows its total
                // here, so its base and its total are equal.
                ligne.push_back(Valeur(formaterMontant(baseHtOuTtc(v), devise)));
                ligne.push_back(montant(v, QStringLiteral("montant_tva"), kVente));
            }
            ligne.insert(ligne.end(), {montant(v, QStringLiteral("total_ttc"), kVente), remise,
                                       Valeur(modesPaiement(v)), statut, employe, notes});
            lignes.push_back(std::move(ligne));
            continue;
        }
        // Read again for this sale: colonnesTva says that the file has the columns, tva whether
        // this sale fills them or leaves them empty.
        const bool tva = avecTva(v);
        // Only the exact text "ttc" marks prices that include tax; a missing or different mode is
        // shown as HT.
        const bool prixTtc = lireTexte(v, QStringLiteral("mode_prix"), {}, kVente) == QLatin1String("ttc");
        const QList<Carte> lignesVente = lireListeCartes(v, QStringLiteral("lignes"), kVente);
        // A sale whose list of lines is empty gives no row at all in the detailed export, although
        // it has one in the export by sale.
        for (qsizetype i = 0; i < lignesVente.size(); ++i) {
            const Carte& l = lignesVente.at(i);
            const Nombre qte = lireNombre(l, QStringLiteral("qte"), Nombre(0), kVente);
            const Nombre prix = lireNombre(l, QStringLiteral("prix_unitaire"), Nombre(0), kVente);
            const Nombre remiseLigne = lireNombre(l, QStringLiteral("remise_ligne"), Nombre(0), kVente);
            // The quantity stays a number while the amounts become text. The subtotal is price
            // times quantity minus the line's discount: 3 at 1000 with 200 off give 2800. The
            // discount on the whole sale is not spread over the lines.
            LigneExport ligne{numero,
                              date,
                              client,
                              Valeur(lireTexte(l, QStringLiteral("nom_article"), {}, kVente)),
                              qte.versValeur(),
                              Valeur(formaterMontant(prix, devise)),
                              Valeur(formaterMontant(remiseLigne, devise)),
                              Valeur(formaterMontant(prix * qte - remiseLigne, devise))};
            if (colonnesTva) {
                ligne.push_back(
                    tva ? Valeur(_texteTaux(lireNombre(l, QStringLiteral("taux_tva"), Nombre(0), kVente)))
                        : Valeur(QString()));
                ligne.push_back(
                    Valeur(tva ? (prixTtc ? QStringLiteral("TTC") : QStringLiteral("HT")) : QString()));
            }
            // The sale's discount and notes go on its first line only, so that adding up the
            // column counts them once: a discount of 500 on a sale of three lines gives 500, not
            // 1500.
            ligne.insert(ligne.end(), {i == 0 ? remise : Valeur(QString()),
                                       i == 0 ? notes : Valeur(QString()), statut, employe});
            lignes.push_back(std::move(ligne));
        }
    }

    // These three open both layouts. What follows must keep the order of the cells above: 9
    // columns per sale or 11 with VAT, 12 per line or 14 with VAT.
    QStringList entetes{QStringLiteral("N° Facture"), QStringLiteral("Date"), QStringLiteral("Client")};
    if (parLigne) {
        entetes << QStringLiteral("Article") << QStringLiteral("Quantité") << QStringLiteral("Prix unitaire")
                << QStringLiteral("Remise ligne") << QStringLiteral("Sous-total");
        if (colonnesTva)
            entetes << QStringLiteral("Taux TVA") << QStringLiteral("Mode de prix");
        entetes << QStringLiteral("Remise globale") << QStringLiteral("Notes") << QStringLiteral("Statut")
                << QStringLiteral("Employé");
    } else {
        // The amount is total_ttc in both cases; only its heading changes, since "TTC" is needed
        // only beside a total before tax.
        if (colonnesTva)
            entetes << QStringLiteral("Total HT") << QStringLiteral("TVA") << QStringLiteral("Total TTC");
        else
            entetes << QStringLiteral("Total");
        entetes << QStringLiteral("Remise globale") << QStringLiteral("Mode(s) paiement")
                << QStringLiteral("Statut") << QStringLiteral("Employé") << QStringLiteral("Notes");
    }
    co_return AppResultatExport(std::move(entetes), std::move(lignes));
}

// The period is tested on modif_timestamp, the same date that the Date column shows.
QCoro::Task<AppResultatExport>
ExportRepository::exporterTresorerie(QString boutiqueId, QDateTime debut, QDateTime fin, AppDevise devise)
{
    const std::vector<InstantaneDocument> documents = co_await _lirePeriode(
        boutiqueId, QStringLiteral("mouvements_tresorerie"), QStringLiteral("modif_timestamp"), debut, fin);
    std::vector<AppMouvementTresorerie> mouvements;
    mouvements.reserve(documents.size());
    bool colonneMotif = false;
    for (const InstantaneDocument& d : documents) {
        mouvements.push_back(AppMouvementTresorerie::depuisFirestore(d.id(), d.donnees()));
        // The reason column appears as soon as one movement has a non-empty reason, which is why
        // all the movements are converted before the first row is written.
        colonneMotif = colonneMotif || !mouvements.back().motif.value_or(QString()).isEmpty();
    }
    std::vector<LigneExport> lignes;
    lignes.reserve(mouvements.size());
    for (const AppMouvementTresorerie& m : mouvements) {
        LigneExport ligne{Valeur(m.type), Valeur(m.source), Valeur(m.destination),
                          Valeur(formaterMontant(m.montantEnc, devise))};
        // A movement without a reason, or whose reason has no label, still gets an empty cell, so
        // the notes and the date stay under their headings.
        if (colonneMotif)
            ligne.push_back(Valeur(libelleMotifTresorerie(m.motif).value_or(QString())));
        ligne.insert(ligne.end(),
                     {Valeur(m.notes.value_or(QString())),
                      Valeur(ExportAdminRepository::_formaterDate(horodatageDe(m.modifTimestamp))),
                      Valeur(m.receptionLieeId.value_or(QString()))});
        lignes.push_back(std::move(ligne));
    }
    // Seven headings, or eight with the reason, which sits between the amount and the notes as it
    // does in the rows.
    QStringList entetes{QStringLiteral("Type"), QStringLiteral("Source"), QStringLiteral("Destination"),
                        QStringLiteral("Montant")};
    if (colonneMotif)
        entetes << QStringLiteral("Motif");
    entetes << QStringLiteral("Notes") << QStringLiteral("Date") << QStringLiteral("Réception liée");
    co_return AppResultatExport(std::move(entetes), std::move(lignes));
}

// Reads all the shop's appointments and applies the period in memory, on the date held by the
// converted appointment, so a short period costs as much to read as a long one.
QCoro::Task<AppResultatExport>
ExportRepository::exporterRdv(QString boutiqueId, QDateTime debut, QDateTime fin, AppDevise devise)
{
    const std::vector<InstantaneDocument> documents =
        co_await _lireTout(_chemin(boutiqueId, QStringLiteral("rdv")));
    const Noms clients = co_await _nomsClients(boutiqueId);
    const Noms employes = co_await _nomsEmployes(boutiqueId);

    // Both bounds are brought down to milliseconds because that is the precision of the
    // appointment's date. An appointment falling on either bound is kept.
    const qint64 debutMs = Horodatage::depuisQDateTime(debut).millisecondes();
    const qint64 finMs = _borneSuperieure(fin).millisecondes();
    const QDateTime maintenant = m_horloge.maintenantDateTime();
    std::vector<LigneExport> lignes;
    for (const InstantaneDocument& d : documents) {
        const AppRdv rdv = AppRdv::depuisFirestore(d.id(), d.donnees(), maintenant);
        const qint64 ms = rdv.dateHeure.toMSecsSinceEpoch();
        // Comes before the revenue is worked out, so that no sale is fetched for an appointment
        // outside the period.
        if (ms < debutMs || ms > finMs)
            continue;
        // The dash remains for an appointment that did not take place, and for one that did but is
        // linked to neither a sale nor a prepaid one.
        Valeur revenu(kTiret);
        if (rdv.statut == QLatin1String("realise")) {
            // The direct sale comes first: when both ids are present, its amount is shown and the
            // prepaid package is not mentioned.
            if (rdv.venteId) {
                const RefDocument refVente =
                    m_documents.document(_chemin(boutiqueId, QStringLiteral("ventes/")) + *rdv.venteId);
                // One server read for each completed appointment with a sale, each awaited before
                // the next, so the export's duration grows with their number.
                const InstantaneDocument vente = co_await m_documents.lire(refVente, SourceLecture::Serveur);
                // The amount is the one before tax when it is known: a base of 10000 with a total
                // of 12000 gives 10000. A sale document that does not exist gives a formatted 0,
                // not the dash.
                const Nombre montant = vente.existe() ? baseHtOuTtc(vente.donnees()) : Nombre(0);
                revenu = Valeur(formaterMontant(montant, devise));
            } else if (rdv.ventePrepayeeId)
                revenu = Valeur(QStringLiteral("Forfait (séance consommée)"));
        }
        lignes.push_back(LigneExport{
            Valeur(ExportAdminRepository::_formaterDate(Horodatage::depuisQDateTime(rdv.dateHeure))),
            Valeur(rdv.nomService),
            Valeur(rdv.clientId.isEmpty() ? QStringLiteral("Client")
                                          : _nom(clients, rdv.clientId, QStringLiteral("Client"))),
            Valeur(rdv.employeId ? _nom(employes, *rdv.employeId, QStringLiteral("Employé")) : kTiret),
            Valeur(rdv.statut), revenu});
    }
    QStringList entetes{QStringLiteral("Date/Heure"), QStringLiteral("Service"),
                        QStringLiteral("Client"),     QStringLiteral("Employé"),
                        QStringLiteral("Statut"),     QStringLiteral("Revenu généré")};
    co_return AppResultatExport(std::move(entetes), std::move(lignes));
}
