#pragma once

#include <optional>

#include <QString>

// The analysis of a video input: either an 11-character identifier or a French error message.
class ResultatYoutube
{
public:
    static ResultatYoutube succes(QString identifiant);
    static ResultatYoutube echec(QString message);

    bool estSucces() const { return m_identifiant.has_value(); }
    const std::optional<QString>& identifiant() const { return m_identifiant; }
    const std::optional<QString>& erreur() const { return m_erreur; }

private:
    ResultatYoutube() = default;

    std::optional<QString> m_identifiant;
    std::optional<QString> m_erreur;
};

// Exactly 11 characters among A-Z, a-z, 0-9, "_" and "-".
bool estIdYoutubeValide(const QString& texte);

// The watch address of a valid identifier; none otherwise.
std::optional<QString> urlYoutubePourOuverture(const QString& identifiant);

// A bare identifier, or an address of the video site (watch, shorts, embed or short link).
ResultatYoutube analyserSaisieYoutube(const QString& saisie);
