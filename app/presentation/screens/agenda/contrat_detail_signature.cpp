/*
 * Collects a signature on a temporary document, has a server function record it in the contract,
 * and deletes the temporary document afterwards. The direct path goes from _ouvrirPadSignature to
 * terminerSignature when the pad is done; the recovery path goes from reprendreSignaturesEnAttente
 * to reprendreSignature for a signature left behind, and both meet in enregistrerSignature. Three
 * sets of indexes keep the paths apart: m_padsOuverts, m_enregistrements and m_reprisesEnCours. An
 * index must leave its set when its step ends, or that signatory stays blocked.
 */
#include <QDebug>
#include <QDialog>
#include <QVBoxLayout>

#include "app/core/services/appel_fonction_serveur.h"
#include "app/core/services/ecriture_kit.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/local/daos/operations_en_attente_constantes.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/data/sources/contexte_application.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/screens/agenda/contrat_detail_screen.h"
#include "app/presentation/widgets/champs/signature_pad_widget.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/instantanes.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"
#include "platform/values/erreur.h"
#include "platform/values/texte_erreur.h"
#include "platform/values/valeur.h"

// The temporary document sits beside the contract in the same collection: for contract "abc" and
// index 1 its id is "abc_sig1".
QString ContratDetailScreen::idTemporaire(int index) const
{
    return m_contratId + QStringLiteral("_sig") + QString::number(index);
}

QCoro::Task<> ContratDetailScreen::_ouvrirPadSignature(int index)
{
    if (m_reprisesEnCours.contains(index)) {
        // The pad opens once the look for a signature left behind ends without finding one.
        m_padDemande = index;
        co_return;
    }
    const std::optional<QString> boutique = m_boutique;
    // m_dialogue allows one dialog at a time, whoever signs. m_padsOuverts covers the gap before
    // the dialog exists, while the temporary document is being written, so a second click for the
    // same signatory does nothing. The index is checked again because the list may have changed
    // since the button was drawn.
    if (!boutique || !conteneur().lire(firebaseAuthProvider)->utilisateurActuel() || !m_contrat ||
        index >= m_contrat->signataires.size() || m_dialogue || m_padsOuverts.contains(index) ||
        m_enregistrements.contains(index))
        co_return;
    QPointer<ContratDetailScreen> moi(this);
    // Copied now, so the signature is recorded for the person the pad was opened for even if a
    // later reading changes the list.
    const QString personneId = m_contrat->signataires.at(index).personneId;
    const QString temporaire = idTemporaire(index);
    BaseDocuments* documents = conteneur().lire(firestoreProvider);
    m_padsOuverts.insert(index);
    try {
        // Offline the write is kept by the kit and the pad opens at once.
        QCoro::Task<IssueEcritureKit> ecriture = attendreEcritureKit(
            *contexteApplication().kit,
            documents->definir(
                documents->document(QStringLiteral("boutiques/%1/contrats/%2").arg(*boutique, temporaire)),
                Carte{{QStringLiteral("temporaire"), true}}));
        co_await std::move(ecriture);
    } catch (...) {
        if (moi) {
            // Without this removal a failed write would leave the signatory marked as having an
            // open pad, and further clicks would be ignored.
            m_padsOuverts.remove(index);
            afficherMessage(moi, QStringLiteral("Erreur : ") + texteErreur(std::current_exception()));
        }
        co_return;
    }
    if (!moi)
        co_return;
    auto* dialogue = new QDialog(this);
    dialogue->setObjectName(QStringLiteral("dialogueSignature"));
    dialogue->setWindowTitle(QStringLiteral("Signature"));
    auto* disposition = new QVBoxLayout(dialogue);
    // The pad can report after the screen has gone, so its callback goes through the guarded
    // pointer. It starts terminerSignature and returns at once, leaving the dialog open until the
    // recording ends.
    auto* pad = new SignaturePadWidget(
        conteneur(), *boutique, QStringLiteral("contrats"), temporaire, [moi, boutique, index, personneId] {
            if (moi)
                lancerDetache(moi->terminerSignature(*boutique, index, personneId), moi);
        });
    disposition->addWidget(pad);
    dialogue->resize(600, 420);
    // Set before waiting, because terminerSignature closes the dialog through this member.
    m_dialogue = dialogue;
    // Resumes when the dialog closes, whether terminerSignature accepted it or the user dismissed
    // it.
    co_await ouvrirEtAttendre(dialogue);
    if (!moi)
        co_return;
    m_padsOuverts.remove(index);
    // The QPointer turns null if the dialog was destroyed during the wait, and the comparison then
    // fails, so it is not deleted again.
    if (dialogue == m_dialogue) {
        m_dialogue->deleteLater();
        m_dialogue.clear();
    }
}

