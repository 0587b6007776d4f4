/*
 * Wraps a form's asynchronous step in a busy state and an error line. enregistrerFiche checks the
 * input, the shop and the user, then binds them into a step for etapeFormulaire, which runs it and
 * turns an exception into a message. Both report success as a bool, so a caller need not catch the
 * step's failures.
 */
#include "app/presentation/widgets/ecrans/etape_formulaire.h"

#include <optional>

#include <QLabel>
#include <QPointer>

#include "app/core/providers/active_boutique_provider.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/state/conteneur.h"
#include "platform/state/vue_observatrice.h"

QCoro::Task<bool> etapeFormulaire(QWidget* ecran,
                                  std::function<void(bool)> occupe,
                                  QLabel* erreur,
                                  std::function<QCoro::Task<>()> etape,
                                  std::function<QString(std::exception_ptr)> echec)
{
    // The screen may be closed during the await. The label and the busy callback have no guard of
    // their own, so both are left alone once it is gone.
    QPointer<QWidget> garde(ecran);
    occupe(true);
    definirMessage(erreur, std::nullopt);
    std::optional<QString> message;
    try {
        co_await etape();
    } catch (...) {
        const std::exception_ptr e = std::current_exception();
        if (echec)
            message = echec(e);
        else
            message = QStringLiteral("Erreur : ") + descriptionEchec(e);
    }
    if (!garde)
        co_return false;
    occupe(false);
    // After a success message is empty, which clears the line, and the same emptiness makes the
    // result true.
    definirMessage(erreur, message);
    co_return !message;
}

QCoro::Task<bool> enregistrerFiche(QWidget* ecran,
                                   bool enCours,
                                   std::function<void(bool)> occupe,
                                   QLabel* erreur,
                                   QString requis,
                                   QString messageVide,
                                   std::function<QCoro::Task<>(QString texte, AuteurFiche auteur)> ecrire)
{
    if (enCours)
        co_return false;
    const QString texte = requis.trimmed();
    // A text of spaces alone, such as "  ", trims to nothing and counts as missing.
    if (texte.isEmpty()) {
        definirMessage(erreur, messageVide);
        co_return false;
    }
    // The providers are read through the screen's container, so ecran has to be a VueObservatrice.
    Conteneur& conteneur = qobject_cast<VueObservatrice*>(ecran)->conteneur();
    const std::optional<QString> boutique = conteneur.lire(activeBoutiqueIdProvider);
    const std::optional<UtilisateurCloud> utilisateur =
        conteneur.lire(firebaseAuthProvider)->utilisateurActuel();
    if (!boutique || !utilisateur)
        co_return false;
    // Shop and user are fixed before the step starts and captured by value, so a later change of
    // either does not redirect this write.
    const AuteurFiche auteur{*boutique, utilisateur->uid};
    QCoro::Task<bool> etape = etapeFormulaire(ecran, std::move(occupe), erreur,
                                              [ecrire, texte, auteur] { return ecrire(texte, auteur); });
    co_return co_await std::move(etape);
}
