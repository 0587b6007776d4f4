/*
 * Runs the client repository against a real backend and its local cache, then checks what each
 * call stored, found or refused. Each test gets a new container and a new shop on one shared
 * environment, so tests do not see each other's files. Fixtures are written straight to the
 * server, results are read back through a second client, and the repository under test sits
 * between the two. Most tests stay online; the last one goes offline, lets operations queue up,
 * comes back and replays them.
 */
#include <memory>
#include <optional>

#include <QTemporaryDir>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/firestore_sync_service_provider.h"
#include "app/core/repositories/caisse/session_caisse_repository.h"
#include "app/core/repositories/clients/client_repository.h"
#include "app/core/sync/retry_queue_providers.h"
#include "app/core/sync/retry_queue_service.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/presentation/providers/caisse/session_caisse_repository_provider.h"
#include "app/presentation/providers/clients/client_repository_provider.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/cloud/requete_cloud.h"
#include "platform/state/conteneur.h"
#include "platform/system/horloge.h"
#include "platform/system/stockage_securise.h"
#include "tests/app/sync/environnement_sync.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/proxy_coupure.h"

namespace
{
// One fixed device id, set again before each test, so that runs do not depend on the machine.
const QString appareil = QStringLiteral("0f1e2d3c-4b5a-4697-8877-665544332211");

// Sorted, so that a comparison does not depend on the order in which files arrive. Expected lists
// must therefore be in alphabetical order too.
QStringList ids(const QList<AppClient>& clients)
{
    QStringList l;
    for (const AppClient& c : clients)
        l.append(c.id);
    l.sort();
    return l;
}
} // namespace

// The client repository against the real backend and cache, online and offline.
class TestClientRepository : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void codeQr_data();
    void codeQr();
    void creancesEtFicheUnique();
    void rechercheParCode();
    void rechercheParTelephone_data();
    void rechercheParTelephone();
    void rechercheSansChiffreSansRequete();
    void modificationEfface();
    void creationHorsLigne();

private:
    void definirQrActif(bool actif);
    bool qrActifDeLaBoutique();
    // Resolved from the container on each call, so it is usable only between init() and cleanup().
    ClientRepository& depot() { return *m_conteneur->lire(clientRepositoryProvider); }
    AppDatabase& db() { return *m_env->database(*m_conteneur); }
    // Goes past the repository and replaces the whole document: a field missing from champs is
    // gone afterwards. rechercheParCode() relies on this to take a QR code away, and
    // modificationEfface() has to write back the full map to add one field.
    void ecrire(const QString& id, const Carte& champs)
    {
        m_env->ecrireSurServeur(QStringLiteral("boutiques/%1/clients/%2").arg(m_boutique, id), champs);
    }
    // Reads through another client and from the server, so a value that exists only in the tested
    // client's cache is not seen. Empty when the document does not exist; callers that dereference
    // the result directly need the file to be there.
    std::optional<Carte> document(const QString& id)
    {
        BaseDocuments& d = m_env->autreClient().documents();
        const InstantaneDocument doc =
            attendre(d.lire(d.document(QStringLiteral("boutiques/%1/clients/%2").arg(m_boutique, id)),
                            SourceLecture::Serveur));
        return doc.existe() ? std::optional<Carte>(doc.donnees()) : std::nullopt;
    }
    QString creer(const QString& nom, bool qr = true, std::optional<QString> telephone = std::nullopt)
    {
        return attendre(depot().creerClient(m_env->uid(), m_boutique,
                                            {.nom = nom, .telephone = std::move(telephone)}, qr));
    }

    // Declared before the container, so destroyed after it: the container comes from this
    // environment and must go first.
    std::unique_ptr<EnvironnementSync> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    QString m_boutique;
};

void TestClientRepository::initTestCase()
{
    m_env = std::make_unique<EnvironnementSync>();
    m_env->activerRest();
}

