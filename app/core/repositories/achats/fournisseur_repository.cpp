/*
 * Lists, creates and updates a shop's suppliers, and pays off what the shop owes them. Creation
 * and modification build one map of texts and hand it to the offline writer inherited from
 * DepotHorsLigne; ecrireLocal turns such a map into the cache row that the adaptive stream reads
 * back, while the other streams follow the cloud documents. A repayment runs in a fixed order:
 * checks, treasury exit on the server, then the debt commit. The exit and the commit are separate
 * writes, so a server error in the second is reported with an alert and its own message.
 */
#include "app/core/repositories/achats/fournisseur_repository.h"

#include <cmath>

#include "app/core/services/appel_fonction_serveur.h"
#include "app/core/services/remboursement_rest_service.h"
#include "app/core/services/rest/firestore_rest_commit_service.h"
#include "app/core/services/rest/firestore_rest_write_service.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/fournisseurs_dao.h"
#include "app/data/models/commun/ecriture_champs.h"
#include "app/data/repositories/ecoute_collection.h"
#include "app/data/repositories/reference/devise_repository.h"
#include "app/domain/entities/lecture_champs.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/instantanes.h"
#include "platform/system/horloge.h"
#include "platform/values/montant_mineur.h"

namespace
{
const QString collectionFournisseurs = QStringLiteral("fournisseurs");

// Builds the part of the document that creation and modification share. An absent optional text
// still gets its key, with null as the value, so a modification given no telephone clears the
// stored one instead of leaving it as it was. Status and debt have no key here: creerFournisseur
// adds them itself, and a modification carries neither.
Carte champsTextes(const QString& raisonSociale,
                   const std::optional<QString>& contact,
                   const std::optional<QString>& telephone,
                   const std::optional<QString>& email,
                   const std::optional<QString>& pays,
                   const std::optional<QString>& devise,
                   const std::optional<QString>& conditionsPaiement)
{
    Carte donnees{{QStringLiteral("raison_sociale"), raisonSociale}};
    insererTextesOuNul(donnees, {{QStringLiteral("contact"), contact},
                                 {QStringLiteral("telephone"), telephone},
                                 {QStringLiteral("email"), email},
                                 {QStringLiteral("pays"), pays},
                                 {QStringLiteral("devise"), devise},
                                 {QStringLiteral("conditions_paiement"), conditionsPaiement}});
    return donnees;
}
} // namespace

// Only this text form carries the prefix; message() still returns the bare sentence.
QString ErreurRemboursementDette::texte() const
{
    return QStringLiteral("Exception: ") + message();
}

// Uses the tolerant listener, so one malformed supplier does not take the whole list down with it.
Flux<QList<AppFournisseur>> FournisseurRepository::ecouterFournisseurs(const QString& boutiqueId) const
{
    return ecouterCollectionLisible<AppFournisseur>(m_documents, chemin(collectionFournisseurs, boutiqueId),
                                                    &AppFournisseur::depuisFirestore);
}

// Yields cache rows rather than AppFournisseur models. They hold what ecrireLocal stores, which
// leaves out the country, the currency and the payment terms.
Flux<QList<FournisseursTableData>>
FournisseurRepository::ecouterFournisseursAdaptatif(const QString& boutiqueId) const
{
    return m_database->fournisseursDao().ecouterFournisseurs(boutiqueId);
}

// Completes the shared texts with the two fields a modification must not carry, the starting
// status and the debt. The id returned by creerHorsLigne is dropped, so a caller finds the new
// supplier through the streams.
QCoro::Task<> FournisseurRepository::creerFournisseur(QString auteurUid,
                                                      QString boutiqueId,
                                                      QString raisonSociale,
                                                      std::optional<QString> contact,
                                                      std::optional<QString> telephone,
                                                      std::optional<QString> email,
                                                      std::optional<QString> pays,
                                                      std::optional<QString> devise,
                                                      std::optional<QString> conditionsPaiement)
{
    Carte donnees = champsTextes(raisonSociale, contact, telephone, email, pays, devise, conditionsPaiement);
    donnees.inserer(QStringLiteral("statut"), QStringLiteral("actif"));
    // The repayment check reads this same field, so a new supplier has a balance of zero to
    // compare with rather than a missing value.
    donnees.inserer(QStringLiteral("solde_dette_enc"), 0);
    QCoro::Task<QString> creation =
        creerHorsLigne(collectionFournisseurs, boutiqueId, std::move(donnees), auteurUid);
    co_await std::move(creation);
}

