/*
 * Turns sales made offline into stored sales, and retries those that ended in conflict.
 * rejouerCreationVente checks the avoir balance, then the stock, then asks for an invoice number
 * and hands the sale to ecrireVente; a failed check goes to creerVenteEnConflit, which stores the
 * sale unnumbered along with a notification. revaliderVenteConflitStock starts from a sale in
 * conflict, applies new quantities, recomputes the totals and runs the same stock check before
 * numbering. Sale ids are derived from the operation id, so a replay run twice aims at the same
 * document.
 */
#include <algorithm>

#include "app/core/repositories/ventes/vente_champs.h"
#include "app/core/repositories/ventes/vente_repository.h"
#include "app/core/services/appel_fonction_serveur.h"
#include "app/core/services/rest/registre_listes_rest.h"
#include "app/core/sync/identifiants_rejeu.h"
#include "app/data/repositories/reference/devise_repository.h"
#include "app/data/repositories/stock/repartition_stock.h"
#include "app/data/sources/contexte_application.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/cloud/transaction_cloud.h"
#include "platform/economie/calcul_totaux.h"
#include "platform/values/erreur.h"
#include "platform/values/horodatage.h"

using namespace vente_champs;

namespace
{

// A missing key and a value that is not text both give an empty string, so callers cannot tell the
// two apart.
QString texteOuVide(const Carte& c, const QString& cle)
{
    const Valeur v = c.valeur(cle);
    return v.estTexte() ? v.versTexte() : QString();
}

Liste listeOuVide(const Carte& c, const QString& cle)
{
    const Valeur v = c.valeur(cle);
    return v.estListe() ? v.liste() : Liste{};
}

// Unlike texteOuVide, keeps "absent" distinct from "empty": a key holding an empty text still
// gives a present value.
std::optional<QString> texteOptionnel(const Carte& c, const QString& cle)
{
    const Valeur v = c.valeur(cle);
    return v.estTexte() ? std::optional<QString>(v.versTexte()) : std::nullopt;
}

// Adds up only the payments whose mode is "avoir": 20 by avoir, 30 by another mode and 5 by avoir
// give 25. Entries that are not maps are skipped, and the total carries the given number of
// decimals.
MontantMineur montantAvoir(const Liste& paiements, int decimales)
{
    MontantMineur total(Nombre(0), decimales);
    for (const Valeur& p : paiements)
        if (p.estCarte() && texteOuVide(p.carte(), QStringLiteral("mode")) == QLatin1String("avoir"))
            total += MontantMineur::depuisValeur(p.carte().valeur(QStringLiteral("montant")), decimales);
    return total;
}

// The payload's payments with their integer millisecond dates made timestamps.
Liste paiementsDates(const Liste& paiements)
{
    Liste resultat;
    for (const Valeur& p : paiements) {
        // An entry that is not a map is copied unchanged, so the result has as many entries as the
        // input, in the same order.
        if (!p.estCarte()) {
            resultat.push_back(p);
            continue;
        }
        Carte paiement = p.carte();
        const Valeur date = paiement.valeur(QStringLiteral("date"));
        // Only an integer is converted. A date that is already a timestamp, or is missing, is left
        // as it stands.
        if (date.estEntier())
            paiement[QStringLiteral("date")] = Horodatage::depuisMillisecondes(date.versEntier());
        resultat.push_back(Valeur(std::move(paiement)));
    }
    return resultat;
}

// The stocked quantities a sale's lines ask for, by article in order of first appearance: service lines
// skipped, a combination by the quantite_totale of its non-service components.
template <typename Demande> QList<Demande> quantitesDemandees(const Liste& lignes)
{
    QList<Demande> demandes;
    const auto ajouter = [&demandes](const QString& id, const QString& nom, Nombre quantite) {
        // Without an article id there is no stock document to compare with, so the whole sale is
        // refused here instead of the line being passed over.
        if (id.isEmpty())
            throw Erreur(QStringLiteral("Ligne de vente sans article."));
        // Lines of the same article are merged, because each one could fit the stock while their
        // sum does not: lines of 2 and 3 become one demand of 5, which a stock of 4 fails.
        for (Demande& d : demandes)
            if (d.articleId == id) {
                d.quantite += quantite;
                return;
            }
        demandes.append({id, nom, quantite});
    };
    for (const Valeur& l : lignes) {
        const Carte& ligne = l.carte();
        // A line with no type counts as "physique" and so does ask for stock.
        const QString type = ligne.contient(QStringLiteral("type"))
                                 ? texteOuVide(ligne, QStringLiteral("type"))
                                 : QStringLiteral("physique");
        if (type == QLatin1String("service"))
            continue;
        if (type == QLatin1String("combinaison")) {
            // The combination itself asks for nothing; its components do. quantite_totale is used
            // as it stands, without multiplying by the quantity of the line.
            for (const Valeur& c : listeOuVide(ligne, QStringLiteral("composants_repartition"))) {
                const Carte& composant = c.carte();
                if (composant.valeur(QStringLiteral("est_service")) == Valeur(true))
                    continue;
                ajouter(texteOuVide(composant, QStringLiteral("article_composant_id")),
                        texteOuVide(composant, QStringLiteral("nom_composant")),
                        nombreOuZero(composant.valeur(QStringLiteral("quantite_totale"))));
            }
            continue;
        }
        ajouter(texteOuVide(ligne, QStringLiteral("article_id")),
                texteOuVide(ligne, QStringLiteral("nom_article")),
                nombreOuZero(ligne.valeur(QStringLiteral("qte"))));
    }
    return demandes;
}

// Gives no id both when the application context has no cloud kit and when nobody is signed in.
std::optional<QString> uidConnecte()
{
    const ContexteApplication& contexte = contexteApplication();
    if (!contexte.kit || !contexte.kit->auth().utilisateurActuel())
        return std::nullopt;
    return contexte.kit->auth().utilisateurActuel()->uid;
}

// Tells the REST lists already registered for the signed-in user about a sale, both the one for
// the whole shop and the one limited to that user. With nobody signed in it does nothing.
void signalerAuxListes(const QString& boutiqueId, const QString& venteId)
{
    const std::optional<QString> uid = uidConnecte();
    if (!uid)
        return;
    RegistreListesRest::ajouterDocumentSiExiste(*uid, VenteRepository::cleListeRest(boutiqueId), venteId);
    RegistreListesRest::ajouterDocumentSiExiste(*uid, VenteRepository::cleListeRest(boutiqueId, *uid),
                                                venteId);
}

// The backend refuses a validated sale that the stock no longer covers when it is committed.
bool estRefusDeStock(const ErreurCloud& e)
{
    // Both the code and the start of the message must match, since another precondition may fail
    // under the same code. The prefix has to follow the wording of the backend: if it no longer
    // matches, the replay rethrows the error instead of storing a conflict.
    return e.code() == QLatin1String("failed-precondition") &&
           e.message().startsWith(QLatin1String("Stock insuffisant"));
}

} // namespace

