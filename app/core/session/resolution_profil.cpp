/*
 * Finds which source describes a signed-in user, then relays that source to the observer as a
 * stream of profiles. Subscribing starts the coroutine resoudre, which awaits sourceDecisive for
 * the chosen stream and then subscribes the observer to it. The choice is made once per
 * subscription. A small shared Resolution links the coroutine to the subscription handed to the
 * caller, so that cancelling works both while the source is being sought and once it is followed.
 */
#include "app/core/session/resolution_profil.h"

#include "app/data/repositories/reseau/flux_conversion.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/erreur_cloud.h"

namespace
{

using ProfilOptionnel = std::optional<AppUserProfile>;
using Observateur = Flux<ProfilOptionnel>::Observateur;

// Shared by the resolution and the stream's subscription.
struct Resolution {
    // Set on cancelling and tested once the source is known, so a cancel during the reads prevents
    // the subscription.
    bool arretee = false;
    // Stays default-constructed until the decisive source is followed.
    Abonnement suivi;
};

bool revendicationVraie(const Carte& revendications, const QString& nom)
{
    // The type is tested before the value, so a claim holding the text "true" or the number 1 does
    // not match.
    const Valeur v = revendications.valeur(nom);
    return v.estBooleen() && v.versBooleen();
}

// A followed snapshot that its profile cannot be made from gives a passing error: the next one is
// converted again.
Flux<ProfilOptionnel> suivreDocument(BaseDocuments& base,
                                     const QString& chemin,
                                     std::function<ProfilOptionnel(const InstantaneDocument&)> profil)
{
    return convertirChaqueValeur(base.ecouter(base.document(chemin)), std::move(profil));
}

Flux<ProfilOptionnel> suivreRequete(BaseDocuments& base,
                                    const RequeteCloud& requete,
                                    std::function<AppUserProfile(const Carte&)> profil)
{
    return convertirChaqueValeur(base.ecouter(requete),
                                 [profil](const InstantaneRequete& r) -> ProfilOptionnel {
                                     // The queries passed here are limited to one document, so the
                                     // front one is the whole result. An empty result gives no
                                     // profile instead of an error.
                                     if (r.documents.empty())
                                         return std::nullopt;
                                     return profil(r.documents.front().donnees());
                                 });
}

// The order of the tests is the priority between account kinds, and the first match returns. The
// handles are pointers and the uid is a copy because the coroutine uses them after suspensions.
QCoro::Task<Flux<ProfilOptionnel>>
sourceDecisive(BaseDocuments* base, AuthentificationCloud* auth, QString uid)
{
    Carte revendications;
    try {
        // After a network failure the map stays empty, so the three claim tests below are false
        // and the search goes on with the documents.
        revendications = co_await auth->revendications();
    } catch (const ErreurCloud& e) {
        // A session resumed while the backend does not answer has no ID token yet: its profile comes
        // from the kit's local copy of the documents.
        if (!e.estEchecReseau())
            throw;
    }
    if (revendicationVraie(revendications, QStringLiteral("supra_admin")))
        co_return Flux<ProfilOptionnel>::valeur(
            AppUserProfile::administrateur(uid, AppTypeCompte::supraAdmin));
    if (revendicationVraie(revendications, QStringLiteral("admin_delegue")))
        co_return Flux<ProfilOptionnel>::valeur(
            AppUserProfile::administrateur(uid, AppTypeCompte::adminDelegue));
    if (revendicationVraie(revendications, QStringLiteral("collaborateur_dealer"))) {
        co_return suivreDocument(*base, QStringLiteral("collaborateurs_dealer/") + uid,
                                 [uid](const InstantaneDocument& d) -> ProfilOptionnel {
                                     // Unlike the other followed documents, a missing one is not
                                     // turned into none here: collaborateur receives an empty
                                     // optional and determines the result.
                                     std::optional<std::pair<QString, Carte>> document;
                                     if (d.existe())
                                         document.emplace(d.id(), d.donnees());
                                     return AppUserProfile::collaborateur(uid, document);
                                 });
    }

    const RequeteCloud reseau = RequeteCloud(base->collection(QStringLiteral("reseau")))
                                    .filtrer(QStringLiteral("uid"), OperateurFiltre::Egal, Valeur(uid))
                                    .limiter(1);
    // This read serves to choose the source. Its data is dropped, and the profile is made from the
    // snapshots of the same query followed afterwards.
    const InstantaneRequete acteurs = co_await base->lire(reseau);
    if (!acteurs.documents.empty()) {
        co_return suivreRequete(*base, reseau, [uid](const Carte& donnees) {
            return AppUserProfile::depuisReseau(uid, donnees);
        });
    }

    const QString cheminUtilisateur = QStringLiteral("utilisateurs/") + uid;
    const InstantaneDocument utilisateur = co_await base->lire(base->document(cheminUtilisateur));
    if (utilisateur.existe()) {
        co_return suivreDocument(*base, cheminUtilisateur,
                                 [uid](const InstantaneDocument& d) -> ProfilOptionnel {
                                     if (!d.existe())
                                         return std::nullopt;
                                     return AppUserProfile::depuisProprietaire(uid, d.donnees());
                                 });
    }

    // The collection group covers the employes collections under different parents, so the shop of
    // the employee need not be known.
    const RequeteCloud employes = base->groupeCollections(QStringLiteral("employes"))
                                      .filtrer(QStringLiteral("uid"), OperateurFiltre::Egal, Valeur(uid))
                                      .limiter(1);
    const InstantaneRequete fiches = co_await base->lire(employes);
    if (!fiches.documents.empty()) {
        co_return suivreRequete(*base, employes, [uid](const Carte& donnees) {
            return AppUserProfile::depuisEmploye(uid, donnees);
        });
    }

    // The last source is followed without a prior read: a missing document gives none, and the
    // stream can still give a profile if the document is created later.
    co_return suivreDocument(*base, QStringLiteral("comptes_clients/") + uid,
                             [uid](const InstantaneDocument& d) -> ProfilOptionnel {
                                 if (!d.existe())
                                     return std::nullopt;
                                 return AppUserProfile::depuisCompteClient(uid, d.donnees());
                             });
}

QCoro::Task<> resoudre(BaseDocuments* base,
                       AuthentificationCloud* auth,
                       QString uid,
                       Observateur o,
                       std::shared_ptr<Resolution> resolution)
{
    std::exception_ptr erreur;
    try {
        Flux<ProfilOptionnel> source = co_await sourceDecisive(base, auth, uid);
        // No suspension separates this test from the subscription, so a cancel cannot slip in
        // between the two on the same thread.
        if (!resolution->arretee)
            resolution->suivi = source.ecouter(o.valeur, o.erreur, o.fin, o.erreurPassagere);
        co_return;
    } catch (...) {
        // Kept so that the observer is called after the handler has been left. Failures of the
        // claims, of the reads and of the subscription itself arrive here.
        erreur = std::current_exception();
    }
    o.erreur(erreur);
}

} // namespace

Flux<ProfilOptionnel>
profilPourUtilisateur(BaseDocuments& base, AuthentificationCloud& auth, const QString& uid)
{
    BaseDocuments* b = &base;
    AuthentificationCloud* a = &auth;
    return Flux<ProfilOptionnel>([b, a, uid](Observateur o) {
        auto resolution = std::make_shared<Resolution>();
        // The task is not awaited: resoudre goes on by itself, holds its own reference to the
        // resolution and reports through the observer.
        resoudre(b, a, uid, o, resolution);
        return Abonnement([resolution]() {
            // The flag stops a resolution still waiting for its source; the cancel ends a source
            // already followed.
            resolution->arretee = true;
            resolution->suivi.annuler();
        });
    });
}
