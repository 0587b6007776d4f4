/*
 * Turns what the till hands over into a stored or queued sale. creerVente computes the amounts,
 * applies the client rules and builds the lines, then splits. Online, it checks the credit-note
 * balance, draws the invoice number and passes the document to creerVenteEnLigne, which has
 * ecrireVente commit the sale with its balance and credit-note changes. Offline,
 * creerVenteHorsLigne queues the same fields as JSON for a later replay. Refusals have to come
 * before the number is drawn, and inside the transaction the reads have to come before the writes.
 */
#include <algorithm>
#include <exception>
#include <vector>

#include <QDebug>

#include "app/core/repositories/ventes/vente_champs.h"
#include "app/core/repositories/ventes/vente_repository.h"
#include "app/core/services/appel_fonction_serveur.h"
#include "app/core/services/rest/registre_listes_rest.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/articles_dao.h"
#include "app/data/local/daos/clients_dao.h"
#include "app/data/local/daos/operations_en_attente_constantes.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/cloud/transaction_cloud.h"
#include "platform/economie/montants_vente.h"
#include "platform/values/erreur.h"
#include "platform/values/horodatage.h"
#include "platform/values/json_texte.h"
#include "platform/values/montant_mineur.h"

using namespace vente_champs;

namespace
{

// An absent text becomes an explicit null, so the key is still present in the document.
Valeur texteOuNul(const std::optional<QString>& texte)
{
    return texte ? Valeur(*texte) : Valeur(nullptr);
}

// For messages only: two decimals whatever the currency has, so 12.5 shows as 12.50. Stored
// amounts do not pass through here.
QString deuxDecimales(Nombre n)
{
    return QString::number(n.versReel(), 'f', 2);
}

// The credit-note balance check: the amount used against the client's solde_avoir, as read.
void verifierAvoirDisponible(const InstantaneDocument& client, MontantMineur montantAvoir)
{
    // The balance is read with the decimals of the amount used, so that both are compared in the
    // same minor unit. A missing client gives an empty value here, not an error.
    const MontantMineur solde = MontantMineur::depuisValeur(
        client.existe() ? client.donnees().valeur(QStringLiteral("solde_avoir")) : Valeur(),
        montantAvoir.decimales());
    // Using the whole balance is allowed: with two decimals, 50.00 against 50.00 passes and 50.01
    // is refused.
    if (montantAvoir > solde)
        throw Erreur(QStringLiteral("Le montant d'avoir utilisé (%1) dépasse le solde d'avoir disponible "
                                    "du client (%2).")
                         .arg(deuxDecimales(montantAvoir.versNombre()), deuxDecimales(solde.versNombre())));
}

// The sale's fields shared by the stored document and the queued payload, in the payload's order.
Carte corpsVente(const NouvelleVente& v,
                 const ResultatTotaux& totaux,
                 bool clientEstDivers,
                 MontantMineur reste,
                 Liste lignes,
                 Liste paiements,
                 bool contientForfait)
{
    // Amounts, price mode and VAT flag come from the computed totals and not from the till's
    // input, so the stored figures agree with each other. The keys that differ between a stored
    // and a queued sale (number, status, dates) are added by creerVente.
    Carte c{
        {QStringLiteral("client_id"), texteOuNul(v.clientId)},
        {QStringLiteral("client_est_divers"), clientEstDivers},
        {QStringLiteral("employe_id"), v.employeId},
        {QStringLiteral("session_caisse_id"), texteOuNul(v.sessionCaisseId)},
        {QStringLiteral("total_ht"), totaux.totalHt.versValeur()},
        {QStringLiteral("remise_globale"), totaux.remiseGlobale.versValeur()},
        {QStringLiteral("total_ttc"), totaux.totalTtc.versValeur()},
        {QStringLiteral("base_ht"), totaux.baseHt.versValeur()},
        {QStringLiteral("montant_tva"), totaux.montantTva.versValeur()},
        {QStringLiteral("tva_par_taux"), Valeur(totaux.parTauxMaps())},
        {QStringLiteral("mode_prix"), totaux.modePrix},
        {QStringLiteral("avec_tva"), totaux.avecTva},
        {QStringLiteral("paiements"), Valeur(std::move(paiements))},
        {QStringLiteral("solde_restant"), reste.versValeur()},
        {QStringLiteral("statut_livraison"),
         v.livraisonDifferee ? QStringLiteral("reserve_paye") : QStringLiteral("livre")},
        {QStringLiteral("notes"), texteOuNul(v.notes)},
        {QStringLiteral("afficher_notes_facture"), v.afficherNotesFacture},
        {QStringLiteral("lignes"), Valeur(std::move(lignes))},
    };
    // The key is written only when true: its absence means that no line is a forfait.
    if (contientForfait)
        c.inserer(QStringLiteral("contient_forfait"), true);
    c.inserer(QStringLiteral("appareil_id"), AppareilIdService::identifiantOuInconnu());
    c.inserer(QStringLiteral("auteur_id"), v.auteurId);
    return c;
}

} // namespace

