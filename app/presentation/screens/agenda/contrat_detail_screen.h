#pragma once

#include <map>
#include <optional>

#include <QByteArray>
#include <QCoroTask>
#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QString>

#include "app/data/models/agenda/app_contrat.h"
#include "platform/state/flux.h"
#include "platform/state/vue_observatrice.h"

class QVBoxLayout;

// "Détail du contrat", followed live: its title ("titreContrat"), status chip ("statutContrat"), text,
// "Signataires (n/4)" and one row per signatory ("ligneSignataire": "etatSignataire", "signer" for a
// pending level-1 signatory, "viaEspaceClient" for level 2), "Voir le PDF" ("voirPdf", stored then
// printed) and "Partager" ("partagerPdf", saved where the user says, nothing stored), "occupe" while
// either runs. Signing opens "Signature" ("dialogueSignature") with the pad on the temporary document
// {contratId}_sig{index}. While online, a pending level-1 signature left on its temporary document (taken
// offline and replayed since) is recorded once per opening and signatory, and again each time the backend
// shows it landing there, so the screen that stays signs when the replay ends. An id without document
// shows "Contrat introuvable." once the backend has said so.
class ContratDetailScreen final : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ContratDetailScreen)

public:
    ContratDetailScreen(Conteneur& conteneur, QString contratId, QWidget* parent = nullptr);
    ~ContratDetailScreen() override;

    // The signing dialog while it is open (a test seam), else null.
    QDialog* dialogueSignature() const { return m_dialogue; }

private:
    void construire(Lecteur& l);
    void suivre(const QString& boutiqueId);
    void afficher();
    QWidget* contenu(const AppContrat& contrat);
    QWidget* ligneSignataire(const AppSignataire& signataire, int index, QWidget* parent);
    QWidget* actionsPdf(QWidget* parent);

    QString idTemporaire(int index) const;
    QCoro::Task<> _ouvrirPadSignature(int index);
    // The pad's on-done step; closes the dialog at its end.
    QCoro::Task<> terminerSignature(QString boutiqueId, int index, QString personneId);
    // Calls signerContratNiveau1 for the signature of the temporary document, then deletes it. False
    // when the document holds no signature (nothing called, nothing deleted); a refusal of the function
    // is shown and the document deleted, unless `reprise` and the signatory is signed by then (the
    // replay of the queue signed first); any other failure goes to the caller, the document kept.
    QCoro::Task<bool>
    enregistrerSignature(QString boutiqueId, int index, QString personneId, bool reprise = false);
    void reprendreSignaturesEnAttente();
    // Follows the temporary documents of the pending level-1 signatories, and the signatures queued
    // for them.
    void suivreTemporaires();
    void suivreFile(int index);
    QCoro::Task<> reprendreSignature(QString boutiqueId, int index, QString personneId);

    QCoro::Task<QByteArray> construirePdf(QString boutiqueId, AppContrat contrat);
    QCoro::Task<> _genererPdf();
    QCoro::Task<> _partagerPdf();
    // Built from the contract shown, then stored, recorded and printed, or else shared.
    QCoro::Task<> produirePdf(bool stocker);
    void definirOccupe(bool occupe);

    QString m_contratId;
    std::optional<QString> m_boutique;
    std::optional<bool> m_permis;
    bool m_enLigne = false;
    std::optional<AppContrat> m_contrat;
    bool m_introuvable = false;
    bool m_occupe = false;
    // Signatories whose pad is open, and those whose signature is being recorded here.
    QSet<int> m_padsOuverts;
    QSet<int> m_enregistrements;
    // Signatories already looked at for a signature left behind, since the screen opened or came online.
    QSet<int> m_reprisesTentees;
    // Signatories being looked at now, and the one whose pad was asked for meanwhile.
    QSet<int> m_reprisesEnCours;
    std::optional<int> m_padDemande;
    Abonnement m_suivi;
    std::map<int, Abonnement> m_suivisTemporaires;
    std::map<int, Abonnement> m_suivisFile;
    // Signatories whose signature waits in the queue: signing again would queue a second one.
    QSet<int> m_signaturesEnFile;
    QPointer<QDialog> m_dialogue;
    QVBoxLayout* m_zoneCorps = nullptr;
    QPointer<QWidget> m_corps;
};
