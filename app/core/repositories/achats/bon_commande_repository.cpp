/*
 * Writes, reads and follows the purchase orders stored under a shop. Creation goes through the
 * numbering REST service, draft edits through a transaction that rereads the status, and
 * confirmation and cancellation through plain updates. Creation and draft edits then refresh the
 * cached REST list, which is found by the author and cleListeRest(). A creation that was put off
 * is replayed through creerBonCommande() itself, with a document identifier derived from its
 * provisional number.
 */
#include "app/core/repositories/achats/bon_commande_repository.h"

#include "app/core/services/rest/creation_numerotee_rest_service.h"
#include "app/core/services/rest/firestore_rest_commit_service.h"
#include "app/core/services/rest/firestore_rest_lecture_service.h"
#include "app/core/services/rest/registre_listes_rest.h"
#include "app/core/sync/operation_rejouee.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/models/commun/ecriture_champs.h"
#include "app/data/repositories/champs_audit.h"
#include "app/data/repositories/ecoute_collection.h"
#include "app/data/repositories/segment_chemin.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/instantanes.h"
#include "platform/cloud/transaction_cloud.h"
#include "platform/system/horloge.h"

namespace
{
QString cheminBoutique(const QString& boutiqueId)
{
    return QStringLiteral("boutiques/") + boutiqueId;
}

QString cheminBonsCommande(const QString& boutiqueId)
{
    return cheminBoutique(boutiqueId) + QStringLiteral("/bons_commande");
}
// The draft's update, after checking in the transaction that it still is one.
QCoro::Task<> ecrireSiBrouillon(TransactionCloud& transaction, RefDocument document, Carte champs)
{
    // Reading through the transaction ties the update to the status seen here, so an order
    // confirmed in the meantime is not edited on the strength of an old read.
    const InstantaneDocument lu = co_await transaction.lire(document);
    const Valeur statut = lu.champ(QStringLiteral("statut"));
    // A status that is absent or not text counts as a draft; a missing document does not. An
    // existing order without a status is updated, while a confirmed one throws.
    if (!lu.existe() || (statut.estTexte() && statut.versTexte() != AppBonCommande::brouillon))
        throw Erreur(
            QStringLiteral("Ce bon de commande n'est plus un brouillon : il ne peut plus être modifié."));
    transaction.mettreAJour(document, std::move(champs));
}
} // namespace

BonCommandeRepository::BonCommandeRepository(BaseDocuments& documents, const Horloge& horloge)
    : m_documents(documents)
    , m_horloge(horloge)
{
}

// The parameters are taken by value because the coroutine still uses them after it has been
// suspended, when the caller's own objects may be gone.
QCoro::Task<> BonCommandeRepository::creerBonCommande(QString auteurUid,
                                                      QString boutiqueId,
                                                      QString fournisseurId,
                                                      QList<AppLigneBonCommande> lignes,
                                                      Nombre totalEnc,
                                                      std::optional<QString> notes,
                                                      std::optional<QString> numeroBcProvisoireOrigine,
                                                      std::optional<QString> idPredefini)
{
    QList<Carte> cartes;
    for (const AppLigneBonCommande& ligne : lignes)
        cartes.append(ligne.versFirestore());
    Carte donnees;
    donnees.inserer(QStringLiteral("numero_bc_provisoire"), texteOuNul(numeroBcProvisoireOrigine));
    donnees.inserer(QStringLiteral("fournisseur_id"), fournisseurId);
    donnees.inserer(QStringLiteral("statut"), AppBonCommande::brouillon);
    // An explicit null, so the field exists from the start; confirmerBonCommande() later replaces
    // it with the server's time.
    donnees.inserer(QStringLiteral("date_confirmation"), Valeur());
    donnees.inserer(QStringLiteral("lignes"), listeDeCartes(cartes));
    donnees.inserer(QStringLiteral("total_enc"), totalEnc.versValeur());
    donnees.inserer(QStringLiteral("notes"), texteOuNul(notes));
    ajouterAuteur(donnees, auteurUid);
    // An identifier given by the caller wins, which lets a replay aim at the same document each
    // time. The generated one is computed in either case, as an argument of value_or().
    const QString documentId = idPredefini.value_or(FirestoreRestCommitService::genererId());
    // For shop b1 the order goes to boutiques/b1/bons_commande and the counter is
    // boutiques/b1/compteurs/bons_commande. The final number is not among the fields above: the
    // service is given the name of its field. It also receives a pointer to the clock, which must
    // stay alive until the creation ends.
    QCoro::Task<QString> creation = CreationNumeroteeRestService::creer(
        AppareilIdService::identifiantOuInconnu(), QStringLiteral("numero_bc"),
        cheminBonsCommande(boutiqueId),
        cheminBoutique(boutiqueId) + QStringLiteral("/compteurs/bons_commande"), documentId,
        std::move(donnees), QStringLiteral("BC"), &m_horloge);
    co_await std::move(creation);
    // Reached only when the creation succeeded; a failure leaves through the wait above and the
    // list is not refreshed.
    RegistreListesRest::rafraichirSiExiste(auteurUid, cleListeRest(boutiqueId));
}

