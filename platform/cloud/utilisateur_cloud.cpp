/*
 * Turns an ID token into its claims, then claims into the signed-in user: the map returned by the
 * first function is what the second reads.
 */
#include "platform/cloud/utilisateur_cloud.h"

#include <QByteArray>

#include "platform/cloud/erreur_cloud.h"
#include "platform/values/erreur.h"
#include "platform/values/json_texte.h"

Carte revendicationsJeton(const QString& jetonId)
{
    const QList<QByteArray> parties = jetonId.toLatin1().split('.');
    if (parties.size() == 3) {
        // Only the middle part is decoded; the URL alphabet without padding is the form a JWT
        // uses.
        const auto decode = QByteArray::fromBase64Encoding(parties[1], QByteArray::Base64UrlEncoding |
                                                                           QByteArray::OmitTrailingEquals);
        if (decode) {
            try {
                const Valeur v = depuisJsonTexte(*decode);
                if (v.estCarte()) {
                    return v.carte();
                }
            } catch (const ErreurValeur&) {
            }
        }
    }
    // Every failure ends here: not three parts, undecodable base64, a text rejected with
    // ErreurValeur, or JSON that is not a map.
    throw ErreurCloud(QStringLiteral("internal"), QStringLiteral("Jeton d'identité illisible."));
}

UtilisateurCloud utilisateurDepuisRevendications(const Carte& r)
{
    return {r.valeur(QStringLiteral("user_id")).versTexte(r.valeur(QStringLiteral("sub")).versTexte()),
            r.valeur(QStringLiteral("email")).versTexte(),
            r.valeur(QStringLiteral("phone_number")).versTexte(),
            r.valeur(QStringLiteral("name")).versTexte()};
}
