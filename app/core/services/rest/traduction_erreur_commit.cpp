/*
 * Maps a failed commit to the code and French message shown to the user, with the technical detail
 * added at the end. The tests run in order and the first that matches decides; whatever matches
 * none becomes "unknown".
 */
#include "app/core/services/rest/traduction_erreur_commit.h"

#include "app/core/services/erreur_fonction_serveur.h"
#include "app/core/services/rest/erreur_commit_rest.h"

ErreurFonctionServeur traduireErreurCommit(const ErreurCommitRest& erreur,
                                           const QString& messageConflit,
                                           const QString& avertissementReseau)
{
    const QString detail = QStringLiteral(" [Détail : ") + erreur.detail() + QLatin1Char(']');
    const QString& stock = ErreurFonctionServeur::avertissementStock;
    // The one case built with true and with the caller's own warning; the others pass false and
    // the shared stock warning.
    if (erreur.reseau())
        return {QStringLiteral("unavailable"),
                QStringLiteral("Connexion impossible. Vérifiez votre réseau et réessayez.") + detail, true,
                avertissementReseau};
    if (erreur.estSession())
        return {QStringLiteral("unauthenticated"),
                QStringLiteral("Votre session a expiré. Reconnectez-vous puis réessayez.") + detail, false,
                stock};
    if (erreur.estPermission())
        return {QStringLiteral("permission-denied"),
                QStringLiteral("Vous n'avez pas l'autorisation d'effectuer cette opération.") + detail, false,
                stock};
    // A stale version and an already existing document are both told as a conflict, in the
    // caller's words: "X" becomes "X [Détail : ...]".
    if (erreur.estConflitVersion() || erreur.estDejaExistant())
        return {QStringLiteral("aborted"), messageConflit + detail, false, stock};
    return {QStringLiteral("unknown"),
            QStringLiteral("Une erreur est survenue. Réessayez, et contactez le support si elle persiste.") +
                detail,
            false, stock};
}
