/*
 * Runs a test backend in-process and publishes one kit over it as the application context for as
 * long as the object lives. Seeding, deleting and raw reading go straight to the server's store,
 * while account calls go through the kit's authentication and wait for its answer.
 */
#include "session_backend.h"

#include "app/data/sources/contexte_application.h"
#include "backend/serveur_embarque.h"
#include "backend/store/ecriture.h"
#include "platform/cloud/kit_cloud.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/backend_test_cloud.h"

namespace
{

const QString projet = QStringLiteral("talvo-essai");

} // namespace

SessionBackend::SessionBackend()
    : m_backend(std::make_unique<BackendTestCloud>())
    , m_kit(m_backend->nouveauKit(m_stockage))
{
    // The context receives plain pointers to members, so this object must outlive whatever reads
    // them.
    definirContexteApplication({m_kit.get(), &m_stockage, &m_connectivite});
}

SessionBackend::~SessionBackend()
{
    // The destructor body runs before the members are destroyed, so the context is emptied while
    // its pointers are still valid.
    definirContexteApplication({});
}

void SessionBackend::semer(const QString& chemin, const Carte& champs)
{
    Ecriture e;
    e.chemin = chemin;
    e.champs = champs;
    m_backend->serveur().executer([&](ServeurBackend& s) { s.magasin().valider(projet, {e}); });
}

void SessionBackend::effacer(const QString& chemin)
{
    Ecriture e;
    e.genre = Ecriture::Genre::Suppression;
    e.chemin = chemin;
    m_backend->serveur().executer([&](ServeurBackend& s) { s.magasin().valider(projet, {e}); });
}

std::optional<Carte> SessionBackend::lireStocke(const QString& chemin)
{
    std::optional<Carte> champs;
    m_backend->serveur().executer([&](ServeurBackend& s) {
        // A missing document leaves the result at nullopt, distinct from an empty map.
        if (auto d = s.magasin().lire(projet, chemin))
            champs = d->champs;
    });
    return champs;
}

QString SessionBackend::connecterNouveauCompte(const Carte& revendications)
{
    const QString email = m_backend->nouvelEmail();
    const QString uid = attendre(m_kit->auth().inscrire(email, motDePasse)).uid;
    m_emails.insert(uid, email);
    if (!revendications.estVide()) {
        // The claims need the uid, so they come after sign-up; signing in again then obtains a
        // token that carries them.
        m_backend->definirRevendications(uid, revendications);
        attendre(m_kit->auth().deconnecter());
        attendre(m_kit->auth().connecter(email, motDePasse));
    }
    return uid;
}

QString SessionBackend::emailDe(const QString& uid) const
{
    return m_emails.value(uid);
}

void SessionBackend::connecter(const QString& uid)
{
    attendre(m_kit->auth().connecter(emailDe(uid), motDePasse));
}

void SessionBackend::deconnecter()
{
    attendre(m_kit->auth().deconnecter());
}
