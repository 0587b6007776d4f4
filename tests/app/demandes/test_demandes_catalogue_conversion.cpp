/*
 * Drives convertir from a signed-in shop owner's session and checks both what is stored and the
 * text a caller would be shown. init builds a fresh environment for each test function, seeds
 * request d1 with a client, an appointment and an order it can be linked to, then builds the
 * repository on that session's documents. The tests pass their calls through messageDe, which
 * turns a failure into its message, and read the outcome back from storage. Steps inside a test
 * build on one another, so their order matters.
 */
#include <stdexcept>

#include <QTest>

#include "app/core/repositories/demandes/demandes_catalogue_repository.h"
#include "backend/functions/commun/registre_fonctions.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/services_backend.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/values/valeur.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/backend_test_cloud.h"

namespace
{

// The message of the failure of the call, or "" when it succeeds.
QString messageDe(QCoro::Task<> tache)
{
    // waitFor runs an event loop until the coroutine ends, and erreurDe hands the failure back as
    // a captured exception instead of letting it escape here.
    const ErreurCapturee e = QCoro::waitFor(erreurDe(std::move(tache)));
    if (!e.exception)
        return {};
    try {
        // Rethrowing lets the catch clauses sort the failure by type. Anything but
        // DemandeCatalogueException becomes "?", so a matching message also proves that the
        // repository translated the error.
        std::rethrow_exception(e.exception);
    } catch (const DemandeCatalogueException& erreur) {
        return erreur.message();
    } catch (...) {
        return QStringLiteral("?");
    }
}

} // namespace

// DemandesCatalogueRepository::convertir over the real backend's convertirDemandeCatalogue.
class TestDemandesCatalogueConversion final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void relierAttacherTerminer();
    void refusTraduits();

private:
    // Reads the conversion map of d1 straight from storage. The stored document is dereferenced
    // without a test, so d1 must exist.
    Carte conversion();

    // m_repo is built from the session held by m_env, so it is created after it and released
    // before it.
    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<DemandesCatalogueRepository> m_repo;
    QString m_boutique;
    QString m_proprietaire;
};

void TestDemandesCatalogueConversion::init()
{
    m_env = std::make_unique<EnvironnementBoutique>();
    m_boutique = m_env->nouveauProprietaire(QStringLiteral("Boutique"));
    m_proprietaire = m_env->session().kit().auth().utilisateurActuel()->uid;
    const QString racine = QStringLiteral("boutiques/") + m_boutique;
    m_env->session().semer(racine + QStringLiteral("/clients/c1"), Carte{{"nom", "Mballa"}});
    m_env->session().semer(racine + QStringLiteral("/rdv/r1"), Carte{{"client_id", "c1"}});
    m_env->session().semer(racine + QStringLiteral("/bons_commande_clients/bc1"), Carte{{"client_id", "c1"}});
    // d1 starts accepted and without a conversion map: whatever conversion() returns later was
    // written by the calls under test.
    m_env->session().semer(racine + QStringLiteral("/demandes_catalogue/d1"),
                           Carte{{"statut", "acceptee"}, {"reference", "CAT-1"}});
    m_repo = std::make_unique<DemandesCatalogueRepository>(m_env->session().kit().documents());
}

void TestDemandesCatalogueConversion::cleanup()
{
    m_repo.reset();
    m_env.reset();
}

Carte TestDemandesCatalogueConversion::conversion()
{
    return m_env->session()
        .lireStocke(QStringLiteral("boutiques/%1/demandes_catalogue/d1").arg(m_boutique))
        ->valeur(QStringLiteral("conversion"))
        .carte();
}

