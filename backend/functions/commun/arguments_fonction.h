#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include "platform/values/valeur.h"

// Reads the argument map of a server function. Every reader refuses a missing or ill-typed argument
// with INVALID_ARGUMENT and the given message (or one naming the key).
class ArgumentsFonction final
{
public:
    // Refuses data that is not a map.
    explicit ArgumentsFonction(const Valeur& donnees);

    // A non-empty text that is one document path segment, so that it can name a document.
    QString identifiant(const QString& cle, const QString& messageAbsent) const;
    // As identifiant, none when the key is absent or null.
    std::optional<QString> identifiantOptionnel(const QString& cle) const;
    // A text, required.
    QString texte(const QString& cle) const;
    // A text, none when the key is absent or null.
    std::optional<QString> texteOptionnel(const QString& cle) const;
    // A text among the allowed values.
    QString choix(const QString& cle, const QStringList& valeurs) const;
    // An integer or a finite double above 0, kept as given.
    Valeur quantite(const QString& cle, const QString& messageInvalide) const;
    // A finite number of 0 or more, none when the key is absent.
    std::optional<Valeur> nombrePositifOuNulOptionnel(const QString& cle) const;
    // An integer, none when the key is absent or null.
    std::optional<qint64> entierOptionnel(const QString& cle) const;
    // A boolean, required.
    bool booleen(const QString& cle) const;
    // A list, required.
    const Liste& liste(const QString& cle) const;

private:
    const Valeur* present(const QString& cle) const; // none when absent or null

    Carte m_carte;
};

// Refuses an id that is not one document path segment (INVALID_ARGUMENT).
void validerIdentifiant(const QString& id);
// The canonical text of a version 4 UUID.
bool estUuidV4(const QString& texte);
