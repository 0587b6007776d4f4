/*
 * Checks the activity-sector record and its repository against a live backend session: decoding of
 * a document, seeding, creation, update, refusal and listening. Before a test, init signs in an
 * account made with supra_admin set to true and builds the repository on that session's documents.
 * Writes go through the repository and are then read in two ways: secteursStockes listens through
 * the repository itself, while lireStocke on the session shows the raw fields, including those the
 * record does not carry. Documents that the repository would not write, such as malformed or
 * partial ones, are put in place with semer.
 */
#include <QTest>

#include "app/data/local/appareil_id_service.h"
#include "app/data/repositories/reference/secteur_activite_repository.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/values/erreur.h"
#include "platform/values/valeur.h"
#include "tests/app/session/session_backend.h"
#include "tests/platform/attente_erreur.h"

namespace
{

// Set as the device id in init and expected back in appareil_id, so that the checks do not depend
// on the machine running the tests.
const QString appareil = QStringLiteral("appareil-essai");

QStringList noms(const QList<AppSecteurActivite>& secteurs)
{
    QStringList liste;
    for (const AppSecteurActivite& s : secteurs)
        liste << s.nom;
    return liste;
}

} // namespace

// The activity-sector record, and its repository against the real backend.
class TestSecteurActiviteRepository final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void lectureDuDocument_data();
    void lectureDuDocument();
    void documentMalType_data();
    void documentMalType();
    void preRemplissageReferentielVide();
    void preRemplissageNeTouchePasUnReferentielExistant();
    void creationEtModification();
    void ecritureRefuseeSansDroitAdministrateur();
    void ecouteSuitLesChangements();

private:
    // The first list that a new listener receives.
    QList<AppSecteurActivite> secteursStockes();

    // Declared before m_repo because members are destroyed in reverse order: the repository works
    // on this session's documents and has to go first.
    std::unique_ptr<SessionBackend> m_session;
    std::unique_ptr<SecteurActiviteRepository> m_repo;
    // What the sign-in in init returned; it is passed as the author of the writes and expected
    // back in auteur_id.
    QString m_admin;
};

// Qt Test calls this before each test function and again for each data row, so a row gets its own
// session, account and repository.
void TestSecteurActiviteRepository::init()
{
    AppareilIdService::definirPourTests(appareil);
    m_session = std::make_unique<SessionBackend>();
    m_admin = m_session->connecterNouveauCompte(Carte{{"supra_admin", true}});
    m_repo = std::make_unique<SecteurActiviteRepository>(m_session->kit().documents());
}

QList<AppSecteurActivite> TestSecteurActiviteRepository::secteursStockes()
{
    // An optional, because an empty list is a valid first answer and must not be taken for no
    // answer yet. It is declared before the subscription, whose callback writes into it by
    // reference.
    std::optional<QList<AppSecteurActivite>> premiere;
    const Abonnement abonnement = m_repo->ecouterSecteurs().ecouter([&](const QList<AppSecteurActivite>& l) {
        if (!premiere)
            premiere = l;
    });
    // qWaitFor runs the event loop, without which no list could arrive. After a timeout the caller
    // gets an empty list too, and the warning is what tells the two cases apart.
    if (!QTest::qWaitFor([&] { return premiere.has_value(); }))
        qWarning("aucune liste reçue");
    return premiere.value_or(QList<AppSecteurActivite>());
}

void TestSecteurActiviteRepository::cleanup()
{
    // The repository is released before the session whose documents it uses.
    m_repo.reset();
    m_session.reset();
    AppareilIdService::definirPourTests(std::nullopt);
}

void TestSecteurActiviteRepository::lectureDuDocument_data()
{
    QTest::addColumn<Carte>("doc");
    QTest::addColumn<QString>("nom");
    QTest::addColumn<bool>("actif");
    QTest::newRow("complet") << Carte{{"nom", "Santé"}, {"actif", false}} << "Santé" << false;
    // A missing name falls back on the document's id, here "s-1", and a missing actif counts as
    // true.
    QTest::newRow("sans nom ni actif") << Carte{} << "s-1" << true;
    // An explicit null is read like a missing field.
    QTest::newRow("champs nuls") << Carte{{"nom", nullptr}, {"actif", nullptr}} << "s-1" << true;
}

