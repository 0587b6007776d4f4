/*
 * Translates the codes and messages of server functions into errors a user can read. depuis
 * normalises the code first and then picks the sentence and the network flag from it; texte()
 * later uses that flag to decide whether the warning is added.
 */
#include "app/core/services/erreur_fonction_serveur.h"

#include <QStringList>

// The warnings start with a space because texte() appends them directly to the message.
const QString ErreurFonctionServeur::avertissementStock =
    QStringLiteral(" Vérifiez le stock avant de relancer : l'opération a peut-être déjà été appliquée.");
const QString ErreurFonctionServeur::avertissementPaiements =
    QStringLiteral(" Vérifiez les paiements et la trésorerie avant de réessayer : l'opération a peut-être "
                   "déjà été enregistrée.");
const QString ErreurFonctionServeur::avertissementCreation =
    QStringLiteral(" Vérifiez la liste avant de réessayer : le document a peut-être déjà été créé.");

CloudFunctionRestException::CloudFunctionRestException(QString statut, QString message, Valeur details)
    : Erreur(std::move(message))
    , m_statut(std::move(statut))
    , m_details(std::move(details))
{
}

QString CloudFunctionRestException::texte() const
{
    return QStringLiteral("CloudFunctionRestException(") + m_statut + QStringLiteral("): ") + message();
}

ErreurFonctionServeur::ErreurFonctionServeur(QString code,
                                             QString message,
                                             bool reseau,
                                             QString avertissement)
    : Erreur(std::move(message))
    , m_code(std::move(code))
    , m_reseau(reseau)
    , m_avertissement(std::move(avertissement))
{
}

// Only the network branch keeps the caller's warning. The other branches store avertissementStock,
// which texte() leaves out because their flag is false.
ErreurFonctionServeur ErreurFonctionServeur::depuis(const QString& code,
                                                    const std::optional<QString>& message,
                                                    const QString& avertissement)
{
    // Codes whose server message is shown to the user as it is. For other codes the server's text
    // is dropped in favour of a fixed sentence.
    static const QStringList codesAvecMessage{
        QStringLiteral("invalid-argument"),   QStringLiteral("failed-precondition"),
        QStringLiteral("not-found"),          QStringLiteral("already-exists"),
        QStringLiteral("resource-exhausted"), QStringLiteral("aborted"),
        QStringLiteral("out-of-range")};
    const QString normalise = normaliserCode(code);
    const QString texte = message.value_or(QString()).trimmed();
    if (normalise == QStringLiteral("unauthenticated"))
        return {normalise, QStringLiteral("Votre session a expiré. Reconnectez-vous puis réessayez."), false,
                avertissementStock};
    if (normalise == QStringLiteral("permission-denied"))
        return {normalise, QStringLiteral("Vous n'avez pas l'autorisation d'effectuer cette opération."),
                false, avertissementStock};
    // With these two codes the server may have done the work before the answer was lost, which is
    // why the flag is set and the warning matters.
    if (normalise == QStringLiteral("unavailable") || normalise == QStringLiteral("deadline-exceeded"))
        return {normalise, QStringLiteral("Connexion impossible. Vérifiez votre réseau et réessayez."), true,
                avertissement};
    // A listed code with a blank message falls through to the general sentence, so the user never
    // gets an empty error.
    if (codesAvecMessage.contains(normalise) && !texte.isEmpty())
        return {normalise, texte, false, avertissementStock};
    return {normalise,
            QStringLiteral("Une erreur est survenue. Réessayez, et contactez le support si elle persiste."),
            false, avertissementStock};
}

// Gives the form that depuis compares against: " Failed_Precondition " becomes
// "failed-precondition". An empty code becomes "unknown", and the two HTTP statuses for
// authentication and permission take the names of their function codes.
QString ErreurFonctionServeur::normaliserCode(const QString& code)
{
    const QString propre = code.trimmed();
    if (propre.isEmpty())
        return QStringLiteral("unknown");
    if (propre == QStringLiteral("http-401"))
        return QStringLiteral("unauthenticated");
    if (propre == QStringLiteral("http-403"))
        return QStringLiteral("permission-denied");
    return propre.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
}

QString ErreurFonctionServeur::texte() const
{
    return m_reseau ? message() + m_avertissement : message();
}
