/*
 * Signs sets of claims as JWTs and turns received tokens back into claims. Both directions
 * recompute the MAC over the encoded "header.claims" text, so the received bytes are checked as
 * they came. verifier goes from form to signature to content, and each failure leaves as an
 * ErreurJetonId with its own reason.
 */
#include "backend/auth/jetons_id.h"

#include <sodium.h>
#include <utility>

#include <QStringList>

#include "platform/values/erreur.h"
#include "platform/values/json_texte.h"
#include "platform/values/valeur.h"

namespace
{

constexpr auto base64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// The length of cle is not passed on: libsodium reads crypto_auth_hmacsha256_KEYBYTES (32) bytes
// from it, so the key must hold at least that many.
QByteArray signature(const QByteArray& cle, const QByteArray& contenu)
{
    QByteArray mac(crypto_auth_hmacsha256_BYTES, Qt::Uninitialized);
    crypto_auth_hmacsha256(reinterpret_cast<unsigned char*>(mac.data()),
                           reinterpret_cast<const unsigned char*>(contenu.constData()),
                           static_cast<unsigned long long>(contenu.size()),
                           reinterpret_cast<const unsigned char*>(cle.constData()));
    return mac;
}

QString emetteur(const QString& projet)
{
    return QStringLiteral("https://securetoken.google.com/") + projet;
}

Valeur lirePartie(const QByteArray& partie)
{
    // With the abort flag a stray character is an error; without it Qt would skip the character
    // and decode the rest.
    const auto decode =
        QByteArray::fromBase64Encoding(partie, base64Url | QByteArray::AbortOnBase64DecodingErrors);
    if (!decode)
        throw ErreurJetonId(JetonsId::Refus::Malforme);
    try {
        Valeur v = depuisJsonTexte(*decode);
        if (!v.estCarte())
            throw ErreurJetonId(JetonsId::Refus::Malforme);
        return v;
    } catch (const ErreurValeur&) {
        throw ErreurJetonId(JetonsId::Refus::Malforme);
    }
}

} // namespace

JetonsId::JetonsId(QByteArray cle, QString projet)
    : m_cle(std::move(cle))
    , m_projet(std::move(projet))
{
}

QString JetonsId::signer(Carte charges) const
{
    charges.inserer(QStringLiteral("iss"), emetteur(m_projet));
    charges.inserer(QStringLiteral("aud"), m_projet);
    const QByteArray entete =
        versJsonTexte(Carte{{QStringLiteral("alg"), "HS256"}, {QStringLiteral("typ"), "JWT"}});
    const QByteArray contenu = entete.toBase64(base64Url) + '.' + versJsonTexte(charges).toBase64(base64Url);
    return QString::fromLatin1(contenu + '.' + signature(m_cle, contenu).toBase64(base64Url));
}

Carte JetonsId::verifier(const QString& jeton, qint64 maintenant) const
{
    const QByteArray texte = jeton.toLatin1();
    const QList<QByteArray> parties = texte.split('.');
    if (parties.size() != 3)
        throw ErreurJetonId(Refus::Malforme);
    const Valeur entete = lirePartie(parties[0]);
    // The algorithm is fixed here rather than taken from the token, so a header naming "none" or
    // another algorithm stops before the signature is looked at.
    if (entete[QStringLiteral("alg")] != Valeur("HS256"))
        throw ErreurJetonId(Refus::Malforme);
    const auto recue =
        QByteArray::fromBase64Encoding(parties[2], base64Url | QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray attendue = signature(m_cle, parties[0] + '.' + parties[1]);
    // The sizes are compared first because sodium_memcmp reads attendue.size() bytes from both
    // sides. Its running time does not depend on where the bytes differ.
    if (!recue || (*recue).size() != attendue.size() ||
        sodium_memcmp((*recue).constData(), attendue.constData(), static_cast<size_t>(attendue.size())) != 0)
        throw ErreurJetonId(Refus::Signature);
    Valeur charges = lirePartie(parties[1]);
    if (charges[QStringLiteral("iss")] != Valeur(emetteur(m_projet)) ||
        charges[QStringLiteral("aud")] != Valeur(m_projet) || !charges[QStringLiteral("sub")].estTexte() ||
        charges[QStringLiteral("sub")].versTexte().isEmpty())
        throw ErreurJetonId(Refus::Emetteur);
    // No clock skew is allowed here: with exp 1000, the token holds at 999 and is refused at 1000.
    if (!charges[QStringLiteral("exp")].estEntier() ||
        charges[QStringLiteral("exp")].versEntier() <= maintenant)
        throw ErreurJetonId(Refus::Expire);
    // At maintenant 1000, an iat of 1060 passes and 1061 is refused.
    if (!charges[QStringLiteral("iat")].estEntier() ||
        charges[QStringLiteral("iat")].versEntier() > maintenant + decalageHorlogeSecondes)
        throw ErreurJetonId(Refus::Futur);
    return charges.carte();
}