// Not a coroutine itself: it returns the task of modifierHorsLigne, whose completion and errors
// are the caller's. modifTimestampConnu is passed on without being looked at here.
QCoro::Task<> FournisseurRepository::modifierFournisseur(QString auteurUid,
                                                         QString boutiqueId,
                                                         QString fournisseurId,
                                                         std::optional<Horodatage> modifTimestampConnu,
                                                         QString raisonSociale,
                                                         std::optional<QString> contact,
                                                         std::optional<QString> telephone,
                                                         std::optional<QString> email,
                                                         std::optional<QString> pays,
                                                         std::optional<QString> devise,
                                                         std::optional<QString> conditionsPaiement)
{
    return modifierHorsLigne(
        collectionFournisseurs, boutiqueId, fournisseurId,
        champsTextes(raisonSociale, contact, telephone, email, pays, devise, conditionsPaiement), auteurUid,
        modifTimestampConnu);
}

// Only the status changes: the supplier's document stays, with its debt and its repayments, and
// reactiverFournisseur puts the status back.
QCoro::Task<>
FournisseurRepository::desactiverFournisseur(QString auteurUid, QString boutiqueId, QString fournisseurId)
{
    return ecrireStatut(collectionFournisseurs, boutiqueId, fournisseurId, QStringLiteral("inactif"),
                        auteurUid);
}

QCoro::Task<>
FournisseurRepository::reactiverFournisseur(QString auteurUid, QString boutiqueId, QString fournisseurId)
{
    return ecrireStatut(collectionFournisseurs, boutiqueId, fournisseurId, QStringLiteral("actif"),
                        auteurUid);
}

// Reads the sub-collection under the supplier's document that appliquerDetteParRest names for its
// repayment documents; the two names must stay the same. It goes through ecouterCollection, not
// the tolerant variant used for the supplier list.
Flux<QList<AppRemboursementDette>>
FournisseurRepository::ecouterRemboursementsDette(const QString& boutiqueId,
                                                  const QString& fournisseurId) const
{
    return ecouterCollection<AppRemboursementDette>(m_documents,
                                                    chemin(collectionFournisseurs, boutiqueId) +
                                                        QLatin1Char('/') + fournisseurId +
                                                        QStringLiteral("/remboursements_dette"),
                                                    &AppRemboursementDette::depuisFirestore);
}

