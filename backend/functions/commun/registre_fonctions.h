#pragma once

#include <functional>

#include <QCoroTask>
#include <QHash>
#include <QString>

#include "backend/auth/identite.h"
#include "backend/functions/commun/extras_appel.h"
#include "platform/values/valeur.h"

class ContexteFonction;
class MagasinDocuments;
class ServiceComptes;

// The server functions callable by name. Each gets its context and its arguments and returns its
// result, or throws ErreurFonction (any other exception becomes INTERNAL at the endpoint).
class RegistreFonctions final
{
public:
    using Fonction = std::function<Valeur(ContexteFonction& contexte, const Valeur& donnees)>;
    // What a preparation works with: the caller, the arguments, the store (outside any transaction)
    // and the accounts service, whose hashing pool it may wait for.
    struct DemandePreparation {
        Identite appelant;
        Valeur donnees;
        QString projet;
        MagasinDocuments* magasin = nullptr;
        ServiceComptes* comptes = nullptr;
    };
    // Work done off the server thread before the function's transaction (argon2id hashes); its result
    // reaches the function as ContexteFonction::preparation(). It throws ErreurFonction to refuse.
    using Preparation = std::function<QCoro::Task<Valeur>(DemandePreparation demande)>;
    enum class Acces {
        Connecte, // a signed-in caller is required
        Public,   // may be called before sign-in
    };

    void enregistrer(const QString& nom, Fonction fonction, Acces acces = Acces::Connecte);
    // A function for a signed-in caller whose call first awaits its preparation.
    void enregistrerPreparee(const QString& nom, Preparation preparation, Fonction fonction);

    bool estPreparee(const QString& nom) const;
    // The preparation's result; NOT_FOUND for a name without one, UNAUTHENTICATED without a caller.
    QCoro::Task<Valeur> preparer(QString nom, DemandePreparation demande) const;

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
                   const QString& adresseAppelant = {},
                   const ExtrasAppel& extras = {}) const;

private:
    struct Entree {
        Fonction fonction;
        Acces acces = Acces::Connecte;
        Preparation preparation;
    };
    QHash<QString, Entree> m_fonctions;
};