QString VenteRepository::cleListeRest(const QString& boutiqueId, const std::optional<QString>& employeId)
{
    if (employeId)
        return QStringLiteral("ventes/%1/employe:%2").arg(boutiqueId, *employeId);
    return QStringLiteral("ventes/%1/toutes").arg(boutiqueId);
}

QCoro::Task<bool> VenteRepository::resoudreEstClientDivers(QString boutiqueId,
                                                           std::optional<QString> clientId) const
{
    // Without a client there is nothing to look up, and neither the cloud nor the cache is read.
    if (!clientId)
        co_return false;
    // Left empty only when the cloud could not answer. The cache is read after the try block
    // because C++ does not allow co_await inside a catch handler.
    std::optional<bool> duKit;
    try {
        QCoro::Task<InstantaneDocument> lecture = m_documents.lire(
            m_documents.document(QStringLiteral("boutiques/%1/clients/%2").arg(boutiqueId, *clientId)));
        const InstantaneDocument client = co_await std::move(lecture);
        const Valeur divers =
            client.existe() ? client.donnees().valeur(QStringLiteral("est_client_divers")) : Valeur();
        // A missing document or a field that is not a boolean gives false, and that counts as an
        // answer: the cache is not asked then.
        duKit = divers.estBooleen() && divers.versBooleen();
    } catch (const ErreurCloud& e) {
        // Only a lost connection or an unavailable service falls back on the cache; other errors,
        // such as a refused access, reach the caller.
        if (!e.estEchecReseau() && e.code() != QLatin1String("unavailable"))
            throw;
    }
    if (duKit)
        co_return *duKit;
    // A client created offline on this device lives in the cache only.
    QCoro::Task<QList<ClientsTableData>> lectureCache =
        m_database->clientsDao().ecouterClients(boutiqueId).premier();
    const QList<ClientsTableData> clients = co_await std::move(lectureCache);
    for (const ClientsTableData& c : clients)
        if (c.id == *clientId)
            co_return c.estClientDivers;
    // A client unknown to the cache too is treated as an ordinary one, so creerVente does not
    // refuse a credit note on that ground.
    co_return false;
}