// Closes the dialog whatever the outcome, after showing an error if there was one. The boolean
// result is ignored here: false means the temporary document held no signature, which still ends
// the signing.
QCoro::Task<> ContratDetailScreen::terminerSignature(QString boutiqueId, int index, QString personneId)
{
    QPointer<ContratDetailScreen> moi(this);
    // The arrival of the signature can also wake the follower of the temporary document. This mark
    // makes reprendreSignaturesEnAttente skip the signatory, so the server function is not called
    // twice.
    m_enregistrements.insert(index);
    std::optional<QString> echec;
    try {
        QCoro::Task<bool> enregistrement = enregistrerSignature(boutiqueId, index, personneId);
        co_await std::move(enregistrement);
    } catch (...) {
        echec = QStringLiteral("Erreur : ") + texteErreur(std::current_exception());
    }
    if (!moi)
        co_return;
    m_enregistrements.remove(index);
    if (echec)
        afficherMessage(this, *echec);
    // Accepting the dialog resumes _ouvrirPadSignature, which clears the open-pad mark and deletes
    // the dialog.
    if (m_dialogue)
        m_dialogue->accept();
}

QCoro::Task<bool>
ContratDetailScreen::enregistrerSignature(QString boutiqueId, int index, QString personneId, bool reprise)
{
    QPointer<ContratDetailScreen> moi(this);
    BaseDocuments* documents = conteneur().lire(firestoreProvider);
    // Copied with the other inputs before the first suspension: the recording carries on if the
    // screen is destroyed, and only the final message needs it alive.
    const QString contratId = m_contratId;
    const RefDocument temporaire =
        documents->document(QStringLiteral("boutiques/%1/contrats/%2").arg(boutiqueId, idTemporaire(index)));
    QCoro::Task<InstantaneDocument> lecture = documents->lire(temporaire);
    const InstantaneDocument lu = co_await std::move(lecture);
    // A document freshly created for the pad holds just "temporaire", so it ends here with false,
    // as does a missing one.
    if (!lu.existe() || !lu.donnees().valeur(QStringLiteral("signature_url")).estTexte())
        co_return false;
    const Carte arguments{{QStringLiteral("boutiqueId"), boutiqueId},
                          {QStringLiteral("contratId"), contratId},
                          {QStringLiteral("indexSignataire"), qint64(index)},
                          {QStringLiteral("personneId"), personneId},
                          {QStringLiteral("appareilId"), AppareilIdService::identifiantOuInconnu()}};
    // Only an error raised by the server function counts as a refusal. Another exception leaves
    // the method before the deletion, so the signature stays available for a later attempt.
    std::optional<QString> refus;
    try {
        QCoro::Task<Carte> appel =
            CloudFunctionsRestService::call(QStringLiteral("signerContratNiveau1"), arguments);
        co_await std::move(appel);
    } catch (const CloudFunctionRestException& e) {
        refus = QStringLiteral("Erreur : ") + e.message();
    }
    // The contract is read again to tell a real refusal from one caused by a signature already
    // recorded. If signatory 1 is signed in the fresh copy, the refusal is dropped and no message
    // appears.
    if (refus && reprise) {
        QCoro::Task<InstantaneDocument> relecture = documents->lire(
            documents->document(QStringLiteral("boutiques/%1/contrats/%2").arg(boutiqueId, contratId)));
        const InstantaneDocument contrat = co_await std::move(relecture);
        // value(index) gives a default signatory when the index is out of range. A contract that
        // cannot be decoded leaves the refusal standing.
        try {
            if (contrat.existe() &&
                AppContrat::depuisFirestore(contratId, contrat.donnees()).signataires.value(index).estSigne())
                refus.reset();
        } catch (const ErreurValeur&) {
        }
    }
    QCoro::Task<> suppression = documents->supprimer(temporaire);
    co_await std::move(suppression);
    if (refus && moi)
        afficherMessage(moi, *refus);
    // True means the temporary document has been dealt with, even after a refusal.
    // reprendreSignature therefore does not open a requested pad in that case.
    co_return true;
}