// The four kinds of call; a repeated one succeeds and appends nothing.
void TestDemandesCatalogueConversion::relierAttacherTerminer()
{
    const QString d1 = QStringLiteral("d1");
    for (int fois = 0; fois < 2; ++fois)
        QCOMPARE(messageDe(m_repo->convertir(m_boutique, d1, QStringLiteral("c1"), false)), QString());
    QCOMPARE(conversion().valeur(QStringLiteral("client_id")), Valeur("c1"));
    QCOMPARE(conversion().valeur(QStringLiteral("fiche_creee")), Valeur(false));

    const QList<AppElementConversion> rdv{
        {QStringLiteral("rdv"), QStringLiteral("r1"), QStringLiteral("a1")}};
    // The order is attached without an article, so its stored map must lack the article_id key
    // rather than hold a null one.
    const QList<AppElementConversion> bc{{QStringLiteral("bc_client"), QStringLiteral("bc1"), std::nullopt}};
    // The calls go rdv, bc, rdv, bc: four successes must leave two entries, in the order they were
    // first attached.
    for (int fois = 0; fois < 2; ++fois) {
        QCOMPARE(messageDe(m_repo->convertir(m_boutique, d1, std::nullopt, std::nullopt, false, rdv)),
                 QString());
        QCOMPARE(messageDe(m_repo->convertir(m_boutique, d1, std::nullopt, std::nullopt, false, bc)),
                 QString());
    }
    const Liste attendus{Valeur(Carte{{"type", "rdv"}, {"id", "r1"}, {"article_id", "a1"}}),
                         Valeur(Carte{{"type", "bc_client"}, {"id", "bc1"}})};
    QCOMPARE(conversion().valeur(QStringLiteral("elements")).liste(), attendus);
    QCOMPARE(conversion().valeur(QStringLiteral("auteur_id")), Valeur(m_proprietaire));

    // Once an element is attached, a refusal by direct update is refused by the access rules.
    QCOMPARE(messageDe(m_repo->changerStatut(m_proprietaire, m_boutique, d1, StatutDemande::refusee)),
             QStringLiteral("Action refusée : vous n'avez pas l'autorisation nécessaire."));

    for (int fois = 0; fois < 2; ++fois)
        QCOMPARE(messageDe(m_repo->convertir(m_boutique, d1, std::nullopt, std::nullopt, true)), QString());
    QCOMPARE(m_env->session()
                 .lireStocke(QStringLiteral("boutiques/%1/demandes_catalogue/d1").arg(m_boutique))
                 ->valeur(QStringLiteral("statut")),
             Valeur("convertie"));
}

// The server's own message for its refusals, the fixed texts for the rest.
void TestDemandesCatalogueConversion::refusTraduits()
{
    const QString d1 = QStringLiteral("d1");
    m_env->session().semer(QStringLiteral("boutiques/%1/clients/c2").arg(m_boutique), Carte{{"nom", "Ngo"}});
    // Links c1 first so that the next call meets an existing link. c2 was seeded too, which leaves
    // the conflict, not a missing client, as the reason for its refusal.
    QCOMPARE(messageDe(m_repo->convertir(m_boutique, d1, QStringLiteral("c1"), true)), QString());
    QCOMPARE(messageDe(m_repo->convertir(m_boutique, d1, QStringLiteral("c2"), false)),
             QStringLiteral("Une autre fiche client est déjà reliée à cette demande."));
    // d9 is never seeded.
    QCOMPARE(messageDe(m_repo->convertir(m_boutique, QStringLiteral("d9"), std::nullopt, std::nullopt, true)),
             QStringLiteral("Demande introuvable."));

    // An employee of the shop that is not listed among its members.
    const QString employe = m_env->session().connecterNouveauCompte();
    m_env->session().semer(
        QStringLiteral("boutiques/%1/employes/%2").arg(m_boutique, employe),
        Carte{{"uid", employe},
              {"permissions", Carte{{"caisse", Carte{{"traiter_demandes_catalogue", false}}}}}});
    QCOMPARE(messageDe(m_repo->convertir(m_boutique, d1, std::nullopt, std::nullopt, true)),
             QStringLiteral("Vous n'avez pas la permission de traiter les demandes du catalogue public."));

    // Registers a throwing function under the same name, in place of the real one. Its text
    // "panne" must not reach the caller, who gets the fixed sentence instead.
    m_env->session().backend().serveur().executer([](ServeurBackend& s) {
        s.services().fonctions().enregistrer(
            QStringLiteral("convertirDemandeCatalogue"),
            [](ContexteFonction&, const Valeur&) -> Valeur { throw std::runtime_error("panne"); });
    });
    QCOMPARE(messageDe(m_repo->convertir(m_boutique, d1, std::nullopt, std::nullopt, true)),
             QStringLiteral("Impossible de traiter la demande pour le moment. Réessayez dans un instant."));

    // The throwing function is still registered, yet the text differs from the one above: being
    // signed out is reported as a connection problem, not as a server failure.
    m_env->session().deconnecter();
    QCOMPARE(messageDe(m_repo->convertir(m_boutique, d1, std::nullopt, std::nullopt, true)),
             QStringLiteral("Connexion requise : vérifiez votre connexion internet puis réessayez."));
}

// No widget is used, so a QCoreApplication is enough for the event loop. The .moc include is
// needed because the Q_OBJECT class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestDemandesCatalogueConversion)
#include "test_demandes_catalogue_conversion.moc"
