/*
 * Formats amounts, dates and failures as the French text shown to the user; nothing here keeps
 * state.
 */
#include "app/presentation/screens/reseau/textes_credit_boutique.h"

#include <cmath>

#include <QDateTime>

#include "platform/cloud/erreur_cloud.h"
#include "platform/values/horodatage.h"
#include "platform/values/nombre.h"
#include "platform/values/texte_erreur.h"

namespace TextesCreditBoutique
{

QString entier(Nombre n)
{
    return QString::number(std::llround(n.versReel()));
}

QString entierSigne(Nombre n)
{
    // The sign is chosen before rounding: 0.4 gives "+0", -0.4 gives "0", and -12.6 gives "-13"
    // with the minus coming from entier.
    return (n >= Nombre(0) ? QStringLiteral("+") : QString()) + entier(n);
}

QString date(const QDateTime& moment)
{
    return moment.toLocalTime().date().toString(QStringLiteral("d/M/yyyy"));
}

QString date(const Horodatage& moment)
{
    return date(moment.versQDateTimeLocale());
}

QString messageEchec(std::exception_ptr erreur, const QString& repli)
{
    try {
        std::rethrow_exception(erreur);
    } catch (const ErreurCloud& e) {
        // A network failure leaves this block without returning and reaches the last line, as
        // exceptions of other types do.
        if (!e.estEchecReseau())
            return e.message().isEmpty() ? repli : e.message();
    } catch (...) {
    }
    return QStringLiteral("Erreur : ") + texteErreur(erreur);
}

} // namespace TextesCreditBoutique