void TestSecteurActiviteRepository::lectureDuDocument()
{
    QFETCH(Carte, doc);
    QFETCH(QString, nom);
    QFETCH(bool, actif);
    QCOMPARE(AppSecteurActivite::depuisFirestore("s-1", doc), (AppSecteurActivite{"s-1", nom, actif}));
}

void TestSecteurActiviteRepository::documentMalType_data()
{
    QTest::addColumn<Carte>("doc");
    // A wrong type is not treated like a missing field: {"nom": 3} has to throw, where {} gives
    // the defaults.
    QTest::newRow("nom nombre") << Carte{{"nom", 3}};
    QTest::newRow("actif texte") << Carte{{"actif", "oui"}};
}

void TestSecteurActiviteRepository::documentMalType()
{
    QFETCH(Carte, doc);
    QVERIFY_THROWS_EXCEPTION(ErreurValeur, AppSecteurActivite::depuisFirestore("s-1", doc));
}

void TestSecteurActiviteRepository::preRemplissageReferentielVide()
{
    attendre(m_repo->preRemplirSecteursDepart(m_admin));
    const QList<AppSecteurActivite> lus = secteursStockes();
    QStringList attendus{"Commerce général",    "Restauration", "Beauté & bien-être", "Santé",
                         "Habillement & mode",  "Électronique", "Services",           "Artisanat",
                         "Agriculture/Elevage", "Menuiserie",   "Logistique",         "Autre"};
    QStringList obtenus = noms(lus);
    // Both lists are sorted, so the check covers which sectors are seeded and not the order in
    // which the listener gives them.
    attendus.sort();
    obtenus.sort();
    QCOMPARE(obtenus, attendus);
    for (const AppSecteurActivite& s : lus) {
        // Twenty characters is the length of a generated id; an id taken from the name would give
        // 5 for "Santé".
        QCOMPARE(s.id.size(), 20);
        QVERIFY(s.actif);
        const std::optional<Carte> doc = m_session->lireStocke(QStringLiteral("secteurs_activite/") + s.id);
        // The key list is compared whole and in order, so an extra field fails the test as well as
        // a missing one.
        QCOMPARE(doc->cles(), (QStringList{"nom", "actif", "appareil_id", "auteur_id", "modif_timestamp"}));
        QCOMPARE(doc->valeur("appareil_id"), Valeur(appareil));
        QCOMPARE(doc->valeur("auteur_id"), Valeur(m_admin));
        QVERIFY(doc->valeur("modif_timestamp").estHorodatage());
    }

    // The second seeding must see the twelve sectors and add none. As the ids are generated,
    // seeding blindly again would give 24 sectors instead of overwriting the first ones.
    attendre(m_repo->preRemplirSecteursDepart(m_admin));
    QCOMPARE(secteursStockes().size(), 12);
}

void TestSecteurActiviteRepository::preRemplissageNeTouchePasUnReferentielExistant()
{
    // One inactive sector is enough for the referential to count as filled.
    m_session->semer(QStringLiteral("secteurs_activite/peche"), Carte{{"nom", "Pêche"}, {"actif", false}});
    attendre(m_repo->preRemplirSecteursDepart(m_admin));
    // The sector is listed although it is inactive: the listener does not filter on actif.
    QCOMPARE(secteursStockes(), (QList<AppSecteurActivite>{{"peche", "Pêche", false}}));
}