// The validated path and the conflict path both take the sale id from here, so one operation
// cannot leave two sales. The suffix keeps the id apart from the one derived for the notification.
QString VenteRepository::idVenteRejouee(const QString& idOperation)
{
    return IdentifiantsRejeu::idDocumentDerive(idOperation + QStringLiteral("/vente"));
}

// Reads the stock of each article in turn and returns an entry for each one that falls short, or
// for every demand when tous is true. An empty result therefore means enough stock only when tous
// is false.
QCoro::Task<Liste>
VenteRepository::manquesDeStock(QString boutiqueId, QList<Demande> demandes, bool tous) const
{
    Liste manques;
    for (const Demande& d : demandes) {
        // Reads from the server and not the local cache, which could hold quantities from before
        // the device went offline.
        QCoro::Task<InstantaneDocument> lecture = m_documents.lire(
            m_documents.document(QStringLiteral("boutiques/%1/stocks/%2").arg(boutiqueId, d.articleId)),
            SourceLecture::Serveur);
        const InstantaneDocument stock = co_await std::move(lecture);
        // An article with no stock document in this shop counts as having 0 available.
        const Nombre disponible = stock.existe()
                                      ? nombreOuZero(stock.donnees().valeur(QStringLiteral("qte_disponible")))
                                      : Nombre(0);
        // The comparison is strict: a demand of 5 passes with 5 available and is listed with 4.
        if (tous || disponible < d.quantite)
            manques.push_back(
                Valeur(Carte{{QStringLiteral("article_id"), d.articleId},
                             {QStringLiteral("nom_article"), d.nom},
                             {QStringLiteral("quantite_demandee"), d.quantite.versValeur()},
                             {QStringLiteral("quantite_disponible"), disponible.versValeur()}}));
    }
    co_return manques;
}

