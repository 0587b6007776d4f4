/*
 * Closes a stored sale or moves it on: cancellation with a refund, cancellation of a sale in stock
 * conflict, confirmation of a delivery, and the lookup of whether the sale's client is the walk-in
 * client. Both cancellations read the sale again inside a transaction and decide on that state,
 * since the caller's copy may be out of date. annulerVente first gathers what needs no transaction
 * (references, device id, currency decimals), then reads, then writes the credit note, the client
 * balances, the sale and the journal entry together. The delivery is a plain update without a
 * prior read.
 */
#include <memory>

#include "app/core/repositories/ventes/vente_champs.h"
#include "app/core/repositories/ventes/vente_repository.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/repositories/boutique/journal_activite.h"
#include "app/data/repositories/reference/devise_repository.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/transaction_cloud.h"
#include "platform/values/erreur.h"

using namespace vente_champs;

QCoro::Task<bool> VenteRepository::estClientDiversResolu(QString boutiqueId, AppVenteResume vente) const
{
    // The presence of the flag is tested, not its value: a recorded false is returned as it is,
    // and only a sale without the flag costs a lookup.
    if (vente.clientEstDivers)
        co_return *vente.clientEstDivers;
    QCoro::Task<bool> resolution = resoudreEstClientDivers(boutiqueId, vente.clientId);
    co_return co_await std::move(resolution);
}

QCoro::Task<> VenteRepository::annulerVente(QString auteurNom,
                                            QString auteurId,
                                            QString boutiqueId,
                                            std::optional<QString> clientAvoirId,
                                            bool enAvoir,
                                            AppVenteResume donnee) const
{
    const QString dejaAnnulee = QStringLiteral("Cette vente est déjà annulée.");
    // An early refusal on the caller's copy, before any read; the transaction repeats the test on
    // the stored sale.
    if (donnee.statut == QLatin1String("annulee"))
        throw Erreur(dejaAnnulee);
    if (enAvoir && !clientAvoirId)
        throw Erreur(QStringLiteral("Un client est requis pour générer un avoir."));

    const QString boutique = QStringLiteral("boutiques/") + boutiqueId;
    const RefDocument refVente = m_documents.document(boutique + QStringLiteral("/ventes/") + donnee.id);
    // The credit note's id is drawn before the transaction, so the body writes to the same
    // document however often it runs and can put that id in the sale's remboursement.
    const RefDocument refAvoir =
        m_documents.collection(boutique + QStringLiteral("/avoirs")).nouveauDocument();
    const QString appareil = AppareilIdService::identifiantOuInconnu();
    // The lambda copies this pointer along with its other values, and so does not reach the member
    // through this.
    BaseDocuments* documents = &m_documents;
    QCoro::Task<int> lectureDecimales = decimalesDeviseBoutique(m_documents, boutiqueId);
    const int decimales = co_await std::move(lectureDecimales);
    QCoro::Task<> transaction = m_documents.executerTransaction([=](TransactionCloud& t) -> QCoro::Task<> {
        QCoro::Task<InstantaneDocument> lecture = t.lire(refVente);
        // The read precedes the writes, as Firestore transactions require. When the sale has no
        // stored document, the caller's copy is used for the amounts.
        const InstantaneDocument lue = co_await std::move(lecture);
        // Another device may have cancelled it since the screen read it.
        const AppVenteResume vente =
            lue.existe() ? AppVenteResume::depuisFirestore(donnee.id, lue.donnees()) : donnee;
        if (vente.statut == QLatin1String("annulee"))
            throw Erreur(dejaAnnulee);
        // Settled from the sale just read, so the refund and the unpaid part follow the stored
        // payments and not those the screen showed.
        const RemboursementVente reglement = reglementVente(vente, decimales);
        const MontantMineur rembourse = reglement.rembourse;
        const QString type = enAvoir ? QStringLiteral("avoir") : QStringLiteral("direct");

        // Balance changes are grouped by client id, because the client receiving the credit note
        // may also be the one who owes. With 60 to refund and 40 unpaid, the same client gets one
        // update holding solde_avoir +60 and solde_creance_enc -40; two different clients get one
        // update each.
        QHash<QString, Carte> soldes;
        if (enAvoir) {
            t.definir(refAvoir, Carte{{QStringLiteral("vente_id_origine"), vente.id},
                                      {QStringLiteral("client_id"), *clientAvoirId},
                                      {QStringLiteral("montant_enc"), rembourse.versValeur()},
                                      {QStringLiteral("statut"), QStringLiteral("disponible")},
                                      {QStringLiteral("motif"), QStringLiteral("annulation")},
                                      {QStringLiteral("date_creation"), heureServeur()},
                                      {QStringLiteral("appareil_id"), appareil},
                                      {QStringLiteral("auteur_id"), auteurId},
                                      {QStringLiteral("modif_timestamp"), heureServeur()}});
            soldes[*clientAvoirId].inserer(QStringLiteral("solde_avoir"), increment(rembourse.versNombre()));
        }
        const MontantMineur impaye = reglement.impaye;
        // ecrireVente added the unpaid part to the client's receivable when the sale was stored,
        // so the same amount is taken off here. A sale without a client never raised one.
        if (impaye.estPositif() && vente.clientId)
            soldes[*vente.clientId].inserer(QStringLiteral("solde_creance_enc"),
                                            increment((-impaye).versNombre()));
        for (auto it = soldes.cbegin(); it != soldes.cend(); ++it)
            t.mettreAJour(documents->document(boutique + QStringLiteral("/clients/") + it.key()), it.value());

        // remboursement is written as one map, with avoir_id null for a direct refund. The
        // payments and lines of the sale are left untouched.
        t.mettreAJour(
            refVente,
            Carte{{QStringLiteral("statut"), QStringLiteral("annulee")},
                  {QStringLiteral("remboursement"),
                   Carte{{QStringLiteral("type"), type},
                         {QStringLiteral("montant_enc"), rembourse.versValeur()},
                         {QStringLiteral("avoir_id"), enAvoir ? Valeur(refAvoir.id()) : Valeur(nullptr)}}},
                  {QStringLiteral("appareil_id"), appareil},
                  {QStringLiteral("auteur_id"), auteurId},
                  {QStringLiteral("modif_timestamp"), heureServeur()}});
        const QString numero = vente.numeroAffiche();
        // The entry goes through the same transaction, so the journal never reports a cancellation
        // that was not committed.
        enregistrerActiviteJournal(
            *documents, t, boutiqueId, QStringLiteral("annulation_vente"),
            QStringLiteral("A annulé la vente %1 (remboursement : %2)").arg(numero, type), auteurId,
            auteurNom,
            Carte{{QStringLiteral("vente_id"), vente.id},
                  {QStringLiteral("num_facture"), numero},
                  {QStringLiteral("montant_rembourse"), rembourse.versValeur()},
                  {QStringLiteral("type_remboursement"), type}});
    });
    co_await std::move(transaction);
}

