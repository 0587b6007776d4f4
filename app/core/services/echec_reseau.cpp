/*
 * Sorts a caught exception into "the backend did not answer" or anything else, and supplies the
 * user's text for the first case only.
 */
#include "app/core/services/echec_reseau.h"

#include <QDebug>

#include "app/core/services/erreur_fonction_serveur.h"
#include "app/core/services/rest/erreur_commit_rest.h"
#include "platform/cloud/erreur_cloud.h"

// The header's extern declaration gives this constant external linkage; without it, a const at
// namespace scope would stay private to this source.
const QString messageServeurInjoignable =
    QStringLiteral("Serveur injoignable : vérifiez que le serveur de la boutique est démarré et que ce poste "
                   "est sur le même réseau.");

std::optional<QString> messageEchecReseau(std::exception_ptr erreur)
{
    if (!erreur) {
        return std::nullopt;
    }
    bool reseau = false;
    QString technique;
    try {
        // Rethrowing is how the type behind an exception_ptr is reached. An exception of a type
        // not listed below gives no message, just like a null pointer.
        std::rethrow_exception(erreur);
    } catch (const ErreurCloud& e) {
        reseau = e.estEchecReseau();
        technique = e.message();
    } catch (const ErreurCommitRest& e) {
        reseau = e.reseau();
        technique = e.message();
    } catch (const ErreurFonctionServeur& e) {
        reseau = e.reseau();
        technique = e.message();
    } catch (...) {
        return std::nullopt;
    }
    if (!reseau) {
        return std::nullopt;
    }
    qWarning().noquote() << "Serveur injoignable :" << technique;
    return messageServeurInjoignable;
}
