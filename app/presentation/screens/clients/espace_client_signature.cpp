// The signing of a contract from the client space: the PIN dialogs, the signature, the server call.
#include <memory>

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/services/appel_fonction_client.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/screens/clients/espace_client_screen.h"
#include "app/presentation/screens/clients/regles_espace_client.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/champs/signature_pad_widget.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/cloud/base_documents.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"

namespace
{

// A dialog with its title and a masked "Code PIN" input ("champPin").
QDialog* dialoguePin(QWidget* parent, const QString& nom, const QString& titre, AppTextField** champ)
{
    // The dialog deletes itself once closed, whether accepted or cancelled, and its children go
    // with it. A result therefore has to be copied out of the field before the dialog closes.
    auto* dialogue = new QDialog(parent);
    dialogue->setObjectName(nom);
    dialogue->setWindowTitle(titre);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    auto* disposition = new QVBoxLayout(dialogue);
    ajouterTitreDialogue(dialogue, disposition);
    *champ = new AppTextField(QStringLiteral("Code PIN"), dialogue);
    (*champ)->setObjectName(QStringLiteral("champPin"));
    (*champ)->definirSaisieMasquee(true);
    // The field has the dialog as parent but is not yet in the layout, so each caller decides what
    // comes above it and adds it.
    return dialogue;
}

// True only when the refusal has the code "permission-denied" and its details are a map whose
// "raison" is "pin_incorrect". The same code with another reason gives false, so _signerContrat
// reports it and stops instead of asking for the PIN again.
bool estPinIncorrect(const ErreurFonctionClient& e)
{
    return e.code() == QLatin1String("permission-denied") && e.details().estCarte() &&
           e.details().carte().valeur(QStringLiteral("raison")) == Valeur(QStringLiteral("pin_incorrect"));
}

} // namespace

// Accepted only from inside valider, after definirPinClient returned without throwing, so true
// means the call succeeded and cancelling gives false. The PIN itself is not returned.
QCoro::Task<bool> EspaceClientScreen::_demanderDefinitionPin()
{
    AppTextField* champ = nullptr;
    QDialog* dialogue = dialoguePin(this, QStringLiteral("dialogueDefinitionPin"),
                                    QStringLiteral("Créez votre code PIN"), &champ);
    // The cast holds because dialoguePin gives its dialogs a QVBoxLayout.
    auto* disposition = static_cast<QVBoxLayout*>(dialogue->layout());
    QLabel* explication =
        texteEcran(QStringLiteral("Ce code (4 à 6 chiffres) vous servira à signer vos contrats "
                                  "à l'avenir."),
                   QStringLiteral("explicationPin"), AppTextStyles::texteCourant(), dialogue);
    explication->setWordWrap(true);
    disposition->addWidget(explication);
    disposition->addWidget(champ);
    QLabel* erreur = ligneMessage(QStringLiteral("erreurPin"), CouleursApp::erreur, dialogue);
    disposition->addWidget(erreur);
    // Shared between the button's handler and each run of valider, so that a second click sees the
    // call started by the first.
    auto enCours = std::make_shared<bool>(false);
    // Parameters rather than captures: they stay in the coroutine's frame.
    const auto valider = [](QDialog* dialogue, AppTextField* champ, QLabel* erreur,
                            std::shared_ptr<bool> enCours) -> QCoro::Task<> {
        // A click during a pending call is dropped, otherwise definirPinClient would be sent
        // twice.
        if (*enCours)
            co_return;
        // No value means the input was not accepted as a PIN; the dialog stays open with the rule
        // displayed and nothing is sent.
        const std::optional<QString> pin = pinClientSaisi(champ->texte());
        if (!pin) {
            definirMessage(erreur, QStringLiteral("Le code doit contenir 4 à 6 chiffres."));
            co_return;
        }
        // The user can close the dialog while the server answers. The guard then turns null,
        // whereas the raw pointers dialogue, champ and erreur would dangle.
        QPointer<QDialog> garde(dialogue);
        *enCours = true;
        std::optional<QString> message;
        bool reussi = false;
        try {
            const Carte arguments{{QStringLiteral("pin"), *pin}};
            QCoro::Task<Carte> appel =
                AppelFonctionClient::appeler(QStringLiteral("definirPinClient"), arguments);
            co_await std::move(appel);
            reussi = true;
        } catch (const ErreurFonctionClient& e) {
            message = e.message().isEmpty() ? std::nullopt : std::optional<QString>(e.message());
        } catch (...) {
        }
        *enCours = false;
        // Nothing of the dialog may be touched past this point if it is gone, the error label
        // included, since that is its child.
        if (!garde)
            co_return;
        if (reussi) {
            // Ends the wait on ouvrirEtAttendre below with Accepted, which makes the outer
            // coroutine return true.
            dialogue->accept();
            co_return;
        }
        // After a failure the dialog stays open, and as enCours is false again the user can submit
        // once more.
        definirMessage(erreur, message);
    };
    ajouterBoutonsDialogue(dialogue, disposition, QStringLiteral("Valider"),
                           [dialogue, champ, erreur, enCours, valider] {
                               lancerDetache(valider(dialogue, champ, erreur, enCours), dialogue);
                           });
    QCoro::Task<int> resultat = ouvrirEtAttendre(dialogue);
    co_return co_await std::move(resultat) == QDialog::Accepted;
}