void TestClientRepository::init()
{
    // Set before the container is built, so that whatever the container creates finds this id
    // already in place.
    AppareilIdService::definirPourTests(appareil);
    m_conteneur = m_env->nouveauConteneur();
    m_boutique = m_env->nouvelleBoutique();
    // Tests compare exact counts and id lists, so the shop has to start with no client file of its
    // own.
    m_env->backend().retirerFichesDeDepart(m_boutique);
}

void TestClientRepository::cleanup()
{
    // The environment outlives the test, and a failed check leaves a test method early. Going back
    // online here keeps a failure in the offline test from reaching the next one.
    m_env->definirEnLigne(true);
    m_conteneur.reset();
}

void TestClientRepository::codeQr_data()
{
    // Three states, not two: an empty optional means the setting is never written to the shop.
    QTest::addColumn<std::optional<bool>>("qrActif");
    QTest::newRow("réglage absent") << std::optional<bool>();
    QTest::newRow("QR activé") << std::optional<bool>(true);
    QTest::newRow("QR désactivé") << std::optional<bool>(false);
}

void TestClientRepository::definirQrActif(bool actif)
{
    BaseDocuments& d = m_env->kit().documents();
    attendre(d.mettreAJour(
        d.document(QStringLiteral("boutiques/") + m_boutique),
        Carte{{QStringLiteral("config_identification_client"), Carte{{QStringLiteral("qr_actif"), actif}}}}));
}

// Takes the first value of the settings stream in the session repository, so creation receives the
// setting as that repository reads it, its default included.
bool TestClientRepository::qrActifDeLaBoutique()
{
    return attendre(m_conteneur->lire(sessionCaisseRepositoryProvider)
                        ->ecouterConfigIdentificationClient(m_boutique)
                        .premier())
        .qrActif;
}

// The shop's setting decides the code, once: a file made while it was off keeps none after it is on.
void TestClientRepository::codeQr()
{
    // With no setting nothing is written, and the checks below expect the same result as for true,
    // through value_or(true).
    QFETCH(std::optional<bool>, qrActif);
    if (qrActif)
        definirQrActif(*qrActif);
    const QString id = creer(QStringLiteral("Ndiaye"), qrActifDeLaBoutique());
    QCOMPARE(id.size(), 20);
    const Carte stocke = *document(id);
    QCOMPARE(stocke.valeur(QStringLiteral("est_client_divers")), Valeur(false));
    QVERIFY(!stocke.contient(QStringLiteral("source")));
    QVERIFY(!stocke.contient(QStringLiteral("demande_origine_reference")));
    QVERIFY(stocke.valeur(QStringLiteral("modif_timestamp")).estHorodatage());
    // The code is built from the shop and the file's own id: shop "b1" and id "x" would give
    // "TALVO-CLIENT-b1-x". This shows that the id is known before the document is stored.
    if (qrActif.value_or(true)) {
        QCOMPARE(stocke.valeur(QStringLiteral("qr_code")),
                 Valeur(QStringLiteral("TALVO-CLIENT-%1-%2").arg(m_boutique, id)));
        return;
    }
    QCOMPARE(stocke.valeur(QStringLiteral("qr_code")), Valeur());
    // The setting is turned on only after the file exists; the modification that follows must not
    // add a code to it.
    definirQrActif(true);
    attendre(depot().modifierClient(m_env->uid(), m_boutique, id, {.nom = QStringLiteral("Ndiaye")},
                                    QStringLiteral("actif"), std::nullopt));
    QCOMPARE(document(id)->valeur(QStringLiteral("qr_code")), Valeur());
}

