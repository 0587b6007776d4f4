/*
 * Turns a captured exception into text by rethrowing it and letting the handlers sort it by type;
 * the specific types come before the catch-all, which would otherwise hide their codes and texts.
 */
#include "app/core/sync/erreur_rejeu.h"

#include "app/core/services/erreur_fonction_serveur.h"
#include "app/core/services/rest/erreur_commit_rest.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/values/texte_erreur.h"

QString texteEchecRejeu(std::exception_ptr erreur)
{
    try {
        std::rethrow_exception(erreur);
    } catch (const ErreurFonctionServeur& e) {
        return e.texte();
    } catch (const ErreurCommitRest& e) {
        return e.texte();
    } catch (const ErreurCloud& e) {
        return QStringLiteral("[%1] %2").arg(e.code(), e.message());
    } catch (...) {
        return QStringLiteral("Exception: ") + texteErreur(erreur);
    }
}
