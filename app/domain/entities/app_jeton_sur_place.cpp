/*
 * Turns the answers of the on-site ordering calls into typed values, and their refusals into
 * French messages. Reading a listed token tolerates unusable fields, whereas reading a newly
 * created one throws when the secret is missing. The text form of a created token masks the secret
 * and the link.
 */
#include "app/domain/entities/app_jeton_sur_place.h"

#include <QTimeZone>

#include "platform/values/valeur.h"

namespace
{

QString texteOuVide(const Carte& c, const QString& cle)
{
    const Valeur v = c.valeur(cle);
    return v.estTexte() ? v.versTexte() : QString();
}

std::optional<QDateTime> dateDepuisMs(const Carte& c, const QString& cle)
{
    const Valeur v = c.valeur(cle);
    if (!v.estNombre())
        return std::nullopt;
    // The milliseconds are read as UTC and then shown in local time, which changes the displayed
    // zone but not the instant. A fraction of a millisecond is cut off.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(v.versReel()), QTimeZone::utc()).toLocalTime();
}

} // namespace

AppJetonSurPlace AppJetonSurPlace::depuisMap(const Carte& donnees)
{
    AppJetonSurPlace j;
    j.jetonId = texteOuVide(donnees, QStringLiteral("jetonId"));
    j.libelle = texteOuVide(donnees, QStringLiteral("libelle"));
    // Only a boolean true makes the token active; a missing field leaves it inactive.
    j.actif = donnees.valeur(QStringLiteral("actif")) == Valeur(true);
    j.dateCreation = dateDepuisMs(donnees, QStringLiteral("date_creation"));
    j.dateRevocation = dateDepuisMs(donnees, QStringLiteral("date_revocation"));
    const Valeur utilisations = donnees.valeur(QStringLiteral("nb_utilisations"));
    // A real count is cut towards zero, so 3.9 gives 3.
    j.nbUtilisations = utilisations.estNombre() ? static_cast<qint64>(utilisations.versReel()) : 0;
    j.derniereUtilisation = dateDepuisMs(donnees, QStringLiteral("derniere_utilisation"));
    return j;
}

AppJetonCree AppJetonCree::depuisMap(const Carte& donnees)
{
    AppJetonCree j;
    j.jeton = texteOuVide(donnees, QStringLiteral("jeton"));
    // The secret is the only required field: a missing jetonId gives an empty text, and a missing
    // link gives none, without an exception.
    if (j.jeton.isEmpty())
        throw SurPlaceException(QStringLiteral("Réponse inattendue du serveur. Réessayez."));
    j.jetonId = texteOuVide(donnees, QStringLiteral("jetonId"));
    const QString lien = texteOuVide(donnees, QStringLiteral("lienComplet"));
    // An empty link stays none, so texte() reports it as "absent".
    if (!lien.isEmpty())
        j.lienComplet = lien;
    return j;
}

QString AppJetonCree::texte() const
{
    // The link is reduced to present or absent and the secret to asterisks, so this text can be
    // written out without revealing either. A new sensitive field needs the same masking.
    return QStringLiteral("AppJetonCree(jetonId: ") + jetonId +
           QStringLiteral(", jeton: ***, lienComplet: ") +
           (lienComplet ? QStringLiteral("***") : QStringLiteral("absent")) + QStringLiteral(")");
}

QString traduireErreurSurPlace(const QString& statut, const QString& message)
{
    // Both spellings of a status meet here: "PERMISSION_DENIED" becomes "permission-denied".
    const QString code = statut.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
    const QString texte = message.trimmed();
    if (code == QLatin1String("unauthenticated"))
        return QStringLiteral("Connexion requise. Reconnectez-vous puis réessayez.");
    if (code == QLatin1String("permission-denied"))
        return QStringLiteral("Vous n'avez pas le droit d'effectuer cette action. Elle est réservée au "
                              "propriétaire de la boutique.");
    if (code == QLatin1String("not-found"))
        return QStringLiteral("Élément introuvable. Actualisez la liste puis réessayez.");
    // For this code and invalid-argument, the received message is shown if it is not blank, as it
    // can be more precise; the other codes ignore it.
    if (code == QLatin1String("failed-precondition"))
        return texte.isEmpty() ? QStringLiteral("Action impossible dans l'état actuel.") : texte;
    if (code == QLatin1String("invalid-argument"))
        return texte.isEmpty() ? QStringLiteral("Information invalide. Vérifiez votre saisie.") : texte;
    if (code == QLatin1String("unavailable") || code == QLatin1String("deadline-exceeded"))
        return QStringLiteral("Connexion requise. Vérifiez votre connexion internet puis réessayez.");
    // An unrecognised status ends here, and its received message is not shown.
    return QStringLiteral("Une erreur est survenue. Réessayez dans un instant.");
}
