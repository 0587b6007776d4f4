/*
 * Sends a plan assignment to the backend and turns its refusals into text for the user. The dates
 * are first written as UTC text, the end date being left out when there is none, and the device
 * identifier is added. A failed call then follows one of two paths: a network failure goes on to
 * the caller unchanged, and the rest becomes an AssignationForfaitException whose text depends on
 * the error code.
 */
#include "app/core/repositories/forfaits/assignation_forfait.h"

#include <QDateTime>

#include "app/core/services/appel_fonction_serveur.h"
#include "app/data/local/appareil_id_service.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/values/horodatage.h"

namespace AssignationForfait
{

QString _messageRefusAssignation(const QString& code, const std::optional<QString>& message)
{
    // Brings both spellings of a code to one form: "FAILED_PRECONDITION" becomes
    // "failed-precondition".
    const QString normalise = code.toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
    static const QStringList avecMessage{
        QStringLiteral("failed-precondition"), QStringLiteral("permission-denied"),
        QStringLiteral("invalid-argument"), QStringLiteral("not-found"), QStringLiteral("unauthenticated")};
    // A blank backend message is not shown; the code then falls through to the general text at the
    // end.
    if (avecMessage.contains(normalise) && message && !message->trimmed().isEmpty())
        return *message;
    if (normalise == QLatin1String("unavailable") || normalise == QLatin1String("deadline-exceeded"))
        return QStringLiteral(
            "Vérification impossible pour le moment : vérifiez votre connexion internet puis "
            "réessayez.");
    return QStringLiteral("Attribution impossible pour le moment. Réessayez dans un instant.");
}

QString texteDate(const Horodatage& instant)
{
    const qint64 micro = instant.microsecondes();
    const QDateTime utc = QDateTime::fromMSecsSinceEpoch(instant.millisecondes(), Qt::UTC);
    QString texte = utc.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // The remainder of a negative number is negative in C++, hence the second modulo: -1 gives
    // 999, not -1. For 1234567 microseconds it is 567, written after the milliseconds as
    // ".234567Z".
    const qint64 reste = ((micro % 1000) + 1000) % 1000;
    if (reste != 0)
        texte += QStringLiteral("%1").arg(reste, 3, 10, QLatin1Char('0'));
    return texte + QLatin1Char('Z');
}

QCoro::Task<>
assignerForfait(QString boutiqueId, Horodatage debut, std::optional<Horodatage> fin, QString forfaitId)
{
    Carte arguments{{QStringLiteral("boutiqueId"), boutiqueId},
                    {QStringLiteral("forfaitId"), forfaitId},
                    {QStringLiteral("dateDebut"), texteDate(debut)}};
    if (fin)
        arguments.inserer(QStringLiteral("dateFin"), texteDate(*fin));
    arguments.inserer(QStringLiteral("appareilId"), AppareilIdService::identifiantOuInconnu());
    std::optional<QString> refus;
    try {
        co_await CloudFunctionsRestService::call(QStringLiteral("assignerForfaitAdmin"),
                                                 std::move(arguments));
    } catch (const CloudFunctionRestException& e) {
        refus = _messageRefusAssignation(e.statut(), e.message());
    } catch (const ErreurCloud& e) {
        // Rethrown as it is, so the caller can tell a lost connection from a refusal.
        if (e.estEchecReseau())
            throw;
        refus = _messageRefusAssignation(e.code(), e.message());
    }
    if (refus)
        throw AssignationForfaitException(*refus);
}

} // namespace AssignationForfait