// Each way out of this method either stores the sale, validated or in conflict, or throws. The
// checks come before the invoice number is requested, so a sale they stop takes no number.
QCoro::Task<> VenteRepository::rejouerCreationVente(OperationRejouee operation) const
{
    // This reference stays valid across the suspensions because operation is a by-value parameter,
    // kept in the coroutine's frame.
    const Carte& payload = operation.payload;
    const Liste lignes = listeOuVide(payload, QStringLiteral("lignes"));
    const Liste paiements = listeOuVide(payload, QStringLiteral("paiements"));
    const std::optional<QString> clientId = texteOptionnel(payload, QStringLiteral("client_id"));
    const QString boutiqueId = operation.boutiqueId;

    QCoro::Task<int> lectureDecimales = decimalesDeviseBoutique(m_documents, boutiqueId);
    const Valeur avecTva = payload.valeur(QStringLiteral("avec_tva"));
    // avec_tva counts as false when it is missing or not a boolean. The resulting number of
    // decimals is used for the avoir amounts and passed on to the write.
    const int decimales = decimalesMontantsVente(avecTva.estBooleen() && avecTva.versBooleen(),
                                                 co_await std::move(lectureDecimales));
    const MontantMineur avoir = montantAvoir(paiements, decimales);
    if (avoir.estPositif()) {
        // The balance starts at zero and is raised only if the client document is found, so an
        // avoir payment without a client, or with an unknown one, goes to conflict.
        MontantMineur solde(Nombre(0), decimales);
        if (clientId) {
            QCoro::Task<InstantaneDocument> lecture = m_documents.lire(
                m_documents.document(QStringLiteral("boutiques/%1/clients/%2").arg(boutiqueId, *clientId)),
                SourceLecture::Serveur);
            const InstantaneDocument client = co_await std::move(lecture);
            if (client.existe())
                solde = MontantMineur::depuisValeur(client.donnees().valeur(QStringLiteral("solde_avoir")),
                                                    decimales);
        }
        // Using up the whole balance is allowed: 30 against a balance of 30 passes, 31 goes to
        // conflict.
        if (avoir > solde) {
            const Carte details{{QStringLiteral("montant_avoir_demande"), avoir.versValeur()},
                                {QStringLiteral("solde_avoir_disponible"), solde.versValeur()}};
            QCoro::Task<> conflit = creerVenteEnConflit(boutiqueId, details, QStringLiteral("avoir"), payload,
                                                        operation.idOperation);
            co_await std::move(conflit);
            co_return;
        }
    }

    // Runs after the avoir check, so a sale that fails both is recorded with the motive "avoir"
    // and without its list of missing articles.
    QCoro::Task<Liste> verification = manquesDeStock(boutiqueId, quantitesDemandees<Demande>(lignes));
    const Liste manques = co_await std::move(verification);
    if (!manques.empty()) {
        const Carte details{{QStringLiteral("lignes_en_conflit"), Valeur(manques)}};
        QCoro::Task<> conflit =
            creerVenteEnConflit(boutiqueId, details, QStringLiteral("stock"), payload, operation.idOperation);
        co_await std::move(conflit);
        co_return;
    }

    // A relaunch gets the number the backend gave the first time.
    QCoro::Task<Carte> appel = CloudFunctionsRestService::call(
        QStringLiteral("genererNumeroFacture"), Carte{{QStringLiteral("boutiqueId"), boutiqueId}},
        IdentifiantsRejeu::entetes(operation.idOperation, QStringLiteral("numero")));
    const Carte numero = co_await std::move(appel);

    // Works on a copy, since the untouched payload is needed again if the commit is refused and
    // the sale goes to conflict.
    Carte document = payload;
    document[QStringLiteral("paiements")] = Valeur(paiementsDates(paiements));
    document.inserer(QStringLiteral("num_facture"), numero.valeur(QStringLiteral("numero")).versTexte());
    document.inserer(QStringLiteral("date"), heureServeur());
    document.inserer(QStringLiteral("statut"), QStringLiteral("validee"));
    document.inserer(QStringLiteral("imprime"), false);
    document.inserer(QStringLiteral("created_offline"), true);
    document.inserer(QStringLiteral("synced"), true);
    document.inserer(QStringLiteral("modif_timestamp"), heureServeur());

    EcritureVente ecriture;
    ecriture.boutiqueId = boutiqueId;
    ecriture.venteId = idVenteRejouee(operation.idOperation);
    ecriture.clientId = clientId;
    ecriture.champs = std::move(document);
    ecriture.siAbsente = true;
    ecriture.reste = nombreOuZero(payload.valeur(QStringLiteral("solde_restant")));
    ecriture.montantAvoir = avoir.versNombre();
    ecriture.decimales = decimales;
    ecriture.auteurId = texteOuVide(payload, QStringLiteral("auteur_id"));
    // Copied out now because ecriture is moved into the call on the next line and must not be read
    // afterwards.
    const QString venteId = ecriture.venteId;
    QCoro::Task<bool> stockage = ecrireVente(std::move(ecriture));
    // C++ does not allow co_await inside a catch handler, so the handler only sets this flag and
    // the conflict is stored after it.
    bool refusee = false;
    try {
        co_await std::move(stockage);
    } catch (const ErreurCloud& e) {
        // Other cloud errors leave the method, and no conflict is stored for them.
        if (!estRefusDeStock(e))
            throw;
        refusee = true;
    }
    if (refusee) {
        // Another till took the stock between the check and the commit: the sale waits in conflict. A
        // shortfall of a lot or a location only lists every article of the sale.
        const QList<Demande> demandes = quantitesDemandees<Demande>(lignes);
        QCoro::Task<Liste> reverification = manquesDeStock(boutiqueId, demandes);
        Liste manquesVus = co_await std::move(reverification);
        // In this fallback an entry may show more available than demanded, for example 5 demanded
        // and 8 available, so its presence alone does not prove a shortage of that article.
        if (manquesVus.empty()) {
            QCoro::Task<Liste> toutes = manquesDeStock(boutiqueId, demandes, true);
            manquesVus = co_await std::move(toutes);
        }
        const Carte details{{QStringLiteral("lignes_en_conflit"), Valeur(manquesVus)}};
        QCoro::Task<> conflit =
            creerVenteEnConflit(boutiqueId, details, QStringLiteral("stock"), payload, operation.idOperation);
        co_await std::move(conflit);
        co_return;
    }
    // Reached only when the write went through without a stock refusal; the conflict paths return
    // earlier and do not announce their sale to the lists.
    signalerAuxListes(boutiqueId, venteId);
}