QCoro::Task<AppResultatCreationVente> VenteRepository::creerVente(NouvelleVente v) const
{
    QList<LigneTotaux> lignesTotaux;
    for (const AppLigneVente& l : v.lignes)
        lignesTotaux.append({l.prixUnitaire, l.qte, l.remiseLigne, l.tauxTva});
    QList<PaiementVente> paiementsMontants;
    for (const AppPaiement& p : v.paiements)
        paiementsMontants.append({p.mode, p.montant});
    // The totals, the part paid by credit note and the remaining balance come from this one
    // calculation; the checks and writes that follow use its results.
    const MontantsVente montants = calculerMontantsVente(v.avecTva, v.decimales, lignesTotaux, v.modePrix,
                                                         v.remiseGlobale, paiementsMontants);
    const ResultatTotaux& totaux = montants.totaux;
    const MontantMineur montantAvoir = montants.avoir;
    const MontantMineur reste = montants.reste;
    // What is left to pay becomes a receivable, which needs a client to carry it: a sale of 100
    // with 60 paid leaves 40 and is refused without one.
    if (reste.estPositif() && !v.clientId)
        throw Erreur(QStringLiteral("Un client doit être rattaché à la vente pour enregistrer un solde "
                                    "restant (crédit ou acompte)."));
    QCoro::Task<bool> divers = resoudreEstClientDivers(v.boutiqueId, v.clientId);
    const bool estDivers = co_await std::move(divers);
    // The walk-in client holds no credit notes.
    if (montantAvoir.estPositif() && (!v.clientId || estDivers))
        throw Erreur(QStringLiteral("Un client doit être rattaché pour utiliser un avoir."));
    // The queued payload has no field for the surplus, so accepting one offline would lose it. An
    // absent or zero surplus passes.
    if (!v.enLigne && v.surplus && MontantMineur(*v.surplus, v.decimales).estPositif())
        throw Erreur(
            QStringLiteral("Hors ligne, le surplus ne peut pas être porté à l'avoir du client : rendez la "
                           "monnaie ou validez une fois la connexion revenue."));

    // The categories come from the local cache in both modes, so an offline sale gets them too.
    QCoro::Task<QList<ArticlesTableData>> lectureCache =
        m_database->articlesDao().ecouterArticles(v.boutiqueId).premier();
    const QList<ArticlesTableData> articles = co_await std::move(lectureCache);
    Liste lignes;
    bool contientForfait = false;
    for (const AppLigneVente& l : v.lignes) {
        // Stays empty when the article is not in the cache, which keeps an unknown category apart
        // from "sans_categorie", an article known to have none.
        Valeur categorie;
        for (const ArticlesTableData& a : articles)
            if (a.id == l.articleId)
                categorie = a.categorieId.isEmpty() ? QStringLiteral("sans_categorie") : a.categorieId;
        // Each line receives the VAT flag and price mode of the totals, so that it cannot disagree
        // with the sale around it.
        lignes.push_back(Valeur(l.versFirestore(categorie, totaux.avecTva, totaux.modePrix)));
        contientForfait = contientForfait || l.estForfait;
    }

    // The clock is read once: the sale's date, its payments and the provisional number share the
    // same instant.
    const QDateTime maintenant = m_database->maintenant();
    const Horodatage horloge = Horodatage::depuisQDateTime(maintenant);
    if (v.enLigne) {
        // Checked before the number is drawn, so that a refusal leaves the sequence as it is.
        if (montantAvoir.estPositif()) {
            // The client is present here, since using a credit note without one was refused above.
            QCoro::Task<> verification = verifierSoldeAvoir(v.boutiqueId, *v.clientId, montantAvoir);
            co_await std::move(verification);
        }
        QCoro::Task<Carte> appel = CloudFunctionsRestService::call(
            QStringLiteral("genererNumeroFacture"), Carte{{QStringLiteral("boutiqueId"), v.boutiqueId}});
        // If the call throws, the method ends here with nothing stored or queued.
        const Carte numero = co_await std::move(appel);
        Liste paiements;
        for (const AppPaiement& p : v.paiements)
            paiements.push_back(Valeur(p.versFirestore(horloge)));
        Carte document{{QStringLiteral("num_facture"), numero.valeur(QStringLiteral("numero")).versTexte()},
                       {QStringLiteral("statut"), QStringLiteral("validee")}};
        // The lines are moved out here and again in the offline branch; that is sound because this
        // branch returns before reaching the other.
        for (auto& [cle, valeur] : corpsVente(v, totaux, estDivers, reste, std::move(lignes),
                                              std::move(paiements), contientForfait))
            document.inserer(cle, valeur);
        document.inserer(QStringLiteral("imprime"), false);
        document.inserer(QStringLiteral("date"), horloge);
        document.inserer(QStringLiteral("modif_timestamp"), horloge);
        QCoro::Task<AppResultatCreationVente> creation = creerVenteEnLigne(
            std::move(v), std::move(document), reste.versNombre(), montantAvoir.versNombre());
        co_return co_await std::move(creation);
    }

    QString appareil = AppareilIdService::identifiantOuInconnu();
    // With a device id "3f2a-91bc-77d0" and a clock at 1700000000000 ms, this gives
    // "PROV-3f2a91bc-1700000000000". remove edits the string in place, which is why appareil is
    // not const.
    const QString provisoire = QStringLiteral("PROV-%1-%2")
                                   .arg(appareil.remove(QLatin1Char('-')).left(8))
                                   .arg(maintenant.toMSecsSinceEpoch());
    Liste paiements;
    for (const AppPaiement& p : v.paiements) {
        Carte paiement = p.versFirestore(horloge);
        // The payload becomes JSON text, so the payment's date is given as a count of milliseconds
        // instead of a timestamp value.
        paiement.inserer(QStringLiteral("date"), maintenant.toMSecsSinceEpoch());
        paiements.push_back(Valeur(std::move(paiement)));
    }
    // The provisional number has a key of its own and no num_facture is set, so the two cannot be
    // confused.
    Carte payload{{QStringLiteral("num_facture_provisoire"), provisoire}};
    for (auto& [cle, valeur] :
         corpsVente(v, totaux, estDivers, reste, std::move(lignes), std::move(paiements), contientForfait))
        payload.inserer(cle, valeur);
    QCoro::Task<AppResultatCreationVente> creation = creerVenteHorsLigne(std::move(v), std::move(payload));
    co_return co_await std::move(creation);
}

