/*
 * Checks the repository from both ends: what its calls return, and what the backend stores or
 * refuses when documents are written directly. init fixes the device id, signs in an account and
 * seeds shop b1 with that account as its owner, so calls are made as the owner until a test signs
 * in someone else. Seeding through the session prepares states that the rules would forbid to a
 * client, such as creating a request. Failures are compared by message for repository calls and by
 * code for direct writes.
 */
#include <QTest>

#include "app/core/repositories/demandes/demandes_catalogue_repository.h"
#include "app/data/local/appareil_id_service.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"
#include "tests/app/session/session_backend.h"
#include "tests/platform/attente_erreur.h"

namespace
{

const QString appareil = QStringLiteral("appareil-essai");
const QString boutique = QStringLiteral("b1");
// Ends with a slash so that a document id can be appended; code that needs the collection itself
// removes the last character.
const QString chemin = QStringLiteral("boutiques/b1/demandes_catalogue/");
const QString messageRefus = QStringLiteral("Action refusée : vous n'avez pas l'autorisation nécessaire.");

// The message of the failure of the task, or "" when it succeeds.
template <typename T> QString messageDe(QCoro::Task<T> tache)
{
    const ErreurCapturee e = QCoro::waitFor(erreurDe(std::move(tache)));
    if (!e.exception)
        return {};
    try {
        std::rethrow_exception(e.exception);
    } catch (const Erreur& erreur) {
        // Relies on the base type Erreur, and other exceptions become "?", so an untranslated
        // failure cannot pass for an expected text.
        return erreur.message();
    } catch (...) {
        return QStringLiteral("?");
    }
}

// The kit's error code of the failure of the task, or "" when it succeeds.
QString codeDe(QCoro::Task<> tache)
{
    // Used on the documents directly, where the kit's own error arrives without the repository's
    // translation.
    const ErreurCapturee e = QCoro::waitFor(erreurDe(std::move(tache)));
    if (!e.exception)
        return {};
    try {
        std::rethrow_exception(e.exception);
    } catch (const ErreurCloud& erreur) {
        return erreur.code();
    } catch (...) {
        return QStringLiteral("?");
    }
}

QStringList references(const QList<AppDemandeCatalogue>& demandes)
{
    QStringList r;
    for (const AppDemandeCatalogue& d : demandes)
        r << d.reference;
    return r;
}

} // namespace

// The catalogue-requests repository and the access rules of the requests, against the real backend.
class TestDemandesCatalogueRepository final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void pagesEtFiltre();
    void pagePleinePuisVide();
    void rechercheParReference();
    void changementDeStatutEtNote();
    void reglesDesModifications();
    void lectureReserveeAuxAyantsDroit();
    void comptageEtHorsLigne();

private:
    // A request REF<n> created n minutes after a fixed instant.
    void semerDemande(int n, const QString& statut, Carte autres = {});

    // The repository is built from this session's documents, so it is released first.
    std::unique_ptr<SessionBackend> m_session;
    std::unique_ptr<DemandesCatalogueRepository> m_repo;
    QString m_proprietaire;
};

void TestDemandesCatalogueRepository::init()
{
    // Set before anything is written, because the repository stores this id with its changes and
    // the tests compare it. It outlives the session, so cleanup has to undo it.
    AppareilIdService::definirPourTests(appareil);
    m_session = std::make_unique<SessionBackend>();
    m_proprietaire = m_session->connecterNouveauCompte();
    // Ownership comes from proprietaire_uid, which must be the uid of the account just signed in.
    m_session->semer(QStringLiteral("boutiques/b1"),
                     Carte{{"proprietaire_uid", m_proprietaire}, {"nom", "Boutique"}});
    m_repo = std::make_unique<DemandesCatalogueRepository>(m_session->kit().documents());
}

void TestDemandesCatalogueRepository::cleanup()
{
    m_repo.reset();
    m_session.reset();
    AppareilIdService::definirPourTests(std::nullopt);
}

