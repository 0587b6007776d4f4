#pragma once

#include <exception>

#include <QByteArray>
#include <QString>
#include <QtGlobal>

class Carte;

// ID tokens: JWTs signed with HMAC-SHA256 ("HS256") under the server's key.
class JetonsId final
{
public:
    enum class Refus {
        Malforme,  // not three parts, bad base64 or JSON, wrong header
        Signature, // signature does not match
        Emetteur,  // iss or aud of another project
        Expire,    // exp is past
        Futur,     // iat is later than now beyond the allowed clock skew
    };

    // Clocks of the signer and the verifier may differ by this much.
    static constexpr qint64 decalageHorlogeSecondes = 60;

    JetonsId(QByteArray cle, QString projet);

    // The token carrying the claims; iss and aud are set to the project.
    QString signer(Carte charges) const;
    // The claims of a token whose signature, issuer, audience, issue time and expiry hold at maintenant
    // (seconds).
    // Throws ErreurJetonId.
    Carte verifier(const QString& jeton, qint64 maintenant) const;

    const QString& projet() const { return m_projet; }

private:
    QByteArray m_cle;
    QString m_projet;
};

class ErreurJetonId : public std::exception
{
public:
    explicit ErreurJetonId(JetonsId::Refus refus)
        : m_refus(refus)
    {
    }
    JetonsId::Refus refus() const { return m_refus; }
    const char* what() const noexcept override { return "jeton d'identité refusé"; }

private:
    JetonsId::Refus m_refus;
};