QCoro::Task<>
VenteRepository::verifierSoldeAvoir(QString boutiqueId, QString clientId, MontantMineur montantAvoir) const
{
    // Asked of the server, because a cached balance could miss what another till has spent. This
    // is only an early refusal: ecrireVente checks again inside its transaction.
    QCoro::Task<InstantaneDocument> lecture = m_documents.lire(
        m_documents.document(QStringLiteral("boutiques/%1/clients/%2").arg(boutiqueId, clientId)),
        SourceLecture::Serveur);
    verifierAvoirDisponible(co_await std::move(lecture), montantAvoir);
}

QCoro::Task<AppResultatCreationVente> VenteRepository::creerVenteHorsLigne(NouvelleVente v,
                                                                           Carte payload) const
{
    const QByteArray json = versJsonTexte(Valeur(payload));
    QCoro::Task<qint64> ajout = m_database->operationsEnAttenteDao().ajouterOperation(
        AppareilIdService::identifiantOuInconnu(), v.boutiqueId, QString::fromUtf8(json),
        TypeOperationEnAttente::creationVente);
    const qint64 ligne = co_await std::move(ajout);
    // The id is built from the queue's row, for instance "attente-12" for row 12, and is not the
    // id of a sale document. The summary comes from the payload itself, so the sale can be shown
    // before it is sent.
    co_return AppResultatCreationVente{
        QStringLiteral("attente-%1").arg(ligne),
        AppVenteResume::depuisPayloadEnAttente(ligne, payload, m_database->maintenant())};
}