// Stores the whole payload as a sale in conflict so that it can be revalidated later, and adds a
// notification pointing to it. details holds the fields specific to the motive: the two avoir
// amounts, or the list of lines in conflict.
QCoro::Task<> VenteRepository::creerVenteEnConflit(
    QString boutiqueId, Carte details, QString motif, Carte payload, QString idOperation) const
{
    Carte document = payload;
    document[QStringLiteral("paiements")] =
        Valeur(paiementsDates(listeOuVide(payload, QStringLiteral("paiements"))));
    document.inserer(QStringLiteral("num_facture"), QString());
    document.inserer(QStringLiteral("date"), heureServeur());
    // The status is "conflit_stock" even when the avoir balance is the cause; motif_conflit is
    // what tells the two cases apart.
    document.inserer(QStringLiteral("statut"), QStringLiteral("conflit_stock"));
    document.inserer(QStringLiteral("motif_conflit"), motif);
    for (const auto& [cle, valeur] : details)
        document.inserer(cle, valeur);
    document.inserer(QStringLiteral("imprime"), false);
    document.inserer(QStringLiteral("created_offline"), true);
    document.inserer(QStringLiteral("synced"), true);
    document.inserer(QStringLiteral("modif_timestamp"), heureServeur());

    const QString boutique = QStringLiteral("boutiques/") + boutiqueId;
    const QString venteId = idVenteRejouee(idOperation);
    const RefDocument vente = m_documents.document(boutique + QStringLiteral("/ventes/") + venteId);
    const RefDocument alerte =
        m_documents.document(boutique + QStringLiteral("/notifications/") +
                             IdentifiantsRejeu::idDocumentDerive(idOperation + QStringLiteral("/alerte")));
    const QString raison = motif == QLatin1String("avoir") ? QStringLiteral("solde d'avoir insuffisant")
                                                           : QStringLiteral("stock insuffisant");
    const Carte notification{
        {QStringLiteral("type"), QStringLiteral("alerte")},
        {QStringLiteral("boutique_id"), boutiqueId},
        {QStringLiteral("titre"), QStringLiteral("Vente en conflit")},
        {QStringLiteral("corps"),
         QStringLiteral(
             "Une vente créée hors ligne (%1) ne peut pas être finalisée : %2. Une action est requise.")
             .arg(texteOuVide(payload, QStringLiteral("num_facture_provisoire")), raison)},
        {QStringLiteral("lu"), false},
        {QStringLiteral("date_creation"), heureServeur()},
        {QStringLiteral("lien_vente_id"), venteId},
    };
    // The sale and its notification are written in one transaction, so neither can exist without
    // the other after a failure. The read comes first, as Firestore requires of transactions.
    QCoro::Task<> transaction = m_documents.executerTransaction([=](TransactionCloud& t) -> QCoro::Task<> {
        QCoro::Task<InstantaneDocument> lecture = t.lire(vente);
        const InstantaneDocument existante = co_await std::move(lecture);
        // If an earlier run already stored the sale, nothing is written: a sale validated in the
        // meantime is not put back in conflict, and the notification is not reset to unread.
        if (existante.existe())
            co_return;
        t.definir(vente, document);
        t.definir(alerte, notification);
    });
    co_await std::move(transaction);
}

