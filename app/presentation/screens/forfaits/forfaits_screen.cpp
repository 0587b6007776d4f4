/*
 * Feeds the plan list to the catalogue screen and runs the creation, editing and deletion of a
 * plan. Opening the dialog keeps the stored targeting as a reference and puts a working copy
 * behind a shared pointer. The targeting editor rewrites that copy, the check compares it with the
 * reference, and the save step reads it last, so the three agree without knowing each other.
 * Whether an existing plan was found decides the dialog's labels, the confirmation and the
 * repository call.
 */
#include "app/presentation/screens/forfaits/forfaits_screen.h"

#include <memory>

#include <QPointer>

#include "app/data/models/forfaits/app_forfait.h"
#include "app/data/repositories/forfaits/forfait_repository.h"
#include "app/presentation/providers/forfaits/forfaits_providers.h"
#include "app/presentation/screens/forfaits/elements_catalogue.h"
#include "app/presentation/widgets/forfaits/ciblage_forfait_editeur.h"
#include "platform/ui/dialogues.h"

namespace
{
// The conflict check of the targeting to save, then, for a plan that exists, the confirmation of a
// targeting change.
QCoro::Task<bool> verifierCiblage(bool edition,
                                  CiblageForfait stocke,
                                  CiblageForfait choisi,
                                  SaisieElementCatalogue saisie,
                                  std::function<void(QString)> afficherMessage,
                                  QWidget* dialogue)
{
    // With the box ticked, an empty targeting stands in for the choice, so a conflict left in the
    // editor does not block a freemium plan. The parameters are taken by value because this
    // coroutine can suspend: its frame then holds its own copies.
    const CiblageForfait aVerifier = saisie.drapeau ? CiblageForfait::vide() : choisi;
    const QList<CritereCiblage> conflits = aVerifier.criteresEnConflit();
    if (!conflits.isEmpty()) {
        QStringList libelles;
        for (const CritereCiblage& c : conflits)
            libelles.append(libelleCritere(c.cle));
        afficherMessage(
            QStringLiteral("Ciblage incohérent : une même valeur est à la fois autorisée et exclue (") +
            libelles.join(QStringLiteral(", ")) + QStringLiteral(")."));
        co_return false;
    }
    // A new plan has no earlier targeting to change and an equal one changes nothing, so both pass
    // without a question.
    if (!edition || aVerifier == stocke)
        co_return true;
    OptionsConfirmation options{
        .titre = QStringLiteral("Modifier le ciblage ?"),
        .message = QStringLiteral(
            "Ce forfait existe déjà : changer son ciblage change les boutiques auxquelles il est proposé."),
        .libelleConfirmer = QStringLiteral("Enregistrer"),
        .libelleAnnuler = QStringLiteral("Non"),
        .destructif = false};
    QCoro::Task<bool> confirmation = demanderConfirmation(dialogue, std::move(options));
    const bool confirme = co_await std::move(confirmation);
    co_return confirme;
}
} // namespace

ForfaitsScreen::ForfaitsScreen(Conteneur& conteneur, QWidget* parent)
    : CatalogueAdminScreen(conteneur, QStringLiteral("Forfaits"), QStringLiteral("Aucun forfait."), parent)
{
    setObjectName(QStringLiteral("forfaitsScreen"));
    // Called in this constructor's body, where virtual calls already reach this class's overrides;
    // during the base constructor they would not.
    suivre();
}

EtatAsync<QList<ElementCatalogue>> ForfaitsScreen::elements(Lecteur& l)
{
    return elementsCatalogue(l.watch(forfaitsListeProvider));
}