void TestSecteurActiviteRepository::creationEtModification()
{
    attendre(m_repo->creerSecteur(m_admin, "Pêche", "inactif"));
    const QList<AppSecteurActivite> crees = secteursStockes();
    QCOMPARE(crees.size(), 1);
    // The id is chosen during creation, so the test has to take it from the list before it can
    // address the document.
    const QString id = crees.first().id;
    QCOMPARE(id.size(), 20);
    QCOMPARE(crees.first(), (AppSecteurActivite{id, "Pêche", false}));
    const QString chemin = QStringLiteral("secteurs_activite/") + id;
    QCOMPARE(m_session->lireStocke(chemin)->valeur("auteur_id"), Valeur(m_admin));

    // An update keeps the other fields and changes those given.
    m_session->semer(chemin, Carte{{"nom", "Ancien"}, {"garde", 1}});
    attendre(m_repo->modifierSecteur(m_admin, id, "Pêche et aquaculture", "actif"));
    const std::optional<Carte> doc = m_session->lireStocke(chemin);
    // The record has no field named garde, so its survival shows that the update merges into the
    // stored document instead of rewriting it from the record.
    QCOMPARE(doc->valeur("garde"), Valeur(1));
    QCOMPARE(doc->valeur("nom"), Valeur("Pêche et aquaculture"));
    QCOMPARE(doc->valeur("actif"), Valeur(true));
    QCOMPARE(doc->valeur("appareil_id"), Valeur(appareil));

    // The update of a sector that does not exist fails and creates nothing; an id that is not one
    // path segment is refused before anything is sent.
    QVERIFY_THROWS_EXCEPTION(
        ErreurCloud,
        relancer(QCoro::waitFor(erreurDe(m_repo->modifierSecteur(m_admin, "absent", "Autre", "actif")))));
    QVERIFY(!m_session->lireStocke(QStringLiteral("secteurs_activite/absent")));
    // With "/x/y" the path becomes secteurs_activite/{id}/x/y. Its four segments make a
    // well-formed document path in a subcollection, so the id itself has to be checked.
    QVERIFY_THROWS_EXCEPTION(ErreurValeur,
                             attendre(m_repo->modifierSecteur(m_admin, id + "/x/y", "Autre", "actif")));
    QVERIFY_THROWS_EXCEPTION(ErreurValeur, attendre(m_repo->modifierSecteur(m_admin, "", "Autre", "actif")));
    QCOMPARE(secteursStockes().size(), 1);
}

void TestSecteurActiviteRepository::ecritureRefuseeSansDroitAdministrateur()
{
    // The account signed in from here on has no administrator's right, yet m_admin is still passed
    // as the author: the refusal has to follow from who is signed in, not from the uid given.
    m_session->connecterNouveauCompte();
    // Written as try and catch because the error's code is checked too, not just its type.
    try {
        attendre(m_repo->creerSecteur(m_admin, "Pêche", "actif"));
        QFAIL("écriture acceptée");
    } catch (const ErreurCloud& e) {
        QCOMPARE(e.code(), QStringLiteral("permission-denied"));
    }
    QVERIFY_THROWS_EXCEPTION(ErreurCloud, attendre(m_repo->preRemplirSecteursDepart(m_admin)));
    QVERIFY(secteursStockes().isEmpty());
}

void TestSecteurActiviteRepository::ecouteSuitLesChangements()
{
    QList<QList<AppSecteurActivite>> recues;
    std::exception_ptr echec;
    const Abonnement abonnement =
        m_repo->ecouterSecteurs().ecouter([&](const QList<AppSecteurActivite>& l) { recues.append(l); },
                                          [&](std::exception_ptr e) { echec = e; });
    // The first, empty list is awaited before anything is seeded, so that what follows is received
    // as changes by a listener already in place.
    QTRY_VERIFY(!recues.isEmpty());
    QVERIFY(recues.last().isEmpty());

    m_session->semer(QStringLiteral("secteurs_activite/b"), Carte{{"nom", "Santé"}});
    m_session->semer(QStringLiteral("secteurs_activite/a"), Carte{{"actif", false}});
    // The sectors come in the order of their ids, although b was seeded first. Sector a has no
    // name and shows its id; b has no actif and counts as active.
    QTRY_COMPARE(recues.last(), (QList<AppSecteurActivite>{{"a", "a", false}, {"b", "Santé", true}}));

    m_session->semer(QStringLiteral("secteurs_activite/c"), Carte{{"nom", 12}});
    // One document that cannot be decoded reaches the listener's error callback; it is not
    // skipped.
    QTRY_VERIFY(echec);
    QVERIFY_THROWS_EXCEPTION(ErreurValeur, std::rethrow_exception(echec));
}

// Without a GUI, but still with an application object, since the waits need an event loop.
QTEST_GUILESS_MAIN(TestSecteurActiviteRepository)
#include "test_secteur_activite_repository.moc"