// Receivables of 0 and below are left out; a single file is none until it exists, then follows it.
void TestClientRepository::creancesEtFicheUnique()
{
    // Six balances around the limit. 1500 and 0.5 count in both lists below, 0 and -50 in neither.
    // 0.01 counts only with two decimals. 0.1 + 0.2 - 0.3 is about 5.6e-17 in binary, above 0 but
    // far below a hundredth, so a plain "> 0" test would wrongly keep it.
    ecrire(QStringLiteral("doit"),
           Carte{{QStringLiteral("nom"), QStringLiteral("A")}, {QStringLiteral("solde_creance_enc"), 1500}});
    ecrire(QStringLiteral("zero"),
           Carte{{QStringLiteral("nom"), QStringLiteral("B")}, {QStringLiteral("solde_creance_enc"), 0}});
    ecrire(QStringLiteral("negatif"),
           Carte{{QStringLiteral("nom"), QStringLiteral("C")}, {QStringLiteral("solde_creance_enc"), -50}});
    ecrire(QStringLiteral("decimal"),
           Carte{{QStringLiteral("nom"), QStringLiteral("D")}, {QStringLiteral("solde_creance_enc"), 0.5}});
    ecrire(QStringLiteral("residu"), Carte{{QStringLiteral("nom"), QStringLiteral("E")},
                                           {QStringLiteral("solde_creance_enc"), 0.1 + 0.2 - 0.3}});
    ecrire(QStringLiteral("centime"),
           Carte{{QStringLiteral("nom"), QStringLiteral("F")}, {QStringLiteral("solde_creance_enc"), 0.01}});
    // Above 0 in the currency's minor units: half a unit counts in XAF, a binary residue never.
    QCOMPARE(ids(attendre(depot().ecouterClientsAvecCreance(m_boutique, 0).premier())),
             (QStringList{QStringLiteral("decimal"), QStringLiteral("doit")}));
    QCOMPARE(ids(attendre(depot().ecouterClientsAvecCreance(m_boutique, 2).premier())),
             (QStringList{QStringLiteral("centime"), QStringLiteral("decimal"), QStringLiteral("doit")}));
    // The unfiltered list still holds all six, so the files left out above were filtered and not
    // lost.
    QCOMPARE(attendre(depot().ecouterClients(m_boutique).premier()).size(), 6);

    // Two levels: the outer optional is empty until the stream first emits, the inner one is empty
    // when the file does not exist. One level could not tell "nothing received yet" from "no such
    // file". Declared before the subscription, whose callback writes to it by reference, so it
    // outlives it.
    std::optional<std::optional<AppClient>> dernier;
    const Abonnement a = depot()
                             .ecouterClientUnique(m_boutique, QStringLiteral("plus-tard"))
                             .ecouter([&dernier](const std::optional<AppClient>& c) { dernier = c; });
    QTRY_VERIFY(dernier.has_value());
    QVERIFY(!dernier->has_value());
    ecrire(QStringLiteral("plus-tard"), Carte{{QStringLiteral("nom"), QStringLiteral("Mbarga")}});
    // Same subscription as before: the stream has to follow the creation without being opened
    // again.
    QTRY_VERIFY(dernier->has_value());
    QCOMPARE((*dernier)->nom, QStringLiteral("Mbarga"));

    // A field of another type is the stream's error.
    ecrire(QStringLiteral("illisible"),
           Carte{{QStringLiteral("nom"), QStringLiteral("E")}, {QStringLiteral("carte_num"), 42}});
    // One file with a number in carte_num makes the whole list fail; it is not skipped. This step
    // comes last because the shop's list can no longer be read after it.
    QVERIFY(QCoro::waitFor(erreurDe(depot().ecouterClients(m_boutique).premier())).exception);
}

// A QR code match wins over another file's card number; the walk-in client is returned as it is.
void TestClientRepository::rechercheParCode()
{
    // Both files answer to CODE-1, one by card number and the other by QR code, so the search has
    // to choose.
    ecrire(QStringLiteral("carte"), Carte{{QStringLiteral("nom"), QStringLiteral("Carte")},
                                          {QStringLiteral("carte_num"), QStringLiteral("CODE-1")}});
    ecrire(QStringLiteral("qr"), Carte{{QStringLiteral("nom"), QStringLiteral("QR")},
                                       {QStringLiteral("qr_code"), QStringLiteral("CODE-1")}});
    ecrire(QStringLiteral("divers"), Carte{{QStringLiteral("nom"), QStringLiteral("Divers")},
                                           {QStringLiteral("qr_code"), QStringLiteral("CODE-D")},
                                           {QStringLiteral("est_client_divers"), true}});
    QCOMPARE(attendre(depot().rechercherClientParCode(m_boutique, QStringLiteral("CODE-1")))->id,
             QStringLiteral("qr"));
    const std::optional<AppClient> divers =
        attendre(depot().rechercherClientParCode(m_boutique, QStringLiteral("CODE-D")));
    QVERIFY(divers && divers->estClientDivers);
    QVERIFY(!attendre(depot().rechercherClientParCode(m_boutique, QStringLiteral("CODE-X"))));
    // Rewritten without its qr_code, this file no longer matches, and the same search must now
    // fall back to the card number.
    ecrire(QStringLiteral("qr"), Carte{{QStringLiteral("nom"), QStringLiteral("QR")}});
    QCOMPARE(attendre(depot().rechercherClientParCode(m_boutique, QStringLiteral("CODE-1")))->id,
             QStringLiteral("carte"));
}