QCoro::Task<bool> VenteRepository::ecrireVente(EcritureVente e) const
{
    const QString boutique = QStringLiteral("boutiques/") + e.boutiqueId;
    const RefDocument vente = m_documents.document(boutique + QStringLiteral("/ventes/") + e.venteId);
    const std::optional<RefDocument> client =
        e.clientId ? std::optional<RefDocument>(
                         m_documents.document(boutique + QStringLiteral("/clients/") + *e.clientId))
                   : std::nullopt;
    const MontantMineur zero(Nombre(0), e.decimales);
    // A negative surplus is brought to zero, and without a client there is no account to credit,
    // so it is dropped.
    const MontantMineur surplus = client ? std::max(MontantMineur(e.surplus, e.decimales), zero) : zero;
    const MontantMineur montantAvoir(e.montantAvoir, e.decimales);
    // Zero without a client. Together with the surplus rule and the client test on the credit-note
    // part, this ensures that soldes stays empty when there is no client.
    const MontantMineur reste = client ? MontantMineur(e.reste, e.decimales) : zero;
    // The sale states the surplus put to the client's credit notes: the backend binds the credit note to it.
    Carte champsVente = e.champs;
    if (surplus.estPositif())
        champsVente.inserer(QStringLiteral("surplus_avoir_enc"), surplus.versValeur());

    std::vector<RefDocument> avoirs;
    if (montantAvoir.estPositif() && client) {
        // The query runs ahead of the transaction and only supplies the candidates, oldest first;
        // each note is read again inside before it is drawn on.
        const RequeteCloud requete =
            RequeteCloud(m_documents.collection(boutique + QStringLiteral("/avoirs")))
                .filtrer(QStringLiteral("client_id"), OperateurFiltre::Egal, Valeur(*e.clientId))
                .filtrer(QStringLiteral("statut"), OperateurFiltre::Egal,
                         Valeur(QStringLiteral("disponible")))
                .trierPar(QStringLiteral("date_creation"));
        QCoro::Task<InstantaneRequete> lecture = m_documents.lire(requete, SourceLecture::Serveur);
        const InstantaneRequete trouves = co_await std::move(lecture);
        for (const InstantaneDocument& d : trouves.documents)
            avoirs.push_back(m_documents.document(boutique + QStringLiteral("/avoirs/") + d.id()));
    }

    const QString appareil = AppareilIdService::identifiantOuInconnu();
    const RefCollection collectionAvoirs = m_documents.collection(boutique + QStringLiteral("/avoirs"));
    // The lambda holds copies, so the outcome leaves it through this shared flag. It is set back
    // to true at the start of the body, so that a second run does not keep the result of the
    // first.
    auto ecrite = std::make_shared<bool>(true);
    QCoro::Task<> transaction = m_documents.executerTransaction([=](TransactionCloud& t) -> QCoro::Task<> {
        *ecrite = true;
        // The stored sale is read only when one of the two conditions depends on it.
        if (e.siAbsente || e.siEnConflit) {
            QCoro::Task<InstantaneDocument> lecture = t.lire(vente);
            const InstantaneDocument existante = co_await std::move(lecture);
            if (e.siEnConflit)
                exigerConflitStock(existante);
            if (e.siAbsente && existante.existe()) {
                *ecrite = false;
                // Leaves before the first write, so neither the balances nor the credit notes move
                // a second time for a sale already stored.
                co_return;
            }
        }
        // The balance is read again within the transaction: what another till spent since the
        // early check is seen here, and the sale is refused before anything is written.
        if (client && montantAvoir.estPositif()) {
            QCoro::Task<InstantaneDocument> lecture = t.lire(*client);
            verifierAvoirDisponible(co_await std::move(lecture), montantAvoir);
        }
        // The notes are all read before the first write, as Firestore transactions require. lus[i]
        // is the content of avoirs[i], and the loop below relies on that shared index.
        std::vector<InstantaneDocument> lus;
        for (const RefDocument& avoir : avoirs) {
            QCoro::Task<InstantaneDocument> lecture = t.lire(avoir);
            lus.push_back(co_await std::move(lecture));
        }

        // An update changes only the given fields of a sale already stored; otherwise champs has
        // to be the whole document.
        if (e.miseAJour)
            t.mettreAJour(vente, champsVente);
        else
            t.definir(vente, champsVente);
        Carte soldes;
        if (reste.estPositif())
            soldes.inserer(QStringLiteral("solde_creance_enc"), increment(reste.versNombre()));
        // One net change covers both movements: 30 used and 5 of surplus give -25.
        if (client && (montantAvoir.estPositif() || surplus.estPositif()))
            soldes.inserer(QStringLiteral("solde_avoir"), increment((surplus - montantAvoir).versNombre()));
        // The client can be dereferenced here, because soldes receives an entry only when there is
        // one.
        if (!soldes.estVide())
            t.mettreAJour(*client, soldes);

        // Draws on the notes until the amount is covered. For 50 with notes of 30 and 40, the
        // first is used up and leaves 20 to take; the second keeps 20 and stays available.
        MontantMineur aPrendre = montantAvoir;
        for (size_t i = 0; i < lus.size() && aPrendre.estPositif(); ++i) {
            const InstantaneDocument& lu = lus[i];
            // The note may have been spent or deleted between the query and this read; it is then
            // skipped and the next one is tried.
            if (!lu.existe() ||
                lu.donnees().valeur(QStringLiteral("statut")).versTexte() != QLatin1String("disponible"))
                continue;
            const MontantMineur montant =
                MontantMineur::depuisValeur(lu.donnees().valeur(QStringLiteral("montant_enc")), e.decimales);
            MontantMineur utilise = zero;
            // A note equal to what is left is closed as "utilise" instead of staying available
            // with an amount of zero.
            if (montant <= aPrendre) {
                // montant_enc is left as it was: the status is what tells that the note is spent.
                t.mettreAJour(avoirs[i], Carte{{QStringLiteral("statut"), QStringLiteral("utilise")},
                                               {QStringLiteral("utilise_sur_vente_id"), e.venteId},
                                               {QStringLiteral("modif_timestamp"), heureServeur()}});
                utilise = montant;
                aPrendre -= montant;
            } else {
                // The status is not touched, so the remainder can serve a later sale.
                t.mettreAJour(avoirs[i],
                              Carte{{QStringLiteral("montant_enc"), (montant - aPrendre).versValeur()},
                                    {QStringLiteral("modif_timestamp"), heureServeur()}});
                utilise = aPrendre;
                // Ends the loop, since this note covered all that was left.
                aPrendre = zero;
            }
            // Partial and full draws both leave a record under the note, so its use can be
            // followed sale by sale even after its amount has been reduced.
            t.definir(avoirs[i].collection(QStringLiteral("consommations")).nouveauDocument(),
                      Carte{{QStringLiteral("vente_id"), e.venteId},
                            {QStringLiteral("montant_utilise_enc"), utilise.versValeur()},
                            {QStringLiteral("date"), heureServeur()},
                            {QStringLiteral("appareil_id"), appareil},
                            {QStringLiteral("auteur_id"), e.auteurId},
                            {QStringLiteral("modif_timestamp"), heureServeur()}});
        }

        // A new note, separate from those just drawn on, so a sale's surplus never pays for that
        // same sale. A positive surplus implies a client, so clientId holds a value.
        if (surplus.estPositif())
            t.definir(collectionAvoirs.nouveauDocument(),
                      Carte{{QStringLiteral("vente_id_origine"), e.venteId},
                            {QStringLiteral("client_id"), *e.clientId},
                            {QStringLiteral("montant_enc"), surplus.versValeur()},
                            {QStringLiteral("statut"), QStringLiteral("disponible")},
                            {QStringLiteral("motif"), QStringLiteral("surplus_paiement")},
                            {QStringLiteral("date_creation"), heureServeur()},
                            {QStringLiteral("appareil_id"), appareil},
                            {QStringLiteral("auteur_id"), e.auteurId},
                            {QStringLiteral("modif_timestamp"), heureServeur()}});
    });
    co_await std::move(transaction);
    co_return *ecrite;
}

