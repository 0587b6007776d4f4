/*
 * Brings the code and message of a failed server call to one form, so that callers can compare
 * codes directly and know when to show the general text instead of the message.
 */
#include "app/core/services/echec_fonction_normalise.h"

#include <QStringList>

EchecFonctionNormalise EchecFonctionNormalise::depuis(const QString& code, const QString& message)
{
    static const QStringList codesTransport{QStringLiteral("unknown"), QStringLiteral("unavailable"),
                                            QStringLiteral("unauthenticated"),
                                            QStringLiteral("deadline-exceeded")};
    EchecFonctionNormalise echec;
    echec.code = code.trimmed().toLower().replace(QLatin1Char('_'), QLatin1Char('-'));
    echec.message = message.trimmed();
    // Tested on the normalised code, so " HTTP_500 " counts as "http-500". A message made only of
    // spaces is empty after trimming and is generic too.
    echec.generique = echec.code.startsWith(QLatin1String("http-")) || codesTransport.contains(echec.code) ||
                      echec.message.isEmpty();
    return echec;
}

QString EchecFonctionNormalise::texteGenerique()
{
    return QStringLiteral("Connexion requise ou service momentanément indisponible. Réessayez.");
}