// Brings the subscriptions in line with the current contract and can be called at every reading:
// those already in place are kept, missing ones are added, and those of signatories now signed or
// no longer at level 1 are erased.
void ContratDetailScreen::suivreTemporaires()
{
    if (!m_boutique || !m_contrat || !m_permis.value_or(false)) {
        m_suivisTemporaires.clear();
        m_suivisFile.clear();
        return;
    }
    BaseDocuments* documents = conteneur().lire(firestoreProvider);
    QPointer<ContratDetailScreen> moi(this);
    for (int i = 0; i < m_contrat->signataires.size(); ++i) {
        const AppSignataire& s = m_contrat->signataires.at(i);
        if (s.estSigne() || s.niveauSignature != 1) {
            m_suivisTemporaires.erase(i);
            m_suivisFile.erase(i);
            continue;
        }
        if (m_suivisTemporaires.count(i))
            continue;
        suivreFile(i);
        // The entry exists before the subscription is made, so a repeated call already counts it.
        // A std::map keeps this reference valid when other entries are added.
        Abonnement& suivi = m_suivisTemporaires[i];
        suivi =
            documents
                ->ecouter(documents->document(
                    QStringLiteral("boutiques/%1/contrats/%2").arg(*m_boutique, idTemporaire(i))))
                .ecouter(
                    [moi, i](const InstantaneDocument& lu) {
                        // A signature the backend holds: the replay has stored it since the last look.
                        if (!moi || lu.metadonnees().depuisCache || lu.metadonnees().ecrituresEnAttente ||
                            !lu.existe() || !lu.donnees().valeur(QStringLiteral("signature_url")).estTexte())
                            return;
                        // Deferred to the event loop because the call leads back to
                        // suivreTemporaires, which may erase the very subscription whose callback
                        // is running.
                        QMetaObject::invokeMethod(
                            moi,
                            [moi, i] {
                                if (!moi)
                                    return;
                                // The first look usually finds nothing and leaves its mark;
                                // without removing it the newly arrived signature would be
                                // skipped.
                                moi->m_reprisesTentees.remove(i);
                                moi->reprendreSignaturesEnAttente();
                            },
                            Qt::QueuedConnection);
                    },
                    [](std::exception_ptr) {});
    }
}

// Mirrors the local queue into m_signaturesEnFile, which hides the "Signer" button. The shop is
// dereferenced unchecked, so the caller must have tested m_boutique, as suivreTemporaires does.
void ContratDetailScreen::suivreFile(int index)
{
    QPointer<ContratDetailScreen> moi(this);
    m_suivisFile[index] =
        conteneur()
            .lire(appDatabaseProvider)
            ->operationsEnAttenteDao()
            .ecouterSignaturePourDocument(*m_boutique, idTemporaire(index))
            .ecouter(
                [moi, index](const std::optional<OperationsEnAttenteTableData>& operation) {
                    // A row that failed for good no longer stands for the signature.
                    const bool enFile =
                        operation && (operation->statut == StatutOperationEnAttente::enAttente ||
                                      operation->statut == StatutOperationEnAttente::enCours);
                    // When the mark already matches the queue there is nothing to redraw. A change
                    // from waiting to in progress, for instance, gives true both times and stops
                    // here.
                    if (!moi || moi->m_signaturesEnFile.contains(index) == enFile)
                        return;
                    if (enFile)
                        moi->m_signaturesEnFile.insert(index);
                    else
                        moi->m_signaturesEnFile.remove(index);
                    QMetaObject::invokeMethod(
                        moi,
                        [moi] {
                            if (moi)
                                moi->afficher();
                        },
                        Qt::QueuedConnection);
                },
                [](std::exception_ptr) {});
}

void ContratDetailScreen::reprendreSignaturesEnAttente()
{
    // Comes before the network test: the temporary documents and the queue are followed offline
    // too, which is when signatures pile up there.
    suivreTemporaires();
    if (!m_enLigne || !m_boutique || !m_contrat || !m_permis.value_or(false))
        return;
    // With signatory 0 signed, 1 unsigned at level 1 and 2 unsigned at level 2, a recovery starts
    // for 1 alone.
    for (int i = 0; i < m_contrat->signataires.size(); ++i) {
        const AppSignataire& s = m_contrat->signataires.at(i);
        if (s.estSigne() || s.niveauSignature != 1 || m_reprisesTentees.contains(i) ||
            m_padsOuverts.contains(i) || m_enregistrements.contains(i))
            continue;
        // Marked before the start, so the next reading of the contract does not launch the same
        // recovery again.
        m_reprisesTentees.insert(i);
        lancerDetache(reprendreSignature(*m_boutique, i, s.personneId), this);
    }
}

// Runs without a dialog, and a failure goes to the log, not to the user. m_enregistrements
// prevents a parallel recording, while m_reprisesEnCours turns a click on "Signer" into a request
// kept in m_padDemande.
QCoro::Task<> ContratDetailScreen::reprendreSignature(QString boutiqueId, int index, QString personneId)
{
    QPointer<ContratDetailScreen> moi(this);
    m_enregistrements.insert(index);
    m_reprisesEnCours.insert(index);
    bool enregistree = false;
    try {
        QCoro::Task<bool> enregistrement = enregistrerSignature(boutiqueId, index, personneId, true);
        enregistree = co_await std::move(enregistrement);
    } catch (...) {
        qWarning().noquote() << QStringLiteral("Signature en attente du contrat non enregistrée : ")
                             << texteErreur(std::current_exception());
    }
    if (!moi)
        co_return;
    // Both marks must go before the pad is requested below: _ouvrirPadSignature returns early
    // while either still holds the index.
    m_enregistrements.remove(index);
    m_reprisesEnCours.remove(index);
    if (m_padDemande == index) {
        m_padDemande.reset();
        // The pad opens if no signature was found or the attempt failed. After a handled signature
        // it would ask the person to sign a second time.
        if (!enregistree)
            lancerDetache(_ouvrirPadSignature(index), this);
    }
}
