/*
 * Runs named server functions, each call inside a store transaction that is committed only after
 * the function returns. A function registered with a preparation goes through two steps:
 * `preparer` first, then `appeler` with the result in its extras. Access is checked before any
 * transaction opens. When the commit is aborted by the store the whole function runs again, so its
 * effects outside the store must be registered with siNonValide.
 */
#include "backend/functions/commun/registre_fonctions.h"

#include <utility>

#include "backend/auth/identite.h"
#include "backend/functions/commun/contexte_fonction.h"
#include "backend/rules/regles_acces.h"
#include "backend/store/erreur_backend.h"
#include "backend/store/magasin_documents.h"

void RegistreFonctions::enregistrer(const QString& nom, Fonction fonction, Acces acces)
{
    m_fonctions.insert(nom, {std::move(fonction), acces, {}});
}

// Prepared functions always require a signed-in caller; there is no public form.
void RegistreFonctions::enregistrerPreparee(const QString& nom, Preparation preparation, Fonction fonction)
{
    m_fonctions.insert(nom, {std::move(fonction), Acces::Connecte, std::move(preparation)});
}

bool RegistreFonctions::estPreparee(const QString& nom) const
{
    const auto it = m_fonctions.constFind(nom);
    return it != m_fonctions.constEnd() && it->preparation;
}

QCoro::Task<Valeur> RegistreFonctions::preparer(QString nom, DemandePreparation demande) const
{
    const auto it = m_fonctions.constFind(nom);
    if (it == m_fonctions.constEnd() || !it->preparation)
        throw ErreurBackend(CodeStatut::Introuvable, QStringLiteral("Fonction inconnue : %1").arg(nom));
    if (demande.appelant.uid.isEmpty())
        throw ErreurBackend(CodeStatut::NonAuthentifie, QStringLiteral("Unauthenticated"));
    // The copy lives in the coroutine's frame, so the callable and its captures last until the
    // awaited task ends.
    const Preparation preparation = it->preparation;
    co_return co_await preparation(std::move(demande));
}

Valeur RegistreFonctions::appeler(const QString& nom,
                                  const Identite* appelant,
                                  const Valeur& donnees,
                                  const QString& projet,
                                  MagasinDocuments& magasin,
                                  ServiceComptes& comptes,
                                  const QString& idOperation,
                                  const std::function<QByteArray(const Valeur&)>& reponse,
                                  const QString& adresseAppelant,
                                  const ExtrasAppel& extras) const
{
    const auto it = m_fonctions.constFind(nom);
    if (it == m_fonctions.constEnd())
        throw ErreurBackend(CodeStatut::Introuvable, QStringLiteral("Fonction inconnue : %1").arg(nom));
    if (!ReglesAcces::peutAppeler(appelant, it->acces == Acces::Public))
        throw ErreurBackend(CodeStatut::NonAuthentifie, QStringLiteral("Unauthenticated"));
    // A null result counts as no preparation, so a preparation must produce a non-null value.
    if (it->preparation && extras.preparation.estNul())
        throw ErreurBackend(CodeStatut::Interne, QStringLiteral("Fonction appelée sans sa préparation."));
    constexpr int essais = 5;
    // Each attempt gets a new transaction and a new context, so no writes or undo actions carry
    // over from the previous one.
    for (int essai = 1;; ++essai) {
        const QByteArray transaction = magasin.commencerTransaction(projet, false);
        ContexteFonction contexte(appelant, projet, magasin, comptes, transaction, adresseAppelant, extras);
        Valeur resultat;
        try {
            resultat = it->fonction(contexte, donnees);
        } catch (...) {
            // An error thrown by the function itself ends the call without another attempt,
            // whatever its status.
            magasin.annulerTransaction(projet, transaction);
            contexte.annulerEffetsExternes();
            throw;
        }
        try {
            // The answer is built from `resultat` through a reference, so it reflects this
            // attempt. The operation is handed to the commit only when the call has an id.
            const OperationIdentifiee operation{appelant ? appelant->uid : QString(), idOperation,
                                                [&](const ResultatValidation&) { return reponse(resultat); }};
            magasin.valider(projet, contexte.ecritures(), transaction, {},
                            idOperation.isEmpty() ? nullptr : &operation);
            return resultat;
        } catch (const ErreurBackend& e) {
            contexte.annulerEffetsExternes();
            // Only an aborted commit is retried: after aborts 1 to 4 the loop goes on, and the
            // fifth reaches the caller. The undo actions have run by then, so the next attempt
            // does not meet the effects of this one.
            if (e.statut() != CodeStatut::Abandonne || essai == essais)
                throw;
        } catch (...) {
            contexte.annulerEffetsExternes();
            throw;
        }
    }
}