void TestDemandesCatalogueRepository::semerDemande(int n, const QString& statut, Carte autres)
{
    // These three fields are inserted after the caller's, so autres can add fields but not replace
    // them. n = 7 gives document d7 with reference REF007.
    autres.inserer(QStringLiteral("statut"), statut);
    autres.inserer(QStringLiteral("reference"), QStringLiteral("REF%1").arg(n, 3, 10, QLatin1Char('0')));
    autres.inserer(QStringLiteral("date_creation"),
                   Horodatage::depuisMillisecondes(1'700'000'000'000 + n * 60'000));
    m_session->semer(chemin + QStringLiteral("d%1").arg(n), autres);
}

void TestDemandesCatalogueRepository::pagesEtFiltre()
{
    // Multiples of five are refused: 9 of the 45 requests, the other 36 being received.
    for (int n = 1; n <= 45; ++n)
        semerDemande(n, n % 5 == 0 ? StatutDemande::refusee : StatutDemande::recue);

    // No cursor means the first page; afterwards, the dernier of a page is passed to get the one
    // that follows it.
    PageDemandes page = attendre(m_repo->lirePage(boutique, std::nullopt, std::nullopt));
    QCOMPARE(page.demandes.size(), 20);
    QCOMPARE(page.demandes.first().reference, QStringLiteral("REF045"));
    QVERIFY(page.plusPossible);
    QStringList toutes = references(page.demandes);
    page = attendre(m_repo->lirePage(boutique, page.dernier, std::nullopt));
    QCOMPARE(page.demandes.size(), 20);
    toutes << references(page.demandes);
    page = attendre(m_repo->lirePage(boutique, page.dernier, std::nullopt));
    QCOMPARE(page.demandes.size(), 5);
    QVERIFY(!page.plusPossible);
    toutes << references(page.demandes);
    // 20 + 20 + 5 rows with REF001, the oldest, at the end. removeDuplicates comes last as it
    // alters the list; its result of 0 shows that no row was served by two pages.
    QCOMPARE(toutes.size(), 45);
    QCOMPARE(toutes.last(), QStringLiteral("REF001"));
    QCOMPARE(toutes.removeDuplicates(), 0);

    page = attendre(m_repo->lirePage(boutique, std::nullopt, StatutDemande::refusee));
    // Nine matches fit in one page of 20, so the filter is applied before the page is cut and
    // nothing more is announced.
    QCOMPARE(page.demandes.size(), 9);
    QVERIFY(!page.plusPossible);
    for (const AppDemandeCatalogue& d : page.demandes)
        QCOMPARE(d.statut, StatutDemande::refusee);
}

void TestDemandesCatalogueRepository::pagePleinePuisVide()
{
    // Exactly one full page, the borderline case: a full page cannot tell whether more follow, so
    // plusPossible is true.
    for (int n = 1; n <= 20; ++n)
        semerDemande(n, StatutDemande::recue);
    PageDemandes page = attendre(m_repo->lirePage(boutique, std::nullopt, std::nullopt));
    QCOMPARE(page.demandes.size(), 20);
    QVERIFY(page.plusPossible);
    page = attendre(m_repo->lirePage(boutique, page.dernier, std::nullopt));
    // The extra read returns an empty page, which must end the paging: no more possible and no
    // cursor to continue from.
    QVERIFY(page.demandes.isEmpty());
    QVERIFY(!page.plusPossible);
    QCOMPARE(page.dernier, std::nullopt);
}

void TestDemandesCatalogueRepository::rechercheParReference()
{
    semerDemande(7, StatutDemande::acceptee, Carte{{"nom_visiteur", "Éléonore"}});
    // The typed text is trimmed and put in upper case before the lookup, so "  ref007 " finds
    // REF007.
    const auto trouvee = attendre(m_repo->chercherParReference(boutique, QStringLiteral("  ref007 ")));
    QVERIFY(trouvee);
    QCOMPARE(trouvee->id, QStringLiteral("d7"));
    QCOMPARE(trouvee->nomVisiteur, QStringLiteral("Éléonore"));
    // An unknown reference is an empty result, not an error.
    QCOMPARE(attendre(m_repo->chercherParReference(boutique, QStringLiteral("REF008"))), std::nullopt);
}

void TestDemandesCatalogueRepository::changementDeStatutEtNote()
{
    semerDemande(1, StatutDemande::recue, Carte{{"notes_visiteur", "Le matin"}});
    // Two levels: the outer optional is empty until the listener is first called, the inner one
    // when the document does not exist. Declared before the subscription, it is destroyed after
    // it, so the callback's reference stays valid.
    std::optional<std::optional<AppDemandeCatalogue>> suivie;
    const Abonnement abonnement =
        m_repo->ecouterDemande(boutique, QStringLiteral("d1"))
            .ecouter([&](const std::optional<AppDemandeCatalogue>& d) { suivie = d; });

    attendre(m_repo->changerStatut(m_proprietaire, boutique, QStringLiteral("d1"), StatutDemande::acceptee));
    const std::optional<Carte> stocke = m_session->lireStocke(chemin + QStringLiteral("d1"));
    QCOMPARE(stocke->valeur("statut"), Valeur(StatutDemande::acceptee));
    QCOMPARE(stocke->valeur("appareil_id"), Valeur(appareil));
    QCOMPARE(stocke->valeur("auteur_id"), Valeur(m_proprietaire));
    QVERIFY(stocke->valeur("modif_timestamp").estHorodatage());
    QCOMPARE(stocke->valeur("notes_visiteur"), Valeur("Le matin"));
    // Four seeded fields (status, reference, creation date, visitor's note) plus the three audit
    // fields. Any other count would mean that the change dropped a field or added one.
    QCOMPARE(stocke->taille(), 7);
    // The listener is notified on its own schedule, so its value is polled; the earlier terms of
    // the condition guard the dereferences.
    QVERIFY(
        QTest::qWaitFor([&] { return suivie && *suivie && (*suivie)->statut == StatutDemande::acceptee; }));

    attendre(
        m_repo->enregistrerNote(m_proprietaire, boutique, QStringLiteral("d1"), QStringLiteral("Rappeler")));
    QCOMPARE(m_session->lireStocke(chemin + QStringLiteral("d1"))->valeur("notes_boutique"),
             Valeur("Rappeler"));

    m_session->effacer(chemin + QStringLiteral("d1"));
    // Deletion is delivered to the listener as an empty request, not as the end of the listening.
    QVERIFY(QTest::qWaitFor([&] { return suivie && !*suivie; }));
    // Changing the status of a deleted request must fail and, as the next check shows, must not
    // bring the document back.
    QCOMPARE(messageDe(m_repo->changerStatut(m_proprietaire, boutique, QStringLiteral("d1"),
                                             StatutDemande::refusee)),
             QStringLiteral("Erreur inattendue. Réessayez dans un instant."));
    QCOMPARE(m_session->lireStocke(chemin + QStringLiteral("d1")), std::nullopt);
}

void TestDemandesCatalogueRepository::reglesDesModifications()
{
    BaseDocuments& documents = m_session->kit().documents();
    // chopped(1) turns the prefix "…/demandes_catalogue/" into the path of the collection.
    const auto demande = [&](const QString& id) {
        return documents.collection(chemin.chopped(1)).document(id);
    };
    // Works on its own copy and adds the three audit fields. The refusals below carry them too, so
    // a refusal comes from the field under test and not from a missing author or device.
    const auto audit = [&](Carte champs) {
        champs.inserer(QStringLiteral("appareil_id"), appareil);
        champs.inserer(QStringLiteral("auteur_id"), m_proprietaire);
        champs.inserer(QStringLiteral("modif_timestamp"), Sentinelle::heureServeur());
        return champs;
    };
    const QString refus = QStringLiteral("permission-denied");
    semerDemande(1, StatutDemande::recue);
    // Accepted with one attached element: the element is what should forbid a refusal, while a
    // note is still allowed.
    semerDemande(
        2, StatutDemande::acceptee,
        Carte{{"conversion", Carte{{"elements", Liste{Carte{{"type", "bc_client"}, {"id", "bc1"}}}}}}});
    semerDemande(3, StatutDemande::convertie);
    semerDemande(4, StatutDemande::recue,
                 Carte{{"anonymisee_le", Horodatage::depuisMillisecondes(1'700'000'000'000)}});

    // Refused: other fields, forbidden transitions, another author, a long note, creation and deletion.
    QCOMPARE(codeDe(documents.mettreAJour(demande("d1"), audit(Carte{{"conversion", Carte{}}}))), refus);
    QCOMPARE(codeDe(documents.mettreAJour(demande("d1"), audit(Carte{{"statut", "convertie"}}))), refus);
    QCOMPARE(codeDe(documents.mettreAJour(demande("d2"), audit(Carte{{"statut", "refusee"}}))), refus);
    QCOMPARE(codeDe(documents.mettreAJour(demande("d3"), audit(Carte{{"statut", "acceptee"}}))), refus);
    // A converted request is closed even to notes, and so is the anonymised d4 just after,
    // although its status is still received.
    QCOMPARE(codeDe(documents.mettreAJour(demande("d3"), audit(Carte{{"notes_boutique", "x"}}))), refus);
    QCOMPARE(codeDe(documents.mettreAJour(demande("d4"), audit(Carte{{"notes_boutique", "x"}}))), refus);
    // 1001 characters are refused here and 1000 are accepted at the end of the test, which places
    // the limit exactly.
    QCOMPARE(
        codeDe(documents.mettreAJour(demande("d1"), audit(Carte{{"notes_boutique", QString(1001, 'a')}}))),
        refus);
    Carte autreAuteur = audit(Carte{{"statut", "acceptee"}});
    // Replaces the author set by audit, leaving an otherwise valid change.
    autreAuteur.inserer(QStringLiteral("auteur_id"), QStringLiteral("quelqu-un"));
    QCOMPARE(codeDe(documents.mettreAJour(demande("d1"), autreAuteur)), refus);
    QCOMPARE(codeDe(documents.definir(demande("d9"), audit(Carte{{"statut", "recue"}}))), refus);
    QCOMPARE(codeDe(documents.supprimer(demande("d1"))), refus);
    // After so many refused writes d1 must be untouched; the allowed changes that follow also
    // start from this received status.
    QCOMPARE(m_session->lireStocke(chemin + QStringLiteral("d1"))->valeur("statut"), Valeur("recue"));

    // Allowed: the application's own writes.
    QCOMPARE(codeDe(documents.mettreAJour(demande("d1"), audit(Carte{{"statut", "refusee"}}))), QString());
    QCOMPARE(codeDe(documents.mettreAJour(demande("d1"), audit(Carte{{"statut", "acceptee"}}))), QString());
    QCOMPARE(
        codeDe(documents.mettreAJour(demande("d2"), audit(Carte{{"notes_boutique", QString(1000, 'a')}}))),
        QString());
}

void TestDemandesCatalogueRepository::lectureReserveeAuxAyantsDroit()
{
    semerDemande(1, StatutDemande::recue);
    // The employee becomes the current account. The record seeded next has no permissions, so
    // neither reading nor changing a request is allowed.
    const QString employe = m_session->connecterNouveauCompte();
    m_session->semer(QStringLiteral("boutiques/b1/employes/") + employe, Carte{{"uid", employe}});
    const QString messageLecture = messageDe(m_repo->lirePage(boutique, std::nullopt, std::nullopt));
    QCOMPARE(messageLecture, messageRefus);
    QCOMPARE(
        messageDe(m_repo->changerStatut(employe, boutique, QStringLiteral("d1"), StatutDemande::acceptee)),
        messageRefus);

    // Writes the same record again, now with the permission. The calls refused above must succeed
    // with no new sign-in.
    m_session->semer(QStringLiteral("boutiques/b1/employes/") + employe,
                     Carte{{"uid", employe},
                           {"permissions", Carte{{"caisse", Carte{{"traiter_demandes_catalogue", true}}}}}});
    QCOMPARE(attendre(m_repo->lirePage(boutique, std::nullopt, std::nullopt)).demandes.size(), 1);
    attendre(m_repo->changerStatut(employe, boutique, QStringLiteral("d1"), StatutDemande::acceptee));
    QCOMPARE(m_session->lireStocke(chemin + QStringLiteral("d1"))->valeur("auteur_id"), Valeur(employe));
}

void TestDemandesCatalogueRepository::comptageEtHorsLigne()
{
    QCOMPARE(attendre(m_repo->compterRecues(boutique)), 0);
    // 130 received and 20 accepted: the count has to ignore the accepted ones and go well beyond a
    // page of 20.
    for (int n = 1; n <= 150; ++n)
        semerDemande(n, n <= 130 ? StatutDemande::recue : StatutDemande::acceptee);
    QCOMPARE(attendre(m_repo->compterRecues(boutique)), 130);

    // The requests exist and were counted a moment ago, so an empty or zero answer would be wrong:
    // each of the three reads must report the missing connection. The session is rebuilt for the
    // next test, so the kit is not put back online.
    m_session->kit().definirEnLigne(false);
    const QString horsLigne =
        QStringLiteral("Connexion requise : vérifiez votre connexion internet puis réessayez.");
    QCOMPARE(messageDe(m_repo->lirePage(boutique, std::nullopt, std::nullopt)), horsLigne);
    QCOMPARE(messageDe(m_repo->compterRecues(boutique)), horsLigne);
    QCOMPARE(messageDe(m_repo->chercherParReference(boutique, QStringLiteral("REF001"))), horsLigne);
}

// No widgets are involved, so the application created has no user interface.
QTEST_GUILESS_MAIN(TestDemandesCatalogueRepository)
#include "test_demandes_catalogue_repository.moc"
