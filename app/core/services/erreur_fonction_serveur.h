#pragma once

#include <optional>

#include "platform/values/erreur.h"
#include "platform/values/valeur.h"

// Raw failure of a server-function call: the answer's status and message.
class CloudFunctionRestException : public Erreur
{
public:
    CloudFunctionRestException(QString statut, QString message, Valeur details = {});
    const QString& statut() const { return m_statut; }
    // The refusal's details (null when it has none).
    const Valeur& details() const { return m_details; }
    QString texte() const;

private:
    QString m_statut;
    Valeur m_details;
};

// A failure shown to the user: normalised code, French message, and whether the effect is uncertain.
class ErreurFonctionServeur : public Erreur
{
public:
    static const QString avertissementStock;
    static const QString avertissementPaiements;
    static const QString avertissementCreation;

    ErreurFonctionServeur(QString code, QString message, bool reseau, QString avertissement);
    static ErreurFonctionServeur depuis(const QString& code,
                                        const std::optional<QString>& message = std::nullopt,
                                        const QString& avertissement = avertissementStock);
    static QString normaliserCode(const QString& code);

    const QString& code() const { return m_code; }
    bool reseau() const { return m_reseau; }
    const QString& avertissement() const { return m_avertissement; }
    // The message, followed by the warning when the effect is uncertain.
    QString texte() const;

private:
    QString m_code;
    bool m_reseau = false;
    QString m_avertissement;
};
