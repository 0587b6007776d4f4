/*
 * Turns the stream of authentication states into one stream of profiles. States enter a queue and
 * are resolved one at a time; the end of a profile stream is what lets the next state start. On
 * the way out, values and failures are filtered by who is signed in at that moment. Cancelling the
 * outer subscription stops the authentication states first, then empties the queue and cancels the
 * current profile stream.
 */
#include "app/core/providers/current_user_profile_provider.h"

#include <deque>

#include "app/core/session/resolution_profil.h"
#include "app/data/sources/session_providers.h"
#include "platform/cloud/authentification_cloud.h"

namespace
{

using ProfilOptionnel = std::optional<AppUserProfile>;

// Resolves the authentication states one after the other (each stream to its end before the next).
class EnchainementProfils final : public std::enable_shared_from_this<EnchainementProfils>
{
public:
    EnchainementProfils(BaseDocuments& base,
                        AuthentificationCloud& auth,
                        Flux<ProfilOptionnel>::Observateur o)
        : m_base(base)
        , m_auth(auth)
        , m_sortie(std::move(o))
    {
    }

    // The state is queued even when nothing is running, so avancer() alone decides when a stream
    // starts.
    void recevoir(const std::optional<UtilisateurCloud>& utilisateur)
    {
        m_attente.push_back(utilisateur);
        avancer();
    }

    void terminerEtats()
    {
        m_etatsFinis = true;
        avancer();
    }

    // The queue is emptied before the cancellation, so that if cancelling ends the stream,
    // avancer() finds no state left to start.
    void arreter()
    {
        m_attente.clear();
        m_courant.annuler();
    }

private:
    void avancer()
    {
        // A stream can end while it is being subscribed to, which calls this method again from
        // inside the loop. The inner call returns here and the running loop takes the next state,
        // so calls do not nest.
        if (m_enAvance)
            return;
        m_enAvance = true;
        while (!m_actif && !m_attente.empty()) {
            const std::optional<UtilisateurCloud> utilisateur = m_attente.front();
            m_attente.pop_front();
            // Set before subscribing: if the stream ends inside ecouter(), its end callback clears
            // the flag, and setting it afterwards would leave the queue blocked.
            m_actif = true;
            Abonnement a = profilsDe(utilisateur)
                               .ecouter([this](const ProfilOptionnel& p) { m_sortie.valeur(p); },
                                        [this](std::exception_ptr e) { m_sortie.erreur(e); },
                                        [faible = weak_from_this()]() {
                                            // The lock keeps the object alive while avancer()
                                            // runs.
                                            if (auto moi = faible.lock()) {
                                                moi->m_actif = false;
                                                moi->avancer();
                                            }
                                        },
                                        [this](std::exception_ptr e) { m_sortie.erreurPassagere(e); });
            // The subscription is kept only if the stream did not already end during ecouter().
            if (m_actif)
                m_courant = std::move(a);
        }
        m_enAvance = false;
        // The end goes out only when no stream runs, no state waits and no more can come. If the
        // states end while a profile stream is open, terminerEtats() stops here and the end is
        // sent when that stream completes.
        if (!m_actif && m_attente.empty() && m_etatsFinis)
            m_sortie.fin();
    }

    // A value or a failure (passing or not) of a user's stream passes only while that user is the
    // signed-in one: a late snapshot, or a refusal after the sign-out, of a previous user changes nothing.
    Flux<ProfilOptionnel> profilsDe(const std::optional<UtilisateurCloud>& utilisateur)
    {
        if (!utilisateur)
            return Flux<ProfilOptionnel>::valeur(std::nullopt);
        const QString uid = utilisateur->uid;
        AuthentificationCloud* auth = &m_auth;
        // Asks for the signed-in user at each event, not once at creation, so the answer follows
        // later sign-ins and sign-outs. If B signs in while A's stream is open, A's values are
        // dropped from then on.
        auto estConnecte = [auth, uid]() {
            const std::optional<UtilisateurCloud>& connecte = auth->utilisateurActuel();
            return connecte && connecte->uid == uid;
        };
        Flux<ProfilOptionnel> source = profilPourUtilisateur(m_base, m_auth, uid);
        // The end is forwarded without the filter, because the queue moves on only when a stream
        // ends; dropping the end of a signed-out user's stream would hold back the states behind
        // it.
        return Flux<ProfilOptionnel>([source, estConnecte](Flux<ProfilOptionnel>::Observateur o) {
            return source.ecouter(
                [o, estConnecte](const ProfilOptionnel& p) {
                    if (estConnecte())
                        o.valeur(p);
                },
                [o, estConnecte](std::exception_ptr e) {
                    if (estConnecte())
                        o.erreur(e);
                },
                o.fin,
                [o, estConnecte](std::exception_ptr e) {
                    if (estConnecte())
                        o.erreurPassagere(e);
                });
        });
    }

    BaseDocuments& m_base;
    AuthentificationCloud& m_auth;
    Flux<ProfilOptionnel>::Observateur m_sortie;
    // States not yet taken up, oldest first; an empty optional stands for nobody signed in.
    std::deque<std::optional<UtilisateurCloud>> m_attente;
    Abonnement m_courant;
    // True from just before a profile stream is subscribed to until it ends.
    bool m_actif = false;
    // True while the loop of avancer() runs.
    bool m_enAvance = false;
    bool m_etatsFinis = false;
};

Flux<ProfilOptionnel> profilsSelonAuthentification(BaseDocuments& base, AuthentificationCloud& auth)
{
    BaseDocuments* b = &base;
    AuthentificationCloud* a = &auth;
    return Flux<ProfilOptionnel>([b, a](Flux<ProfilOptionnel>::Observateur o) {
        // Shared ownership is required here, since avancer() calls weak_from_this().
        auto enchainement = std::make_shared<EnchainementProfils>(*b, *a, o);
        std::weak_ptr<EnchainementProfils> faible = enchainement;
        // The callbacks hold the queue weakly. A failure of the authentication stream goes
        // straight to the observer without waiting its turn in the queue.
        auto etats = std::make_shared<Abonnement>(a->fluxEtat().ecouter(
            [faible](const std::optional<UtilisateurCloud>& u) {
                if (auto e = faible.lock())
                    e->recevoir(u);
            },
            o.erreur,
            [faible]() {
                if (auto e = faible.lock())
                    e->terminerEtats();
            }));
        // This closure is the lasting owner of the queue once the function returns. The states are
        // cancelled first so that none arrives after the queue has been emptied.
        return Abonnement([enchainement, etats]() {
            etats->annuler();
            enchainement->arreter();
        });
    });
}

} // namespace

const ProviderFlux<ProfilOptionnel> currentUserProfileProvider =
    providerFlux(QStringLiteral("currentUserProfileProvider"), [](Ref& ref) {
        return profilsSelonAuthentification(*ref.watch(firestoreProvider), *ref.watch(firebaseAuthProvider));
    });

std::optional<AppUserProfile> profilCourant(const EtatAsync<ProfilOptionnel>& etat)
{
    // The value is dereferenced only when the state holds data. A caller that must tell a wait or
    // a failure from nobody signed in has to look at the state itself.
    if (etat.genre() != EtatAsync<ProfilOptionnel>::Genre::Donnee)
        return std::nullopt;
    return *etat.valeur();
}
