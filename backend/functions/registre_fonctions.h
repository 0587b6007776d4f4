#pragma once

#include <functional>

#include <QHash>
#include <QString>

#include "platform/values/valeur.h"

struct Identite;
class ContexteFonction;
class MagasinDocuments;
class ServiceComptes;

// The server functions callable by name. Each gets its context and its arguments and returns its
// result, or throws ErreurFonction (any other exception becomes INTERNAL at the endpoint).
class RegistreFonctions final
{
public:
    using Fonction = std::function<Valeur(ContexteFonction& contexte, const Valeur& donnees)>;
    enum class Acces {
        Connecte, // a signed-in caller is required
        Public,   // may be called before sign-in
    };

    void enregistrer(const QString& nom, Fonction fonction, Acces acces = Acces::Connecte);

    // Runs the function in one store transaction and commits its writes; a commit that fails with
    // ABORTED runs the function again, up to 5 times. Throws ErreurBackend: NOT_FOUND for an unknown
    // name, UNAUTHENTICATED when a signed-in caller is required and missing. With an operation id,
    // reponse(result) is recorded in that commit (the caller answers a repeated id from the store).
    Valeur appeler(const QString& nom,
                   const Identite* appelant,
                   const Valeur& donnees,
                   const QString& projet,
                   MagasinDocuments& magasin,
                   ServiceComptes& comptes,
                   const QString& idOperation = {},
                   const std::function<QByteArray(const Valeur&)>& reponse = {},
                   const QString& adresseAppelant = {}) const;

private:
    struct Entree {
        Fonction fonction;
        Acces acces = Acces::Connecte;
    };
    QHash<QString, Entree> m_fonctions;
};