// Retries a sale in conflict with the quantities chosen per article, and returns the sale as it
// then stands: validated with a number, or still in conflict with a fresh list of shortages.
QCoro::Task<AppResultatCreationVente>
VenteRepository::revaliderVenteConflitStock(QString auteurId,
                                            QString boutiqueId,
                                            int decimales,
                                            QHash<QString, Nombre> quantites,
                                            QString strategie,
                                            AppVenteResume vente) const
{
    const RefDocument refVente =
        m_documents.document(QStringLiteral("boutiques/%1/ventes/%2").arg(boutiqueId, vente.id));
    // The screen's copy may be stale: another revalidation may have numbered it since.
    QCoro::Task<InstantaneDocument> relecture = m_documents.lire(refVente, SourceLecture::Serveur);
    exigerConflitStock(co_await std::move(relecture));

    Liste lignes;
    QList<LigneTotaux> lignesTotaux;
    for (const Carte& ligne : vente.lignes) {
        const QString articleId = texteOuVide(ligne, QStringLiteral("article_id"));
        Carte nouvelle = ligne;
        // An article absent from quantites keeps its quantity and its repartition.
        if (quantites.contains(articleId)) {
            const Nombre qte = quantites.value(articleId);
            // Zero or less removes the line: it takes no part in the totals, the stock check or
            // the stored list.
            if (qte <= Nombre(0))
                continue;
            QCoro::Task<QList<AppRepartitionLot>> suggestion =
                suggererRepartition(articleId, boutiqueId, qte, strategie);
            const QList<AppRepartitionLot> parts = co_await std::move(suggestion);
            // Quantity and repartition are replaced together, because the old repartition was made
            // for the old quantity.
            nouvelle[QStringLiteral("qte")] = qte.versValeur();
            nouvelle[QStringLiteral("repartition")] = Valeur(repartitionVersFirestore(parts));
        }
        // The values are positional: unit price, quantity, line discount, tax rate. They are read
        // from the updated line, so the totals follow the new quantity.
        lignesTotaux.append({nombreOuZero(nouvelle.valeur(QStringLiteral("prix_unitaire"))),
                             nombreOuZero(nouvelle.valeur(QStringLiteral("qte"))),
                             nombreOuZero(nouvelle.valeur(QStringLiteral("remise_ligne"))),
                             nombreOuZero(nouvelle.valeur(QStringLiteral("taux_tva")))});
        lignes.push_back(Valeur(std::move(nouvelle)));
    }
    const ResultatTotaux totaux =
        calculerTotaux(vente.avecTva, decimales, lignesTotaux, vente.modePrix, vente.remiseGlobale);

    // Checks all the remaining lines, including those left unchanged, as their stock may have
    // moved since the conflict was recorded.
    QCoro::Task<Liste> verification = manquesDeStock(boutiqueId, quantitesDemandees<Demande>(lignes));
    const Liste manques = co_await std::move(verification);

    Carte champs;
    champs.inserer(QStringLiteral("lignes"), Valeur(lignes));
    champs.inserer(QStringLiteral("total_ht"), totaux.totalHt.versValeur());
    champs.inserer(QStringLiteral("total_ttc"), totaux.totalTtc.versValeur());
    champs.inserer(QStringLiteral("base_ht"), totaux.baseHt.versValeur());
    champs.inserer(QStringLiteral("montant_tva"), totaux.montantTva.versValeur());
    champs.inserer(QStringLiteral("tva_par_taux"), Valeur(totaux.parTauxMaps()));

    // The returned sale starts as a copy of the one received and takes over the new lines and
    // totals, so the caller sees them without reading the document again.
    AppVenteResume resultat = vente;
    resultat.lignes.clear();
    for (const Valeur& l : lignes)
        resultat.lignes.append(l.carte());
    resultat.totalTtc = totaux.totalTtc;
    resultat.baseHt = totaux.baseHt;
    resultat.montantTva = totaux.montantTva;
    resultat.tvaParTaux.clear();
    for (const Valeur& g : totaux.parTauxMaps())
        resultat.tvaParTaux.append(g.carte());

    // Still short of stock: the new lines and totals are saved anyway, with the shortages as they
    // are now. The status is not among the written fields, so the stored sale stays in conflict,
    // and the method returns before asking for a number.
    if (!manques.empty()) {
        champs.inserer(QStringLiteral("lignes_en_conflit"), Valeur(manques));
        champs.inserer(QStringLiteral("motif_conflit"), QStringLiteral("stock"));
        champs.inserer(QStringLiteral("auteur_id"), auteurId);
        champs.inserer(QStringLiteral("modif_timestamp"), heureServeur());
        QCoro::Task<> ecriture = m_documents.mettreAJour(refVente, champs);
        co_await std::move(ecriture);
        resultat.statut = QStringLiteral("conflit_stock");
        resultat.numFacture.clear();
        resultat.lignesEnConflit.clear();
        for (const Valeur& m : manques)
            resultat.lignesEnConflit.append(m.carte());
        resultat.motifConflit = QStringLiteral("stock");
        co_return AppResultatCreationVente{vente.id, resultat};
    }

    // Asked for only after the stock check has passed, so an attempt that stays in conflict uses
    // no invoice number.
    QCoro::Task<Carte> appel = CloudFunctionsRestService::call(
        QStringLiteral("genererNumeroFacture"), Carte{{QStringLiteral("boutiqueId"), boutiqueId}});
    const Carte numero = co_await std::move(appel);
    const QString numFacture = numero.valeur(QStringLiteral("numero")).versTexte();
    // The remaining balance of the new total, raised and drawn as the replay does.
    const int grille = decimalesMontantsVente(vente.avecTva, decimales);
    const MontantMineur reste =
        remboursementVente(vente.avecTva, decimales, totaux.totalTtc, paiementsVente(vente.paiements)).impaye;
    // Wraps the payment maps in a Liste, the form montantAvoir takes.
    Liste paiements;
    for (const Carte& p : vente.paiements)
        paiements.push_back(Valeur(p));
    champs.inserer(QStringLiteral("num_facture"), numFacture);
    champs.inserer(QStringLiteral("statut"), QStringLiteral("validee"));
    // An empty list and a null overwrite what the conflict had stored; this is an update, and
    // fields left out of it would keep their old values.
    champs.inserer(QStringLiteral("lignes_en_conflit"), Valeur(Liste{}));
    champs.inserer(QStringLiteral("motif_conflit"), Valeur(nullptr));
    champs.inserer(QStringLiteral("solde_restant"), reste.versValeur());
    champs.inserer(QStringLiteral("auteur_id"), auteurId);
    champs.inserer(QStringLiteral("modif_timestamp"), heureServeur());

    EcritureVente ecriture;
    ecriture.boutiqueId = boutiqueId;
    ecriture.venteId = vente.id;
    ecriture.clientId = vente.clientId;
    ecriture.champs = std::move(champs);
    // The sale document already exists, so this write is marked as an update tied to the conflict
    // state, where the replay marks its own with siAbsente.
    ecriture.miseAJour = true;
    ecriture.siEnConflit = true;
    ecriture.reste = reste.versNombre();
    // Uses grille, the decimals adjusted for avec_tva, as does the decimales field below; the
    // replay passes the same kind of value for both.
    ecriture.montantAvoir = montantAvoir(paiements, grille).versNombre();
    ecriture.decimales = grille;
    ecriture.auteurId = auteurId;
    QCoro::Task<bool> stockage = ecrireVente(std::move(ecriture));
    co_await std::move(stockage);
    // Set only once the write has returned: if ecrireVente throws, the error reaches the caller
    // and no validated sale is reported.
    resultat.statut = QStringLiteral("validee");
    resultat.numFacture = numFacture;
    resultat.lignesEnConflit.clear();
    resultat.motifConflit.reset();
    co_return AppResultatCreationVente{vente.id, resultat};
}