// Gives back the text without checking its length or digits. An empty entry comes back as an empty
// string, not as none, so callers test for both.
QCoro::Task<std::optional<QString>> EspaceClientScreen::_demanderSaisiePin()
{
    AppTextField* champ = nullptr;
    QDialog* dialogue = dialoguePin(this, QStringLiteral("dialogueSaisiePin"),
                                    QStringLiteral("Signer avec votre code PIN"), &champ);
    auto* disposition = static_cast<QVBoxLayout*>(dialogue->layout());
    disposition->addWidget(champ);
    // Lives outside the dialog, because the field may already be destroyed when the wait below
    // resumes.
    auto saisie = std::make_shared<QString>();
    ajouterBoutonsDialogue(dialogue, disposition, QStringLiteral("Signer"), [dialogue, champ, saisie] {
        *saisie = champ->texte().trimmed();
        dialogue->accept();
    });
    QCoro::Task<int> resultat = ouvrirEtAttendre(dialogue);
    if (co_await std::move(resultat) != QDialog::Accepted)
        co_return std::nullopt;
    co_return *saisie;
}

// The contract is taken by value, as the coroutine is suspended while the dialog is open and must
// not depend on the caller's copy.
QCoro::Task<std::optional<QByteArray>> EspaceClientScreen::_demanderSignature(ContratAvecBoutique contrat)
{
    auto* dialogue = new QDialog(this);
    dialogue->setObjectName(QStringLiteral("dialogueSignature"));
    dialogue->setWindowTitle(QStringLiteral("Signature"));
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    auto* disposition = new QVBoxLayout(dialogue);
    ajouterTitreDialogue(dialogue, disposition);
    // Filled by the pad's callback and read after the dialog has closed. It stays empty when the
    // user closes without handing over a drawing.
    auto png = std::make_shared<std::optional<QByteArray>>();
    QPointer<QDialog> garde(dialogue);
    disposition->addWidget(new SignaturePadWidget(
        conteneur(), contrat.boutiqueId, QStringLiteral("contrats"), contrat.contratId, {},
        [garde, png](QByteArray octets) -> QCoro::Task<> {
            *png = std::move(octets);
            // The bytes are stored before the dialog is accepted, so they are in place when the
            // wait ends.
            if (garde)
                garde->accept();
            co_return;
        },
        dialogue));
    dialogue->resize(600, 420);
    QCoro::Task<int> resultat = ouvrirEtAttendre(dialogue);
    // The dialog's result code is not used: the presence of bytes in png decides what is returned.
    co_await std::move(resultat);
    co_return *png;
}