QCoro::Task<AppResultatCreationVente>
VenteRepository::creerVenteEnLigne(NouvelleVente v, Carte document, Nombre reste, Nombre montantAvoir) const
{
    // Drawn here, so that a commit whose answer is lost can be told by reading it back.
    const RefDocument vente =
        m_documents.collection(QStringLiteral("boutiques/%1/ventes").arg(v.boutiqueId)).nouveauDocument();
    const QString venteId = vente.id();
    const QString auteur = v.auteurId;
    EcritureVente ecriture;
    ecriture.boutiqueId = v.boutiqueId;
    ecriture.venteId = venteId;
    ecriture.clientId = v.clientId;
    // Copied and not moved: the returned summary is built from document at the end.
    ecriture.champs = document;
    ecriture.reste = reste;
    ecriture.montantAvoir = montantAvoir;
    // No surplus counts as zero, for which ecrireVente creates no credit note.
    ecriture.surplus = v.surplus.value_or(Nombre(0));
    // The scale depends on the VAT flag as well as on the currency, so v.decimales alone would not
    // do.
    ecriture.decimales = decimalesMontantsVente(v.avecTva, v.decimales);
    ecriture.auteurId = auteur;
    QCoro::Task<bool> transaction = ecrireVente(std::move(ecriture));
    std::exception_ptr echec;
    try {
        co_await std::move(transaction);
    } catch (const ErreurCloud&) {
        // The error is kept for later because the sale has to be read back with co_await, which a
        // catch handler does not allow. Exceptions of other types leave at once.
        echec = std::current_exception();
    }
    if (echec) {
        // The commit may have landed: without an answer, or when the HTTP layer sent it again after a
        // lost answer and the backend refused the spent transaction. The sale under its drawn id tells.
        bool enregistree = false;
        try {
            QCoro::Task<InstantaneDocument> relecture = m_documents.lire(vente, SourceLecture::Serveur);
            const InstantaneDocument lu = co_await std::move(relecture);
            enregistree = lu.existe();
        } catch (const ErreurCloud&) {
        }
        // When the read-back fails too, enregistree stays false and the caller receives the error
        // of the commit, not that of the read.
        if (!enregistree)
            std::rethrow_exception(echec);
    }

    // The open lists show the new sale; a failure here leaves the stored sale as it is.
    try {
        RegistreListesRest::ajouterDocumentSiExiste(auteur, cleListeRest(v.boutiqueId), venteId);
        RegistreListesRest::ajouterDocumentSiExiste(auteur, cleListeRest(v.boutiqueId, auteur), venteId);
    } catch (const std::exception& e) {
        // Logged and not thrown: an exception here would make a stored sale look refused, and the
        // user might enter it again.
        qWarning().noquote() << QStringLiteral("Vente %1 : listes ouvertes non averties : %2")
                                    .arg(venteId, QString::fromUtf8(e.what()));
    }
    // Built from the local document without another read. surplus_avoir_enc is not in it, since
    // ecrireVente adds that field to its own copy.
    co_return AppResultatCreationVente{venteId, AppVenteResume::depuisFirestore(venteId, document)};
}