void TestClientRepository::rechercheParTelephone_data()
{
    QTest::addColumn<QString>("saisie");
    QTest::addColumn<QStringList>("attendus");
    // The three stored spellings of one number, already in the order ids() returns.
    const QStringList formesDuNumero{QStringLiteral("colle"), QStringLiteral("espace"),
                                     QStringLiteral("zero")};
    // The space and the 0 after the country code do not matter, in the input or in the stored
    // number: this row and the next expect the same three files.
    QTest::newRow("indicatif et 0") << "+237 0699112233" << formesDuNumero;
    QTest::newRow("indicatif sans 0") << "+237699112233" << formesDuNumero;
    // Without a country code only the space is dropped: "699 11" finds the file stored as "69911",
    // but not "699112233", which merely begins with the same digits.
    QTest::newRow("sans indicatif, tel quel") << "699 11" << QStringList{QStringLiteral("court")};
    QTest::newRow("inconnu") << "+237 655000000" << QStringList{};
}

// Every spelling of the number is found, the walk-in client never is.
void TestClientRepository::rechercheParTelephone()
{
    QFETCH(QString, saisie);
    QFETCH(QStringList, attendus);
    const auto fiche = [this](const QString& id, const QString& telephone, bool divers = false) {
        ecrire(id, Carte{{QStringLiteral("nom"), id},
                         {QStringLiteral("telephone"), telephone},
                         {QStringLiteral("est_client_divers"), divers}});
    };
    fiche(QStringLiteral("colle"), QStringLiteral("+237699112233"));
    fiche(QStringLiteral("espace"), QStringLiteral("+237 699112233"));
    fiche(QStringLiteral("zero"), QStringLiteral("+2370699112233"));
    // Same number as the first file, so only its walk-in flag can keep it out of the results.
    fiche(QStringLiteral("divers"), QStringLiteral("+237699112233"), true);
    fiche(QStringLiteral("court"), QStringLiteral("69911"));
    // The local number alone, without country code. No row expects it: a search with +237 does not
    // reach it, and neither does the shorter "699 11".
    fiche(QStringLiteral("long"), QStringLiteral("699112233"));
    QCOMPARE(ids(attendre(depot().rechercherFichesParTelephone(m_boutique, saisie))), attendus);
}

// Through a relay that records the traffic: a text without digits sends no query.
void TestClientRepository::rechercheSansChiffreSansRequete()
{
    // This test builds its own kit with its own folder and storage, because the traffic can be
    // recorded only if the client's backend address is the relay's.
    ProxyCoupure proxy(m_env->backend().options().urlBackend);
    QTemporaryDir dossier;
    OptionsCloud options = m_env->backend().options();
    options.urlBackend = QUrl(proxy.racine());
    options.dossierCopieLocale = dossier.path();
    StockageSecuriseMemoire stockage;
    KitCloud kit(options, stockage, Horloge::systeme());
    attendre(kit.auth().connecter(m_env->email(), QStringLiteral("secret1")));
    // The phone search needs only the documents, so the other two dependencies are null here.
    const ClientRepository releve(kit.documents(), nullptr, nullptr);
    // Signing in also passes through the relay. Emptying the record now leaves only the traffic
    // that follows.
    proxy.viderTrafic();
    QVERIFY(attendre(releve.rechercherFichesParTelephone(m_boutique, QStringLiteral("abc -"))).isEmpty());
    QVERIFY(attendre(releve.rechercherFichesParTelephone(m_boutique, QString())).isEmpty());
    QVERIFY(!proxy.traficRecu().contains(":runQuery"));
    // The counter-check: an input with digits finds nobody either but does send a query. Without
    // it, the check above would also pass if the relay recorded nothing.
    QVERIFY(attendre(releve.rechercherFichesParTelephone(m_boutique, QStringLiteral("699"))).isEmpty());
    QVERIFY(proxy.traficRecu().contains(":runQuery"));
}