QCoro::Task<> BonCommandeRepository::modifierBrouillon(QString auteurUid,
                                                       QString boutiqueId,
                                                       QString bcId,
                                                       QString fournisseurId,
                                                       QList<AppLigneBonCommande> lignes,
                                                       Nombre totalEnc,
                                                       std::optional<QString> notes)
{
    QList<Carte> cartes;
    for (const AppLigneBonCommande& ligne : lignes)
        cartes.append(ligne.versFirestore());
    // Only the editable fields are named. An update leaves the others as they are, so the status,
    // the order number and the confirmation date are kept.
    Carte champs;
    champs.inserer(QStringLiteral("fournisseur_id"), fournisseurId);
    champs.inserer(QStringLiteral("lignes"), listeDeCartes(cartes));
    champs.inserer(QStringLiteral("total_enc"), totalEnc.versValeur());
    champs.inserer(QStringLiteral("notes"), texteOuNul(notes));
    ajouterChampsAudit(champs, auteurUid);
    const RefDocument document = m_documents.collection(cheminBonsCommande(boutiqueId)).document(bcId);
    // The lambda owns copies of the reference and the fields, and passes on a fresh copy at each
    // call. If the transaction is run again, it starts from intact fields although
    // ecrireSiBrouillon() moves its own.
    QCoro::Task<> transaction = m_documents.executerTransaction(
        [document, champs](TransactionCloud& t) { return ecrireSiBrouillon(t, document, champs); });
    co_await std::move(transaction);
    RegistreListesRest::rafraichirSiExiste(auteurUid, cleListeRest(boutiqueId));
}

QCoro::Task<> BonCommandeRepository::confirmerBonCommande(QString auteurUid, QString bcId, QString boutiqueId)
{
    Carte champs;
    champs.inserer(QStringLiteral("statut"), AppBonCommande::confirme);
    // The server fills in this date when it writes, so the device's clock has no influence on it.
    champs.inserer(QStringLiteral("date_confirmation"), Sentinelle::heureServeur());
    ajouterChampsAudit(champs, auteurUid);
    QCoro::Task<> ecriture = m_documents.mettreAJour(
        m_documents.collection(cheminBonsCommande(boutiqueId)).document(bcId), std::move(champs));
    co_await std::move(ecriture);
}

QCoro::Task<> BonCommandeRepository::annulerBonCommande(QString auteurUid, QString bcId, QString boutiqueId)
{
    // Not a coroutine itself: the document reference is built before the task is returned, so the
    // two identifiers are not needed afterwards. The author is moved into the task.
    return ecrireStatut(m_documents, m_documents.collection(cheminBonsCommande(boutiqueId)).document(bcId),
                        AppBonCommande::annule, std::move(auteurUid));
}

QString BonCommandeRepository::genererNumeroBcProvisoire() const
{
    // Hyphens are removed before the cut, so the eight characters kept all come from the
    // identifier proper. Device a1b2-c3d4-e5f6 at 1700000000000 ms gives
    // PROV-a1b2c3d4-1700000000000. A device without an identifier uses the word "appareil", which
    // is exactly eight letters long and passes through unchanged.
    const QString appareil = AppareilIdService::identifiant().value_or(QStringLiteral("appareil"));
    return QStringLiteral("PROV-") + QString(appareil).remove(QLatin1Char('-')).left(8) + QLatin1Char('-') +
           QString::number(m_horloge.maintenant().millisecondes());
}

Flux<QList<AppBonCommande>> BonCommandeRepository::ecouterBonsCommande(const QString& boutiqueId) const
{
    return ecouterCollection<AppBonCommande>(m_documents, cheminBonsCommande(boutiqueId),
                                             &AppBonCommande::depuisFirestore);
}

QCoro::Task<ResultatChargement<AppBonCommande>>
BonCommandeRepository::lireBonsCommandeRest(QString boutiqueId) const
{
    // The same limit is sent with the request and reported in the result, so a screen can name the
    // limit that was really applied.
    OptionsLectureCollection options;
    options.limite = limiteListeRest;
    options.triChamp = QStringLiteral("date_creation");
    const ResultatListeRest lu = co_await FirestoreRestLectureService::lireCollection(
        QStringLiteral("bons_commande"), cheminBoutique(boutiqueId), std::move(options));
    ResultatChargement<AppBonCommande> resultat;
    for (const DocumentRestListe& document : lu.documents)
        resultat.elements.append(AppBonCommande::depuisFirestore(document.id, document.champs));
    resultat.limite = limiteListeRest;
    // Taken from what the read reports, not from comparing the number of elements with the limit.
    resultat.limiteAtteinte = lu.aSuite;
    co_return resultat;
}

QString BonCommandeRepository::cleListeRest(const QString& boutiqueId)
{
    // A list is refreshed after a write only if it was registered under this same text,
    // bons_commande/b1 for shop b1. Changing the format means changing it for whoever registers
    // the list too.
    return QStringLiteral("bons_commande/") + boutiqueId;
}

QCoro::Task<> BonCommandeRepository::rejouerCreationBc(OperationRejouee operation)
{
    const AppBonCommande bc = AppBonCommande::depuisPayloadEnAttente(0, operation.payload, m_horloge);
    std::optional<QString> id;
    // The same pending operation always gives the same document identifier, so replaying it twice
    // does not aim at two documents: PROV-a1b2c3d4-1700000000000 becomes
    // bc-PROV-a1b2c3d4-1700000000000. Without a provisional number, id stays empty and
    // creerBonCommande() generates one.
    if (bc.numeroBcProvisoire) {
        id = QStringLiteral("bc-") + *bc.numeroBcProvisoire;
        // The number comes from the stored payload and becomes part of a document path, so it is
        // checked before any write starts.
        exigerSegmentChemin(*id, QStringLiteral("numero_bc_provisoire"));
    }
    // The shop comes from the operation, not from the decoded order. A missing author is passed as
    // an empty text, and the provisional number is stored again in the new document, which keeps
    // the link with the order as first entered.
    QCoro::Task<> creation =
        creerBonCommande(bc.auteurId.value_or(QString()), operation.boutiqueId, bc.fournisseurId, bc.lignes,
                         bc.totalEnc, bc.notes, bc.numeroBcProvisoire, id);
    co_await std::move(creation);
}