QCoro::Task<> VenteRepository::confirmerLivraison(QString auteurId, QString boutiqueId, QString venteId) const
{
    // Only these fields change. The current delivery status is not read, and a repeated call
    // leaves the sale "livre".
    QCoro::Task<> ecriture = m_documents.mettreAJour(
        m_documents.document(QStringLiteral("boutiques/%1/ventes/%2").arg(boutiqueId, venteId)),
        Carte{{QStringLiteral("statut_livraison"), QStringLiteral("livre")},
              {QStringLiteral("appareil_id"), AppareilIdService::identifiantOuInconnu()},
              {QStringLiteral("auteur_id"), auteurId},
              {QStringLiteral("modif_timestamp"), heureServeur()}});
    co_await std::move(ecriture);
}

QCoro::Task<>
VenteRepository::annulerVenteConflitStock(QString auteurId, QString boutiqueId, QString venteId) const
{
    const RefDocument vente =
        m_documents.document(QStringLiteral("boutiques/%1/ventes/%2").arg(boutiqueId, venteId));
    // Another device may have revalidated it since: a validated sale is cancelled with its refund only.
    QCoro::Task<> transaction = m_documents.executerTransaction([=](TransactionCloud& t) -> QCoro::Task<> {
        QCoro::Task<InstantaneDocument> lecture = t.lire(vente);
        const InstantaneDocument lue = co_await std::move(lecture);
        // A sale without a stored document counts as still in conflict and so passes both tests
        // below.
        const QString statut = lue.existe() ? AppVenteResume::depuisFirestore(venteId, lue.donnees()).statut
                                            : QStringLiteral("conflit_stock");
        // Tested before the general case, which would also refuse a cancelled sale but with the
        // message asking to refresh it.
        if (statut == QLatin1String("annulee"))
            throw Erreur(QStringLiteral("Cette vente est déjà annulée."));
        if (statut != QLatin1String("conflit_stock"))
            throw Erreur(QStringLiteral(
                "Cette vente n'est plus en conflit de stock : actualisez-la avant de l'annuler."));
        // No balance, credit note or journal entry is touched here, unlike annulerVente.
        t.mettreAJour(vente, Carte{{QStringLiteral("statut"), QStringLiteral("annulee")},
                                   {QStringLiteral("auteur_id"), auteurId},
                                   {QStringLiteral("modif_timestamp"), heureServeur()}});
    });
    co_await std::move(transaction);
}