// Every key is written: an emptied first name is null; balances and flags are left alone.
void TestClientRepository::modificationEfface()
{
    // The first name is given here and left out of the modification below, which is what must turn
    // it into null.
    const QString id = attendre(depot().creerClient(m_env->uid(), m_boutique,
                                                    {.nom = QStringLiteral("Ndiaye"),
                                                     .prenom = QStringLiteral("Awa"),
                                                     .telephone = QStringLiteral("+237699112233")},
                                                    true));
    // Balances move only with the documents behind them: set here as the backend would.
    std::optional<Carte> fiche = document(id);
    QVERIFY(fiche);
    fiche->inserer(QStringLiteral("solde_creance_enc"), Valeur(700));
    ecrire(id, *fiche);
    // Read after the balance was written, so that the modification carries the modification time
    // of the file as it now stands.
    const AppClient lu = *attendre(depot().ecouterClientUnique(m_boutique, id).premier());
    attendre(depot().modifierClient(m_env->uid(), m_boutique, id,
                                    {.nom = QStringLiteral("Ndiaye"),
                                     .email = QStringLiteral("awa@exemple.cm"),
                                     .telephone = QStringLiteral("+237699112233")},
                                    QStringLiteral("bloque"), lu.modifTimestamp));
    const Carte stocke = *document(id);
    QCOMPARE(stocke.valeur(QStringLiteral("prenom")), Valeur());
    // The key has to be present with a null value; the comparison above does not by itself show
    // that it was written.
    QVERIFY(stocke.contient(QStringLiteral("prenom")));
    QCOMPARE(stocke.valeur(QStringLiteral("email")), Valeur(QStringLiteral("awa@exemple.cm")));
    QCOMPARE(stocke.valeur(QStringLiteral("statut")), Valeur(QStringLiteral("bloque")));
    QCOMPARE(stocke.valeur(QStringLiteral("solde_creance_enc")), Valeur(700));
    QCOMPARE(stocke.valeur(QStringLiteral("qr_code")),
             Valeur(QStringLiteral("TALVO-CLIENT-%1-%2").arg(m_boutique, id)));
    // A missing file cannot be modified.
    QVERIFY(QCoro::waitFor(erreurDe(depot().modifierClient(m_env->uid(), m_boutique, QStringLiteral("absent"),
                                                           {.nom = QStringLiteral("X")},
                                                           QStringLiteral("actif"), std::nullopt)))
                .exception);
}