// Everything that can be refused is refused before the treasury exit, because nothing here undoes
// that exit once it is recorded. With a debt of 100 and a repayment of 40, the checks pass, 40
// leaves the treasury, then the debt goes down to 60. Swapping the last two steps would change
// what the alert and the final error have to say.
QCoro::Task<> FournisseurRepository::enregistrerRemboursementDette(QString auteurUid,
                                                                   QString boutiqueId,
                                                                   QString fournisseurId,
                                                                   QString mode,
                                                                   Nombre montant,
                                                                   std::optional<QString> notes)
{
    // Read once, then used both for the checks and for the debt step, so that the two work on the
    // same number of decimals.
    QCoro::Task<int> lectureDecimales = decimalesDeviseBoutique(m_documents, boutiqueId);
    const int decimales = co_await std::move(lectureDecimales);
    // The sign is tested on the amount in the currency's minor units, not on the raw number: with
    // 2 decimals, 0.001 is less than one unit and counts as zero, so it is refused.
    if (!MontantMineur(montant, decimales).estPositif())
        throw ErreurRemboursementDette(QStringLiteral("Le montant doit être positif."));
    RefDocument document =
        m_documents.collection(chemin(collectionFournisseurs, boutiqueId)).document(fournisseurId);
    // This read serves the checks only; the debt step is given the path of the document, not this
    // balance.
    QCoro::Task<InstantaneDocument> lecture = m_documents.lire(std::move(document));
    const InstantaneDocument fournisseur = co_await std::move(lecture);
    if (!fournisseur.existe())
        throw ErreurRemboursementDette(QStringLiteral("Fournisseur introuvable."));
    // As stored, to the millionth, as the repayment itself compares it.
    const MontantMineur solde =
        MontantMineur::depuisValeur(fournisseur.champ(QStringLiteral("solde_dette_enc")), decimalesQuantite);
    // The amount is first brought to the currency's decimals, then to the scale of the balance,
    // since the two must share a scale to be compared. With 2 decimals, 12.5 is 1250 minor units,
    // goes back to 12.5 and is compared as 12500000 millionths.
    const MontantMineur demande(MontantMineur(montant, decimales).versNombre(), decimalesQuantite);
    // A returned text is the reason for the refusal and goes to the caller unchanged; no text
    // means the repayment may go on.
    if (const auto refus = verifierMontantRemboursement(false, QStringLiteral("dette"), demande, solde))
        throw ErreurRemboursementDette(*refus);

    const QString motifNotes = QStringLiteral("Remboursement dette fournisseur");
    // Only the mode "especes" takes the money from the till; every other mode counts as a bank
    // exit. The caller's notes are appended to the fixed reason, which is therefore present in the
    // movement even without notes.
    const Carte arguments{
        {QStringLiteral("boutiqueId"), boutiqueId},
        {QStringLiteral("type"), QStringLiteral("sortie")},
        {QStringLiteral("source"),
         mode == QLatin1String("especes") ? QStringLiteral("caisse") : QStringLiteral("bancaire")},
        {QStringLiteral("destination"), QStringLiteral("administration")},
        {QStringLiteral("montant"), montant.versValeur()},
        {QStringLiteral("notes"), notes ? motifNotes + QStringLiteral(" — ") + *notes : motifNotes},
        {QStringLiteral("appareilId"), AppareilIdService::identifiantOuInconnu()}};
    // A failure here leaves the method at once, with the debt untouched and no alert. Past this
    // point the money is recorded as gone, and errors need the handling below.
    QCoro::Task<Carte> sortie =
        AppelFonctionServeur::appeler(QStringLiteral("enregistrerMouvementTresorerie"), arguments,
                                      ErreurFonctionServeur::avertissementPaiements);
    co_await std::move(sortie);

    // The error is copied out of the handler because C++ does not allow co_await inside a catch
    // block, and writing the alert has to be awaited.
    std::optional<ErreurFonctionServeur> echec;
    try {
        QCoro::Task<> dette =
            appliquerDetteParRest(auteurUid, boutiqueId, fournisseurId, mode, montant, decimales, notes);
        co_await std::move(dette);
    } catch (const ErreurFonctionServeur& e) {
        echec = e;
    }
    if (!echec)
        co_return;
    // Holds what is needed to correct the debt by hand: the amount, the supplier's id and the
    // error code. It is created unread and dated by the device clock.
    const Carte alerte{
        {QStringLiteral("type"), QStringLiteral("alerte")},
        {QStringLiteral("boutique_id"), boutiqueId},
        {QStringLiteral("titre"), QStringLiteral("Remboursement dette fournisseur en anomalie")},
        {QStringLiteral("corps"),
         QString(QStringLiteral("Un mouvement de trésorerie de ") + montant.texte() +
                 QStringLiteral(" a été enregistré pour un remboursement de dette au fournisseur ") +
                 fournisseurId + QStringLiteral(", mais la mise à jour de la dette a échoué (") +
                 echec->code() + QStringLiteral("). Vérifiez et ajustez manuellement si nécessaire."))},
        {QStringLiteral("lu"), false},
        {QStringLiteral("date_creation"), m_horloge.maintenant()},
        {QStringLiteral("lien_fournisseur_id"), fournisseurId}};
    // The alert is an extra. If writing it fails too, that second error is swallowed so that the
    // caller still receives the one thrown below, which matters more.
    try {
        QCoro::Task<QString> creation = FirestoreRestWriteService::creerDocument(
            QStringLiteral("boutiques/%1/notifications").arg(boutiqueId), alerte);
        co_await std::move(creation);
    } catch (...) {
    }
    // Keeps the code of the debt failure but puts the warning before its message. Calling the
    // method again would record a second treasury exit for the same repayment, hence the
    // instruction not to start over.
    throw ErreurFonctionServeur(
        echec->code(),
        QStringLiteral("La sortie de trésorerie est enregistrée, mais la dette du fournisseur n'a PAS été "
                       "mise à jour. Ne recommencez pas le remboursement : ajustez manuellement ou "
                       "contactez le support. ") +
            echec->message(),
        false, ErreurFonctionServeur::avertissementPaiements);
}