QCoro::Task<> ForfaitsScreen::ouvrirDialogue(QString auteurUid, std::optional<QString> elementId)
{
    std::optional<AppForfait> existant;
    if (elementId) {
        existant = elementCatalogue(conteneur().lire(forfaitsListeProvider), *elementId);
        // An id that the current list does not give opens no dialog, rather than falling through
        // to the creation form.
        if (!existant)
            co_return;
    }
    OptionsDialogueCatalogue options{
        .titre = existant ? QStringLiteral("Modifier le forfait") : QStringLiteral("Nouveau forfait"),
        .libelleConfirmer = existant ? QStringLiteral("Enregistrer") : QStringLiteral("Créer"),
        .indicationNom = QStringLiteral("Ex : Basic"),
        .indicationTarif = QStringLiteral("Ex : 2000"),
        .libelleDrapeau =
            QStringLiteral("Forfait freemium (un seul actif à la fois — jamais assignable manuellement)"),
    };
    // Stays untouched while the dialog is open, as the reference against which the check detects a
    // change.
    const CiblageForfait stocke = existant ? existant->ciblage : CiblageForfait::vide();
    // The dialog's targeting, replaced by each change of its editor.
    auto ciblage = std::make_shared<CiblageForfait>(stocke);
    // The editor starts from the current *ciblage, not from stocke, so one built again later would
    // show the latest choice.
    options.sousDrapeau = [c = &conteneur(), ciblage](QWidget* parent) {
        // The callback needs the editor, which does not exist until its constructor returns. This
        // shared cell is empty at first, filled by the assignment, and reads null again once the
        // editor is destroyed.
        auto editeur = std::make_shared<QPointer<CiblageForfaitEditeur>>();
        *editeur = new CiblageForfaitEditeur(
            *c, *ciblage,
            [ciblage, editeur](CiblageForfait nouveau) {
                *ciblage = nouveau;
                // The shared copy is written first because the next line moves nouveau away.
                if (*editeur)
                    (*editeur)->afficher(std::move(nouveau));
            },
            parent);
        return editeur->data();
    };
    if (existant)
        remplirOptions(options, *existant, existant->estFreemium);
    const bool edition = existant.has_value();
    // Reads *ciblage when the check runs, not when the dialog opens, so the latest edit is the one
    // verified.
    VerificationCatalogue verification =
        [edition, stocke, ciblage](SaisieElementCatalogue saisie,
                                   std::function<void(QString)> afficherMessage, QWidget* dialogue) {
            return verifierCiblage(edition, stocke, *ciblage, std::move(saisie), std::move(afficherMessage),
                                   dialogue);
        };
    const std::shared_ptr<ForfaitRepository> depot = conteneur().lire(forfaitRepositoryProvider);
    const std::optional<QString> id = existant ? std::optional<QString>(existant->id) : std::nullopt;
    // Moves options away, so the labels, the editor factory and the prefilled values must all be
    // set before this point.
    QCoro::Task<> enregistrement =
        enregistrerSaisie(std::move(options), std::move(verification),
                          [depot, id, auteurUid, ciblage](SaisieElementCatalogue saisie) -> QCoro::Task<> {
                              const SaisieForfait forfait{.auteurId = auteurUid,
                                                          .ciblage = *ciblage,
                                                          .description = saisie.description,
                                                          .dureeJours = saisie.duree,
                                                          .estFreemium = saisie.drapeau,
                                                          .nom = saisie.nom,
                                                          .statut = saisie.statut,
                                                          .tarifMensuelEnc = saisie.tarif};
                              // The id comes from the plan found in the list, so its presence
                              // alone separates a modification from a creation.
                              if (id)
                                  co_await depot->modifierForfait(*id, forfait);
                              else
                                  co_await depot->creerForfait(forfait);
                          });
    co_await std::move(enregistrement);
}

QCoro::Task<> ForfaitsScreen::supprimerElement(QString elementId)
{
    // Held in the coroutine's frame, so this reference to the repository lasts until the deletion
    // has finished.
    const std::shared_ptr<ForfaitRepository> depot = conteneur().lire(forfaitRepositoryProvider);
    QCoro::Task<> suppression = depot->supprimerForfait(std::move(elementId));
    co_await std::move(suppression);
}