// Offline: the file gets its final id at once, shows in the cached rows and stays there through a
// snapshot of the mirror before the replay; the replay stores it under that id, with the date of birth
// as a timestamp of local midnight. A modification queued offline with the exact time read replays.
void TestClientRepository::creationHorsLigne()
{
    // The active shop is set before the sync provider is read, so that sync starts with a shop to
    // follow.
    m_conteneur->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    m_conteneur->lire(demarrerSyncProvider);
    ecrire(QStringLiteral("existant"), Carte{{QStringLiteral("nom"), QStringLiteral("Kamga")}});
    // The cache is filled in the background, so the list is read again until the server's file
    // shows up.
    QTRY_COMPARE(attendre(depot().ecouterClientsAdaptatif(m_boutique).premier()).size(), 1);
    // Read while still online: its modification time is the one the offline change hands over
    // further down.
    const AppClient existant =
        *attendre(depot().ecouterClientUnique(m_boutique, QStringLiteral("existant")).premier());

    m_env->definirEnLigne(*m_conteneur, false);
    const QDateTime naissance(QDate(1991, 4, 12), QTime(0, 0));
    const QString id = attendre(depot().creerClient(m_env->uid(), m_boutique,
                                                    {.nom = QStringLiteral("Ndiaye"),
                                                     .prenom = QStringLiteral("Awa"),
                                                     .telephone = QStringLiteral("+237699112233"),
                                                     .dateNaissance = naissance},
                                                    true));
    QCOMPARE(id.size(), 20);
    // No temporary id, so nothing that refers to the file has to be renamed when the queue is
    // replayed.
    QVERIFY(!id.startsWith(QLatin1String("LOCAL-")));
    // Opens the stream anew on each call and takes its first value, so that QTRY macros can poll
    // it. It works on cached rows, which ids() does not accept.
    const auto idsCaches = [this] {
        QStringList l;
        for (const ClientsTableData& c : attendre(depot().ecouterClientsAdaptatif(m_boutique).premier()))
            l.append(c.id);
        l.sort();
        return l;
    };
    QStringList attendus{QStringLiteral("existant"), id};
    // The new id is not known in advance and may sort before or after "existant".
    attendus.sort();
    QCOMPARE(idsCaches(), attendus);
    attendre(depot().modifierClient(m_env->uid(), m_boutique, QStringLiteral("existant"),
                                    {.nom = QStringLiteral("Kamga SA")}, QStringLiteral("actif"),
                                    existant.modifTimestamp));

    // Another device's write makes the mirror apply a snapshot that lacks the new file.
    ecrire(QStringLiteral("autre"), Carte{{QStringLiteral("nom"), QStringLiteral("Mbarga")}});
    // Three rows: the existing file, the one created offline and the other device's. Reaching
    // three shows that the snapshot was applied while the new file was kept.
    QTRY_COMPARE(idsCaches().size(), 3);
    // Leaves time for a late cache update that might still remove the new file, before looking
    // again.
    QTest::qWait(200);
    QVERIFY(idsCaches().contains(id));

    m_env->definirEnLigne(*m_conteneur, true);
    // Set before the replay, so that the database can name the current user while the queue is
    // processed. The uid is captured by value because the function stays in the database after
    // this line.
    db().definirLireUidCourant([uid = m_env->uid()] { return std::optional<QString>(uid); });
    attendre(m_conteneur->lire(retryQueueServiceProvider)->traiterFile(m_boutique, m_env->uid()));
    // Both the creation and the modification must have left the queue; an operation still pending
    // would show up here.
    QVERIFY(attendre(db().operationsEnAttenteDao().listerEnAttenteFifo(m_boutique, std::nullopt)).isEmpty());
    const Carte stocke = *document(id);
    QCOMPARE(stocke.valeur(QStringLiteral("nom")), Valeur(QStringLiteral("Ndiaye")));
    QCOMPARE(stocke.valeur(QStringLiteral("qr_code")),
             Valeur(QStringLiteral("TALVO-CLIENT-%1-%2").arg(m_boutique, id)));
    QVERIFY(stocke.valeur(QStringLiteral("date_naissance")).estHorodatage());
    // Converted back to local time, it must equal 12 April 1991 at 00:00, so the day does not
    // shift with the machine's time zone.
    QCOMPARE(stocke.valeur(QStringLiteral("date_naissance")).versHorodatage().versQDateTimeLocale(),
             naissance);
    QCOMPARE(document(QStringLiteral("existant"))->valeur(QStringLiteral("nom")),
             Valeur(QStringLiteral("Kamga SA")));
    // After the replay the file must still be in the cached list, now that the server holds it
    // under the same id.
    QTRY_VERIFY(idsCaches().contains(id));
}

// Provides a main() with an event loop but no GUI, which the waits and streams above need. The
// .moc include is required because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestClientRepository)
#include "test_client_repository.moc"