// Runs in a fixed order: read the account, create a PIN if there is none, ask for the PIN, ask for
// the drawing, call the server, reload the contracts. Cancelling any dialog ends the signing
// before anything is sent for this contract.
QCoro::Task<> EspaceClientScreen::_signerContrat(ContratAvecBoutique contrat)
{
    // The screen can be destroyed during any wait below, so moi is tested after each one before
    // this or a member is used again.
    QPointer<EspaceClientScreen> moi(this);
    Conteneur& c = conteneur();
    const std::optional<UtilisateurCloud> utilisateur = c.lire(firebaseAuthProvider)->utilisateurActuel();
    if (!utilisateur)
        co_return;
    try {
        BaseDocuments* documents = c.lire(firestoreProvider);
        QCoro::Task<InstantaneDocument> lecture =
            documents->lire(documents->document(QStringLiteral("comptes_clients/") + utilisateur->uid));
        const InstantaneDocument compte = co_await std::move(lecture);
        if (!moi)
            co_return;
        const Valeur empreinte = compte.donnees().valeur(QStringLiteral("pin_hash"));
        // A missing account document and a document without "pin_hash" are treated alike: the
        // client has no PIN yet and must create one first.
        if (!compte.existe() || empreinte.estNul()) {
            QCoro::Task<bool> definition = _demanderDefinitionPin();
            const bool defini = co_await std::move(definition);
            if (!moi || !defini)
                co_return;
        }
        // Also asked right after a creation, since _demanderDefinitionPin only tells whether it
        // succeeded.
        QCoro::Task<std::optional<QString>> saisie = _demanderSaisiePin();
        std::optional<QString> pin = co_await std::move(saisie);
        if (!moi || !pin || pin->isEmpty())
            co_return;
        QCoro::Task<std::optional<QByteArray>> dessin = _demanderSignature(contrat);
        const std::optional<QByteArray> png = co_await std::move(dessin);
        if (!moi || !png)
            co_return;
        // Base64 is plain ASCII, so the Latin-1 conversion loses nothing. Encoded once before the
        // loop, the drawing is sent again unchanged when only the PIN has to be retyped.
        const QString signature = QString::fromLatin1(png->toBase64());
        // Goes round again only after a wrong PIN. For example, a wrong then a right PIN makes two
        // calls with one drawing; success breaks out and any other refusal returns.
        while (true) {
            // The error is copied out of the handler because C++ forbids co_await inside a catch
            // block, and the retry below has to wait for a dialog.
            std::optional<ErreurFonctionClient> refus;
            bool dejaSigne = false;
            try {
                const Carte arguments{{QStringLiteral("boutiqueId"), contrat.boutiqueId},
                                      {QStringLiteral("contratId"), contrat.contratId},
                                      {QStringLiteral("pin"), *pin},
                                      {QStringLiteral("signatureBase64"), signature}};
                QCoro::Task<Carte> appel =
                    AppelFonctionClient::appeler(QStringLiteral("signerContratClient"), arguments);
                const Carte reponse = co_await std::move(appel);
                // A contract signed earlier still counts as a success; only the wording of the
                // message changes.
                dejaSigne = reponse.valeur(QStringLiteral("deja_signe")) == Valeur(true);
            } catch (const ErreurFonctionClient& e) {
                refus = e;
            }
            if (!moi)
                co_return;
            if (!refus) {
                afficherMessage(this,
                                dejaSigne ? QStringLiteral("Ce contrat était déjà signé.")
                                          : QStringLiteral("Contrat signé avec succès."),
                                BarreMessage::Genre::Succes);
                break;
            }
            // Another PIN would not help here, so the server's message is displayed and the list
            // is not reloaded.
            if (!estPinIncorrect(*refus)) {
                afficherMessage(this, QStringLiteral("Erreur : ") + refus->message(),
                                BarreMessage::Genre::Erreur);
                co_return;
            }
            afficherMessage(this, QStringLiteral("Code PIN incorrect. Réessayez."),
                            BarreMessage::Genre::Erreur, 4000);
            QCoro::Task<std::optional<QString>> nouvelle = _demanderSaisiePin();
            // Replaces the PIN that the next pass sends; cancelling or leaving it empty gives up
            // the signing.
            pin = co_await std::move(nouvelle);
            if (!moi || !pin || pin->isEmpty())
                co_return;
        }
        // The profile is awaited only to check that there still is one; without it the contracts
        // are not reloaded.
        QCoro::Task<std::optional<AppUserProfile>> attente = c.attendre(currentUserProfileProvider);
        const std::optional<AppUserProfile> profil = co_await std::move(attente);
        if (!moi || !profil)
            co_return;
    } catch (...) {
        co_return;
    }
    // Reached only after a successful signature, so that the list follows the contract's new
    // state.
    QCoro::Task<> rechargement = _chargerContratsEnAttente();
    co_await std::move(rechargement);
}