QCoro::Task<> FournisseurRepository::appliquerDetteParRest(QString auteurUid,
                                                           QString boutiqueId,
                                                           QString fournisseurId,
                                                           QString mode,
                                                           Nombre montant,
                                                           int decimales,
                                                           std::optional<QString> notes)
{
    // Tells the shared repayment service which balance field to lower and which sub-collection
    // receives the repayment. The values are the same for every supplier, so they are built on the
    // first call and kept.
    static const RemboursementRestService::Solde dette{
        QStringLiteral("solde_dette_enc"), QStringLiteral("remboursements_dette"),
        QStringLiteral("Fournisseur"), QStringLiteral("dette")};
    QCoro::Task<> application = RemboursementRestService::rembourser(
        dette, chemin(collectionFournisseurs, boutiqueId) + QLatin1Char('/') + fournisseurId, auteurUid, mode,
        montant, notes, decimales);
    co_await std::move(application);
}

// Mirrors a supplier map into the local cache. The row is filled completely before the single
// upsert at the end, and the status is the one field whose source depends on modification.
QCoro::Task<>
FournisseurRepository::ecrireLocal(QString boutiqueId, QString id, Carte donnees, bool modification)
{
    const QString quoi = QStringLiteral("Fournisseur");
    FournisseursTableCompanion ligne;
    ligne.id = id;
    ligne.boutiqueId = boutiqueId;
    ligne.raisonSociale = lireTexte(donnees, QStringLiteral("raison_sociale"), {}, quoi);
    lireTextesOptionnels(ligne, donnees, quoi,
                         {{QStringLiteral("contact"), &FournisseursTableCompanion::contact},
                          {QStringLiteral("telephone"), &FournisseursTableCompanion::telephone},
                          {QStringLiteral("email"), &FournisseursTableCompanion::email}});
    // A creation writes the map's status; a modification keeps the cached one, and inserts a row not
    // cached yet as active.
    if (modification) {
        // The map of a modification comes from champsTextes and has no status, so the cached row
        // has to be read before it is overwritten. Otherwise changing the telephone of an inactive
        // supplier would show it as active again.
        QCoro::Task<std::optional<FournisseursTableData>> lecture =
            ligneEnCache(m_database->fournisseursDao().ecouterFournisseurs(boutiqueId), id);
        const std::optional<FournisseursTableData> existante = co_await std::move(lecture);
        ligne.statut = existante ? existante->statut : QStringLiteral("actif");
    } else {
        ligne.statut = lireTexte(donnees, QStringLiteral("statut"), QStringLiteral("actif"), quoi);
    }
    QCoro::Task<> ecriture = m_database->fournisseursDao().upsertFournisseur(ligne);
    co_await std::move(ecriture);
}
