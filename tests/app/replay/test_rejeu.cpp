/*
 * Queues operations in the local cache, replays them through RetryQueueService and checks both
 * ends: the row's status and message in the cache, the documents on the server. A row that
 * succeeds leaves the queue, one that fails stays with a text, and one that the run may not take
 * keeps waiting. One fixture serves all the cases, and init undoes what a case may have changed in
 * it. The state lives in the database, so rejouer can use a new service each time; the cases about
 * overlapping requests keep one instance. Waits inside a replay follow m_horloge, which the tests
 * advance themselves.
 */
#include <QCoreApplication>
#include <QStandardPaths>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/sync/conflit_sync.h"
#include "app/core/sync/rejeu_operations.h"
#include "app/core/sync/retry_queue_providers.h"
#include "app/core/sync/retry_queue_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/local/daos/fournisseurs_dao.h"
#include "app/data/local/daos/operations_en_attente_constantes.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/data/sources/session_providers.h"
#include "fixture_rejeu.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/sqlite/connexion_sqlite.h"
#include "platform/sqlite/requete_sqlite.h"
#include "platform/system/connectivite.h"
#include "platform/system/horloge.h"
#include "platform/values/erreur.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/backend_test_cloud.h"
#include "tests/support/proxy_coupure.h"

namespace Type = TypeOperationEnAttente;
namespace Statut = StatutOperationEnAttente;

namespace
{
// The second argument is in nanoseconds: 123456000 is .123456 s. Its last three digits are zero,
// so a text with six decimals can express the same instant exactly.
const Horodatage heureServeur(1700000000, 123456000); // 2023-11-14T22:13:20.123456Z
const QString documentModifie = QStringLiteral("fournisseurs/f1");
const QString supprimee = QStringLiteral("(supprimée)");
} // namespace

// The replay against the real backend, in a new shop of the owner for each case.
class TestRejeu : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void creation_data();
    void creation();
    void modification_data();
    void modification();
    void modificationDejaAppliquee();
    void pannesPassageres();
    void cheminsRefuses_data();
    void cheminsRefuses();
    void typesDesAutresFonctions();
    void reception();
    void validationInventaire_data();
    void validationInventaire();
    void signature();
    void signatureAvantSonDocument();
    void utilisateursDeLaFile();
    void demandesPendantUnRun();
    void demarrageDesRuns();
    void arretPendantUnRun();

private:
    std::shared_ptr<RetryQueueService> service(GestionnairesRejeu gestionnaires = {});
    void rejouer(const std::shared_ptr<RetryQueueService>& s = {});
    Carte modification(const Valeur& connu) const;
    // The row's state, or "(supprimée)" once it left the queue; its message.
    QString statut(qint64 id);
    std::optional<QString> message(qint64 id);
    // Back in the queue, as "Relancer" puts it.
    void relancer(qint64 id);

    // A pointer, because the fixture can be built only after initTestCase has set the
    // application's name.
    std::unique_ptr<FixtureRejeu> m_f;
    // Shared by the services of all cases and never set back, so a test advances it by a duration
    // and does not count on a given time.
    HorlogeAvancable m_horloge;
};

void TestRejeu::initTestCase()
{
    // Both settings come before the fixture, whose constructor already writes to QSettings.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName(QStringLiteral("test_rejeu"));
    m_f = std::make_unique<FixtureRejeu>();
}

void TestRejeu::init()
{
    m_f->nouvelleBoutique();
    // A case may leave another user, or none, as the current one of the cache.
    m_f->definirUidCourant(m_f->uid());
    // A case may leave the root on its relay, a local object that no longer exists once the case
    // has ended.
    m_f->definirRacineRest(m_f->backend().options().urlBackend.toString());
}

std::shared_ptr<RetryQueueService> TestRejeu::service(GestionnairesRejeu gestionnaires)
{
    return std::make_shared<RetryQueueService>(m_f->database(), m_f->kit().stockage(), m_horloge,
                                               std::move(gestionnaires));
}

void TestRejeu::rejouer(const std::shared_ptr<RetryQueueService>& s)
{
    // Without a service given, a new one is made with no handlers; it still sees the rows and
    // statuses left by earlier runs, as these are in the database.
    attendre((s ? s : service())->traiterFile(m_f->boutique(), m_f->uid()));
}

QString TestRejeu::statut(qint64 id)
{
    const auto ligne = m_f->ligne(id);
    // A row that is gone gets a text of its own, so that one QCOMPARE tells it from each status.
    return ligne ? ligne->statut : supprimee;
}

std::optional<QString> TestRejeu::message(qint64 id)
{
    const auto ligne = m_f->ligne(id);
    // Empty for a row that has left the queue as well as for one without a message, so the tests
    // check the status beside it.
    return ligne ? ligne->messageErreur : std::nullopt;
}

void TestRejeu::relancer(qint64 id)
{
    attendre(m_f->database()->operationsEnAttenteDao().mettreAJourStatut(id, Statut::enAttente));
}

void TestRejeu::creation_data()
{
    QTest::addColumn<QString>("collection");
    QTest::addColumn<bool>("predefini");
    QTest::addColumn<bool>("reponsePerdue");
    QTest::newRow("fournisseur sans id") << QStringLiteral("fournisseurs") << false << false;
    QTest::newRow("fournisseur sans id, réponse perdue puis relance")
        << QStringLiteral("fournisseurs") << false << true;
    QTest::newRow("client avec son id") << QStringLiteral("clients") << true << false;
    QTest::newRow("client avec son id, réponse perdue puis relance")
        << QStringLiteral("clients") << true << true;
}

void TestRejeu::creation()
{
    QFETCH(QString, collection);
    QFETCH(bool, predefini);
    QFETCH(bool, reponsePerdue);
    // "LOCAL-..." is a provisional id that must not reach the server, while "client-7" is the
    // document's final one.
    const QString idLocal =
        predefini ? QStringLiteral("client-7") : QStringLiteral("LOCAL-0f8c2d4e-1700000000000");
    // Midnight in local time, turned into an instant. It is queued as JSON text and has to come
    // back as the same instant.
    const Horodatage naissance = Horodatage::depuisQDateTime(QDateTime(QDate(1990, 5, 17), QTime(0, 0)));
    // A supplier created offline already has a row in the local table under its provisional id;
    // the replay has to clear it once the server holds the document.
    if (!predefini) {
        FournisseursTableCompanion ligneLocale;
        ligneLocale.id = idLocal;
        ligneLocale.boutiqueId = m_f->boutique();
        ligneLocale.raisonSociale = QStringLiteral("Ets Mballa");
        ligneLocale.statut = QStringLiteral("actif");
        attendre(m_f->database()->fournisseursDao().upsertFournisseur(ligneLocale));
    }
    const Carte donnees{{QStringLiteral("raison_sociale"), QStringLiteral("Ets Mballa")},
                        {QStringLiteral("date_naissance"), naissance},
                        {QStringLiteral("plafond"), 2.5},
                        {QStringLiteral("auteur_id"), m_f->uid()}};
    const qint64 id =
        m_f->ajouter(Type::creationDocument, {{QStringLiteral("collection_cible"), collection},
                                              {QStringLiteral("operation"), QStringLiteral("creation")},
                                              {QStringLiteral("id_local_temporaire"), idLocal},
                                              {QStringLiteral("utilise_id_predefini"), predefini},
                                              {QStringLiteral("donnees"), donnees}});

    ProxyCoupure proxy(m_f->backend().options().urlBackend);
    if (reponsePerdue) {
        m_f->definirRacineRest(proxy.racine());
        // The answers are lost, not the requests: the backend may already hold the document when
        // the row fails, which is what makes the second send delicate.
        proxy.perdreReponsesCommit(2);
        rejouer();
        // No answer: the row fails; relaunched, it is sent again under the same operation id.
        QCOMPARE(statut(id), Statut::echec);
        QVERIFY(!message(id).value_or(QString()).isEmpty());
        relancer(id);
    }
    // After a lost answer this run still goes through the relay, since the root was not set back.
    rejouer();

    QCOMPARE(statut(id), supprimee);
    const auto documents = m_f->collection(collection);
    // One document, even when the creation was sent again after a lost answer. Without a
    // predefined id, a second send treated as new would give a second document.
    QCOMPARE(documents.size(), 1);
    const auto& [documentId, champs] = documents.front();
    if (predefini)
        QCOMPARE(documentId, idLocal);
    else
        QVERIFY(!documentId.startsWith(QStringLiteral("LOCAL-")));
    // Compared as a timestamp: a date left as text by the JSON form would not be equal.
    QCOMPARE(champs.valeur(QStringLiteral("date_naissance")), Valeur(naissance));
    QCOMPARE(champs.valeur(QStringLiteral("plafond")), Valeur(2.5));
    QVERIFY(champs.valeur(QStringLiteral("modif_timestamp")).estHorodatage());
    const auto locales =
        attendre(m_f->database()->fournisseursDao().ecouterFournisseurs(m_f->boutique()).premier());
    // For the supplier rows this shows that the provisional local row is gone; the client rows
    // never had one.
    QVERIFY(locales.isEmpty());
}

// Each commit fails once (busy backend, failing one, rate limit, refused token, answer lost after the
// write): the rows fail, each with its text, and relaunched, each of them lands exactly once.
void TestRejeu::pannesPassageres()
{
    // One fault for each of the five rows queued below.
    const QList<int> pannes = {503, 500, 429, 401, 504};
    QList<qint64> ids;
    for (int i = 0; i < pannes.size(); ++i)
        ids.append(m_f->ajouter(
            Type::creationDocument,
            {{QStringLiteral("collection_cible"), QStringLiteral("clients")},
             {QStringLiteral("operation"), QStringLiteral("creation")},
             {QStringLiteral("id_local_temporaire"), QStringLiteral("client-%1").arg(i)},
             {QStringLiteral("utilise_id_predefini"), true},
             {QStringLiteral("donnees"), Carte{{QStringLiteral("nom"), QStringLiteral("C%1").arg(i)},
                                               {QStringLiteral("auteur_id"), m_f->uid()}}}}));
    ProxyCoupure proxy(m_f->backend().options().urlBackend);
    m_f->definirRacineRest(proxy.racine());
    proxy.injecterStatutsCommit(pannes);
    rejouer();
    // All five faults have been used up, so none is left to disturb the second run.
    QCOMPARE(proxy.statutsInjectes(), pannes.size());
    for (const qint64 id : ids) {
        // Each row has to fail by itself: had the run stopped at the first failure, the later rows
        // would still be waiting.
        QCOMPARE(statut(id), Statut::echec);
        QVERIFY(!message(id).value_or(QString()).isEmpty());
        relancer(id);
    }
    rejouer();
    for (const qint64 id : ids)
        QCOMPARE(statut(id), supprimee);
    // Five documents for five rows, including the one whose first commit was answered with an
    // error after the write.
    QCOMPARE(m_f->collection(QStringLiteral("clients")).size(), pannes.size());
}

// The payload of an update to f1; connu stands for the modification time that the device knew when
// the user made the change.
Carte TestRejeu::modification(const Valeur& connu) const
{
    return {
        {QStringLiteral("collection_cible"), QStringLiteral("fournisseurs")},
        {QStringLiteral("operation"), QStringLiteral("modification")},
        {QStringLiteral("document_id"), QStringLiteral("f1")},
        {QStringLiteral("donnees"), Carte{{QStringLiteral("raison_sociale"), QStringLiteral("Nouveau nom")},
                                          {QStringLiteral("auteur_id"), m_f->uid()}}},
        {QStringLiteral("modif_timestamp_connu"), connu}};
}

void TestRejeu::modification_data()
{
    QTest::addColumn<Valeur>("connu");
    QTest::addColumn<bool>("serveurDate");
    QTest::addColumn<bool>("supprime");
    // An empty issue stands for success, with the row gone and the document updated.
    QTest::addColumn<QString>("issue");
    // The same instant as heureServeur, in text form.
    const Valeur memeInstant(QStringLiteral("2023-11-14T22:13:20.123456Z"));
    QTest::newRow("même instant") << memeInstant << true << false << QString();
    // This text carries no zone and is read as local time, so 23:13:20 is the server's 22:13:20Z
    // only where the local time is UTC+1.
    QTest::newRow("même instant en heure locale")
        << Valeur(QStringLiteral("2023-11-14T23:13:20.123456")) << true << false << QString();
    // .123457 against .123456: a single microsecond makes a conflict, so the times must not be
    // rounded to milliseconds before they are compared.
    QTest::newRow("une microseconde d'écart")
        << Valeur(QStringLiteral("2023-11-14T22:13:20.123457Z")) << true << false << Statut::conflit;
    // Without a known time there is nothing to compare, and the update goes through.
    QTest::newRow("sans heure connue") << Valeur() << true << false << QString();
    // The reverse case: the known time is from 2020, but the document has none to set against it,
    // so the update goes through too.
    QTest::newRow("document sans heure de modification")
        << Valeur(QStringLiteral("2020-01-01T00:00:00Z")) << false << false << QString();
    // A deleted document makes the row fail; it is not reported as a conflict between two
    // versions.
    QTest::newRow("document supprimé") << memeInstant << true << true << Statut::echec;
}

void TestRejeu::modification()
{
    QFETCH(Valeur, connu);
    QFETCH(bool, serveurDate);
    QFETCH(bool, supprime);
    QFETCH(QString, issue);
    // The telephone is not part of the queued update, which lets the test see whether fields that
    // were not sent survive.
    Carte serveur{{QStringLiteral("raison_sociale"), QStringLiteral("Ancien nom")},
                  {QStringLiteral("telephone"), QStringLiteral("699")}};
    if (serveurDate)
        serveur.inserer(QStringLiteral("modif_timestamp"), heureServeur);
    m_f->ecrireDirectement(documentModifie, serveur);
    // Written first and then deleted, so this is a document that did exist, as it would on a
    // shared server.
    if (supprime)
        m_f->supprimerDirectement(documentModifie);
    const qint64 id = m_f->ajouter(Type::modificationDocument, modification(connu));

    rejouer();

    const QString etat = statut(id);
    const std::optional<QString> texte = message(id);
    const auto conflits = m_f->collection(QStringLiteral("conflits_sync"));
    const auto notifications = m_f->collection(QStringLiteral("notifications"));
    if (issue.isEmpty()) {
        QCOMPARE(etat, supprimee);
        const Carte apres = *m_f->lire(documentModifie);
        QCOMPARE(apres.valeur(QStringLiteral("raison_sociale")), Valeur(QStringLiteral("Nouveau nom")));
        QCOMPARE(apres.valeur(QStringLiteral("telephone")), Valeur(QStringLiteral("699")));
        // The payload carries no new modification time, so a later one here shows that the replay
        // set it when it wrote.
        QVERIFY(apres.valeur(QStringLiteral("modif_timestamp")).versHorodatage() > heureServeur);
        QVERIFY(conflits.isEmpty());
        return;
    }
    QCOMPARE(etat, issue);
    if (issue == Statut::echec) {
        QVERIFY(texte.value_or(QString()).contains(QStringLiteral("NOT_FOUND")));
        QVERIFY(conflits.isEmpty());
        QVERIFY(notifications.isEmpty());
        return;
    }
    // What follows concerns the conflict only; the two other outcomes have returned above.
    QCOMPARE(texte, ConflitSync::texteConflit);
    // A conflict leaves the server's document as it was: the queued name is recorded in the
    // conflict and not applied.
    QCOMPARE(m_f->lire(documentModifie)->valeur(QStringLiteral("raison_sociale")),
             Valeur(QStringLiteral("Ancien nom")));
    QCOMPARE(conflits.size(), 1);
    const auto& [conflitId, conflit] = conflits.front();
    QCOMPARE(conflit.valeur(QStringLiteral("collection_cible")), Valeur(QStringLiteral("fournisseurs")));
    QCOMPARE(conflit.valeur(QStringLiteral("document_id")), Valeur(QStringLiteral("f1")));
    // The server's version is kept whole, with its modification time, and the local one as the
    // fields that were to be sent, so a choice between them can be made later.
    QCOMPARE(conflit.valeur(QStringLiteral("version_serveur")), Valeur(serveur));
    QCOMPARE(conflit.valeur(QStringLiteral("version_locale_tentee")),
             modification(connu).valeur(QStringLiteral("donnees")));
    QCOMPARE(conflit.valeur(QStringLiteral("appareil_id_origine")),
             Valeur(QStringLiteral("0f8c2d4e-1111-4222-8333-444455556666")));
    // The known time arrives as text and is stored as a timestamp: "...20.123457Z" becomes
    // 1700000000 s and 123457000 ns.
    QCOMPARE(conflit.valeur(QStringLiteral("modif_timestamp_attendu")),
             Valeur(Horodatage(1700000000, 123457000)));
    QCOMPARE(conflit.valeur(QStringLiteral("modif_timestamp_reel")), Valeur(heureServeur));
    QCOMPARE(conflit.valeur(QStringLiteral("statut")), Valeur(QStringLiteral("non_resolu")));
    QVERIFY(conflit.valeur(QStringLiteral("date_detection")).estHorodatage());
    QCOMPARE(notifications.size(), 1);
    const Carte& notification = notifications.front().second;
    QCOMPARE(notification.valeur(QStringLiteral("type")), Valeur(QStringLiteral("alerte")));
    QCOMPARE(notification.valeur(QStringLiteral("boutique_id")), Valeur(m_f->boutique()));
    QCOMPARE(notification.valeur(QStringLiteral("titre")),
             Valeur(QStringLiteral("Conflit de synchronisation détecté")));
    QCOMPARE(notification.valeur(QStringLiteral("corps")),
             Valeur(QStringLiteral(
                 "Une modification sur \"fournisseurs\" (document f1) est entrée en conflit avec une autre "
                 "modification effectuée entretemps. Une action est requise pour choisir quelle version "
                 "conserver.")));
    QCOMPARE(notification.valeur(QStringLiteral("lu")), Valeur(false));
    QVERIFY(notification.valeur(QStringLiteral("date_creation")).estHorodatage());
    // The notification points to the conflict document by its id, so the two have to be created as
    // a pair.
    QCOMPARE(notification.valeur(QStringLiteral("lien_conflit_id")), Valeur(conflitId));
}

void TestRejeu::modificationDejaAppliquee()
{
    // A previous send landed but its answer was lost: the server holds the queued fields, under its own
    // author and a later time.
    m_f->ecrireDirectement(documentModifie,
                           {{QStringLiteral("raison_sociale"), QStringLiteral("Nouveau nom")},
                            {QStringLiteral("auteur_id"), QStringLiteral("autre")},
                            {QStringLiteral("modif_timestamp"), Horodatage(1700000500, 0)}});
    // The known time is 1700000000 and the server's 1700000500, so by time alone this would be a
    // conflict. The name is already the queued one, and the author, who differs, does not count in
    // that comparison.
    const qint64 id =
        m_f->ajouter(Type::modificationDocument, modification(QStringLiteral("2023-11-14T22:13:20.123456Z")));

    rejouer();

    QCOMPARE(statut(id), supprimee);
    QVERIFY(m_f->collection(QStringLiteral("conflits_sync")).isEmpty());
    // An unchanged time shows that the replay recognised its own write and did not write a second
    // time.
    QCOMPARE(m_f->lire(documentModifie)->valeur(QStringLiteral("modif_timestamp")),
             Valeur(Horodatage(1700000500, 0)));
}

void TestRejeu::cheminsRefuses_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("cle");
    QTest::addColumn<Valeur>("valeur");
    // Three segments do form a valid path to a nested collection, so this has to be refused by a
    // rule on the field and not by the server's path syntax.
    QTest::newRow("collection à plusieurs segments")
        << Type::creationDocument << QStringLiteral("collection_cible")
        << Valeur(QStringLiteral("fournisseurs/f1/notes"));
    QTest::newRow("collection parente")
        << Type::modificationDocument << QStringLiteral("collection_cible") << Valeur(QStringLiteral(".."));
    // Placed after boutiques/{shop}/fournisseurs/, the two ".." climb back to boutiques, and the
    // path ends up at boutiques/autre/fournisseurs/f1, in another shop.
    QTest::newRow("document vers une autre boutique")
        << Type::modificationDocument << QStringLiteral("document_id")
        << Valeur(QStringLiteral("../../autre/fournisseurs/f1"));
    QTest::newRow("document vide") << Type::ajoutSignature << QStringLiteral("document_id")
                                   << Valeur(QString());
    QTest::newRow("collection qui n'est pas un texte")
        << Type::ajoutSignature << QStringLiteral("collection_cible") << Valeur(12);
}

void TestRejeu::cheminsRefuses()
{
    QFETCH(QString, type);
    QFETCH(QString, cle);
    QFETCH(Valeur, valeur);
    // A payload with valid fields for each of the three types tried, so that the one replaced
    // below is the only reason to fail.
    Carte payload{{QStringLiteral("collection_cible"), QStringLiteral("fournisseurs")},
                  {QStringLiteral("document_id"), QStringLiteral("f1")},
                  {QStringLiteral("id_local_temporaire"), QStringLiteral("f1")},
                  {QStringLiteral("utilise_id_predefini"), true},
                  {QStringLiteral("donnees"), Carte{{QStringLiteral("raison_sociale"), QStringLiteral("X")}}},
                  {QStringLiteral("modif_timestamp_connu"), Valeur()},
                  {QStringLiteral("image_base64"), QStringLiteral("iVBORw0KGgo=")},
                  {QStringLiteral("horodatage"), 1700000000000}};
    // Replaces the valid value under that key with the one to refuse.
    payload.inserer(cle, valeur);
    const qint64 id = m_f->ajouter(type, payload);

    rejouer();

    QCOMPARE(statut(id), Statut::echec);
    // The message names the field and quotes its value: for ".." it starts with "Exception:
    // collection_cible invalide : « .. »". The two arguments are given in one arg call, so a
    // percent sign in the value would not be taken for a placeholder.
    QCOMPARE(message(id),
             QStringLiteral("Exception: %1 invalide : « %2 » doit être un seul segment de chemin.")
                 .arg(cle, valeur.versTexte()));
    QVERIFY(m_f->collection(QStringLiteral("fournisseurs")).isEmpty());
}

void TestRejeu::typesDesAutresFonctions()
{
    const Carte vente{{QStringLiteral("num_facture_provisoire"), QStringLiteral("PROV-0f8c2d4e-1")},
                      {QStringLiteral("total_ttc"), 1500}};
    const qint64 sansGestionnaire = m_f->ajouter(Type::creationVente, vente);
    rejouer();
    // A known type without a handler keeps waiting and does not fail, so a service that has the
    // handler can still take the row later.
    QCOMPARE(statut(sansGestionnaire), Statut::enAttente);
    QCOMPARE(message(sansGestionnaire), RetryQueueService::texteSansGestionnaire);

    QList<OperationRejouee> recues;
    GestionnairesRejeu gestionnaires;
    gestionnaires.insert(Type::creationVente, [&recues](OperationRejouee operation) -> QCoro::Task<> {
        recues.append(operation);
        co_return;
    });
    gestionnaires.insert(Type::creationBc, [](OperationRejouee) -> QCoro::Task<> {
        // The co_return after this throw makes the lambda a coroutine, so the error is carried by
        // its task and comes out where the replay awaits it.
        throw Erreur(QStringLiteral("Fournisseur introuvable."));
        co_return;
    });
    const qint64 bonCommande =
        m_f->ajouter(Type::creationBc, {{QStringLiteral("numero_bc_provisoire"), QStringLiteral("PROV-1")}});
    // A row of a type that this version does not know (queued by a later one).
    const qint64 inconnue = m_f->ajouter(Type::creationDocument, {});
    // The row is queued under a known type and then renamed in SQL, on the database's own worker.
    attendre(m_f->database()->travailleur().executer<int>([inconnue](ConnexionSqlite& c) {
        RequeteSqlite r = c.preparer(QStringLiteral(
            "UPDATE \"operations_en_attente_table\" SET \"type\" = 'inventaire_v2' WHERE \"id\" = ?"));
        r.lier(1, inconnue);
        return r.executer();
    }));
    rejouer(service(gestionnaires));
    // An unknown type fails, unlike a known one that merely lacks its handler.
    QCOMPARE(statut(inconnue), Statut::echec);
    QCOMPARE(message(inconnue), QStringLiteral("Exception: Type d'opération inconnu : inventaire_v2"));

    // The sale left waiting by the first run is taken by this one, which has the handler.
    QCOMPARE(statut(sansGestionnaire), supprimee);
    QCOMPARE(recues.size(), 1);
    // The handler gets the payload as it was queued, after its passage through JSON text.
    QCOMPARE(recues.front().payload, vente);
    QCOMPARE(recues.front().boutiqueId, m_f->boutique());
    QVERIFY(!recues.front().idOperation.isEmpty());
    QCOMPARE(statut(bonCommande), Statut::echec);
    // The handler's error becomes the row's message, with "Exception: " before its own text.
    QCOMPARE(message(bonCommande), QStringLiteral("Exception: Fournisseur introuvable."));
}

void TestRejeu::reception()
{
    const Carte ligneDatee{{QStringLiteral("article_id"), QStringLiteral("a1")},
                           {QStringLiteral("quantite_recue"), 4},
                           {QStringLiteral("prix_achat_reel_enc"), 150},
                           {QStringLiteral("num_lot"), QStringLiteral("L1")},
                           {QStringLiteral("date_expiration"), QStringLiteral("2027-06-30T00:00:00.000")},
                           {QStringLiteral("emplacement_id"), QStringLiteral("e1")}};
    // The second line has neither lot nor expiry date: the nulls have to pass through the
    // conversion of dates.
    const Carte ligneSansDate{{QStringLiteral("article_id"), QStringLiteral("a2")},
                              {QStringLiteral("quantite_recue"), 1},
                              {QStringLiteral("prix_achat_reel_enc"), 0},
                              {QStringLiteral("num_lot"), Valeur()},
                              {QStringLiteral("date_expiration"), Valeur()},
                              {QStringLiteral("emplacement_id"), QStringLiteral("e1")}};
    m_f->ecrireDirectement(
        QStringLiteral("bons_commande/bc-1"),
        {{QStringLiteral("fournisseur_id"), QStringLiteral("f1")},
         {QStringLiteral("statut"), QStringLiteral("confirme")},
         {QStringLiteral("lignes"), Liste{Carte{{QStringLiteral("article_id"), QStringLiteral("a1")}},
                                          Carte{{QStringLiteral("article_id"), QStringLiteral("a2")}}}}});
    const qint64 id =
        m_f->ajouter(Type::reception, {{QStringLiteral("bc_id"), QStringLiteral("bc-1")},
                                       {QStringLiteral("fournisseur_id"), QStringLiteral("f1")},
                                       {QStringLiteral("statut"), QStringLiteral("partielle")},
                                       {QStringLiteral("lignes"), Liste{ligneDatee, ligneSansDate}},
                                       {QStringLiteral("auteur_id"), m_f->uid()}});
    ProxyCoupure proxy(m_f->backend().options().urlBackend);
    m_f->definirRacineRest(proxy.racine());
    // As in creation, the commits are sent but their answers are lost, so the reception may
    // already be stored when the row is relaunched.
    proxy.perdreReponsesCommit(2);
    rejouer();
    attendre(m_f->database()->operationsEnAttenteDao().mettreAJourStatut(id, Statut::enAttente));
    rejouer();

    QCOMPARE(statut(id), supprimee);
    const auto receptions = m_f->collection(QStringLiteral("receptions"));
    // Sent in two runs, stored once: a second reception would count the goods twice.
    QCOMPARE(receptions.size(), 1);
    const Carte& document = receptions.front().second;
    QCOMPARE(document.valeur(QStringLiteral("bc_id")), Valeur(QStringLiteral("bc-1")));
    QVERIFY(document.valeur(QStringLiteral("date_reception")).estHorodatage());
    QVERIFY(document.valeur(QStringLiteral("modif_timestamp")).estHorodatage());
    const Liste& lignes = document.valeur(QStringLiteral("lignes")).liste();
    QCOMPARE(lignes.size(), std::size_t(2));
    // The queued text "2027-06-30T00:00:00.000" has no zone, so it is read as local midnight and
    // stored as a timestamp.
    QCOMPARE(lignes[0][QStringLiteral("date_expiration")],
             Valeur(Horodatage::depuisQDateTime(QDateTime(QDate(2027, 6, 30), QTime(0, 0)))));
    // A null date stays null and does not become some default date.
    QCOMPARE(lignes[1][QStringLiteral("date_expiration")], Valeur());
    QCOMPARE(lignes[0][QStringLiteral("quantite_recue")], Valeur(4));
}

void TestRejeu::validationInventaire_data()
{
    QTest::addColumn<bool>("existe");
    QTest::addColumn<bool>("remisEnCours");
    // An empty text stands for an accepted validation; otherwise it is a part that the row's
    // message has to contain.
    QTest::addColumn<QString>("attendu");
    QTest::newRow("acceptée") << true << false << QString();
    QTest::newRow("refusée par le serveur")
        << true << true << QStringLiteral("Exception: ") + RejeuOperations::texteValidationRejetee;
    QTest::newRow("inventaire absent") << false << false << QStringLiteral("NOT_FOUND");
}

void TestRejeu::validationInventaire()
{
    QFETCH(bool, existe);
    QFETCH(bool, remisEnCours);
    QFETCH(QString, attendu);
    const QString inventaire = QStringLiteral("inventaires/inv-1");
    if (existe)
        m_f->ecrireDirectement(inventaire, {{QStringLiteral("statut"), QStringLiteral("en_cours")}});
    const qint64 id =
        m_f->ajouter(Type::validationInventaire, {{QStringLiteral("inventaire_id"), QStringLiteral("inv-1")},
                                                  {QStringLiteral("appareil_id"), QStringLiteral("app-1")},
                                                  {QStringLiteral("auteur_id"), m_f->uid()},
                                                  {QStringLiteral("total_ecart_valorise_estime"), -1250.5}});
    // The run is started but not awaited, so that the test can act between the commit and the
    // second reading. The wait below also ends when the run is ready, as it can be when the
    // inventory does not exist.
    QCoro::Task<> run = service()->traiterFile(m_f->boutique(), m_f->uid());
    // Once the validation is committed, the replay waits on the clock before reading it back.
    QTRY_VERIFY(run.isReady() || m_f->lire(inventaire).value_or(Carte()).valeur(QStringLiteral("statut")) ==
                                     Valeur(QStringLiteral("valide")));
    if (remisEnCours) {
        // What the backend does when the stock changed since the session began.
        m_f->ecrireDirectement(inventaire, {{QStringLiteral("statut"), QStringLiteral("en_cours")}});
    }
    // Advances the clock by exactly the delay for which the replay waits; without this the await
    // below would not end.
    m_horloge.avancer(RejeuOperations::attenteValidationInventaire);
    attendre(std::move(run));

    if (attendu.isEmpty()) {
        QCOMPARE(statut(id), supprimee);
        const Carte document = *m_f->lire(inventaire);
        QCOMPARE(document.valeur(QStringLiteral("statut")), Valeur(QStringLiteral("valide")));
        // The estimate queued as total_ecart_valorise_estime is stored under another name,
        // total_ecart_valorise_enc, with its value unchanged.
        QCOMPARE(document.valeur(QStringLiteral("total_ecart_valorise_enc")), Valeur(-1250.5));
        QCOMPARE(document.valeur(QStringLiteral("auteur_id")), Valeur(m_f->uid()));
        QVERIFY(document.valeur(QStringLiteral("date_validation")).estHorodatage());
        return;
    }
    QCOMPARE(statut(id), Statut::echec);
    const QString texte = message(id).value_or(QString());
    // A partial match, since a server error carries more text than its code; on failure the whole
    // message is printed.
    QVERIFY2(texte.contains(attendu), qPrintable(texte));
}

void TestRejeu::signature()
{
    // The length is given explicitly: 8 bytes up to the last \n and 9 for "signature" make 17.
    const QByteArray image("\x89PNG\r\n\x1a\nsignature", 17);
    // The document has to be there before its signature: the replay completes it and does not
    // create it.
    m_f->ecrireDirectement(QStringLiteral("contrats/c1_sig0"), {{QStringLiteral("temporaire"), true}});
    const qint64 id = m_f->ajouter(Type::ajoutSignature,
                                   {{QStringLiteral("collection_cible"), QStringLiteral("contrats")},
                                    {QStringLiteral("document_id"), QStringLiteral("c1_sig0")},
                                    {QStringLiteral("image_base64"), QString::fromLatin1(image.toBase64())},
                                    {QStringLiteral("horodatage"), 1700000000250},
                                    {QStringLiteral("appareil_id"), QStringLiteral("app-1")}});

    rejouer();

    QCOMPARE(statut(id), supprimee);
    const Carte document = *m_f->lire(QStringLiteral("contrats/c1_sig0"));
    // The queued milliseconds become the signature's date, so it is the moment of signing and not
    // that of the replay.
    QCOMPARE(document.valeur(QStringLiteral("signature_date")),
             Valeur(Horodatage::depuisMillisecondes(1700000000250)));
    // The image is expected under the path of its own document, and the address stored in the
    // document has to be the one that the storage gives for that file.
    const QUrl adresse = attendre(m_f->kit().stockage().adresseTelechargement(
        QStringLiteral("boutiques/%1/contrats/c1_sig0/signature.png").arg(m_f->boutique())));
    QCOMPARE(document.valeur(QStringLiteral("signature_url")), Valeur(adresse.toString()));
}

// Signed offline, the temporary document waits in the kit's own queue: the replay that reaches the server
// first waits for it, and fails the row if it never comes.
void TestRejeu::signatureAvantSonDocument()
{
    const auto signer = [this](const QString& documentId) {
        return m_f->ajouter(Type::ajoutSignature,
                            {{QStringLiteral("collection_cible"), QStringLiteral("contrats")},
                             {QStringLiteral("document_id"), documentId},
                             {QStringLiteral("image_base64"), QStringLiteral("iVBORw0KGgo=")},
                             {QStringLiteral("horodatage"), 1700000000250},
                             {QStringLiteral("appareil_id"), QStringLiteral("app-1")}});
    };
    // The comma expression advances the clock at each poll and then looks at the task, so
    // successive waits are all passed. After 30 s without an end the macro returns from this
    // lambda, not from the test.
    const auto finir = [this](QCoro::Task<>& run) {
        // Each look moves the clock past the wait under way.
        QTRY_VERIFY_WITH_TIMEOUT((m_horloge.avancer(RejeuOperations::attenteDocumentSigne), run.isReady()),
                                 30000);
        attendre(std::move(run));
    };

    const qint64 tardif = signer(QStringLiteral("c2_sig0"));
    QCoro::Task<> run = service()->traiterFile(m_f->boutique(), m_f->uid());
    // The document is written only once the row is under way; written earlier, it would be found
    // at once and the waiting would not be tested.
    QTRY_COMPARE(statut(tardif), Statut::enCours);
    m_f->ecrireDirectement(QStringLiteral("contrats/c2_sig0"), {{QStringLiteral("temporaire"), true}});
    finir(run);
    QCOMPARE(statut(tardif), supprimee);
    QVERIFY(
        m_f->lire(QStringLiteral("contrats/c2_sig0"))->valeur(QStringLiteral("signature_url")).estTexte());

    const qint64 absent = signer(QStringLiteral("c3_sig0"));
    // The same variable takes the new task, as finir has moved the first one out of it.
    run = service()->traiterFile(m_f->boutique(), m_f->uid());
    finir(run);
    QCOMPARE(statut(absent), Statut::echec);
    // The failure is shown with the code unavailable before its text, in the form of a cloud
    // error.
    QCOMPARE(message(absent), QStringLiteral("[unavailable] ") + RejeuOperations::texteDocumentSigneAbsent);
    // The replay must not create the missing document by writing the signature to it.
    QVERIFY(!m_f->lire(QStringLiteral("contrats/c3_sig0")));
}

void TestRejeu::utilisateursDeLaFile()
{
    const auto creation = [this](const QString& id) {
        return Carte{{QStringLiteral("collection_cible"), QStringLiteral("clients")},
                     {QStringLiteral("id_local_temporaire"), id},
                     {QStringLiteral("utilise_id_predefini"), true},
                     {QStringLiteral("donnees"), Carte{{QStringLiteral("nom"), id}}}};
    };
    const qint64 mienne = m_f->ajouter(Type::creationDocument, creation(QStringLiteral("k-moi")));
    // The current user is read when a row is queued, so changing it between the calls gives rows
    // of three kinds: the owner's, nobody's and another user's.
    m_f->definirUidCourant(std::nullopt);
    const qint64 sansCompte = m_f->ajouter(Type::creationDocument, creation(QStringLiteral("k-personne")));
    m_f->definirUidCourant(QStringLiteral("uid-autre"));
    const qint64 autre = m_f->ajouter(Type::creationDocument, creation(QStringLiteral("k-autre")));
    // Set back before the replay, which takes rows according to the current user.
    m_f->definirUidCourant(m_f->uid());

    rejouer();

    QCOMPARE(statut(mienne), supprimee);
    // A row queued without a user is sent by the one who replays, while another user's row stays
    // where it is.
    QCOMPARE(statut(sansCompte), supprimee);
    QCOMPARE(statut(autre), Statut::enAttente);
    QCOMPARE(m_f->collection(QStringLiteral("clients")).size(), 2);

    // Signed out before the run: nothing is sent.
    const qint64 apres = m_f->ajouter(Type::creationDocument, creation(QStringLiteral("k-apres")));
    m_f->definirUidCourant(std::nullopt);
    // rejouer still passes the owner's uid: what stops the run is that the cache has no current
    // user, not the argument.
    rejouer();
    QCOMPARE(statut(apres), Statut::enAttente);
}

void TestRejeu::demandesPendantUnRun()
{
    // Three shops with one row each, so that the statuses at the end tell which of the requests
    // led to a run.
    const QString premiere = m_f->boutique();
    const qint64 a =
        m_f->ajouter(Type::creationDocument, {{QStringLiteral("collection_cible"), QStringLiteral("clients")},
                                              {QStringLiteral("id_local_temporaire"), QStringLiteral("k1")},
                                              {QStringLiteral("utilise_id_predefini"), true},
                                              {QStringLiteral("donnees"), Carte{}}});
    m_f->nouvelleBoutique();
    const QString deuxieme = m_f->boutique();
    const qint64 b =
        m_f->ajouter(Type::creationDocument, {{QStringLiteral("collection_cible"), QStringLiteral("clients")},
                                              {QStringLiteral("id_local_temporaire"), QStringLiteral("k2")},
                                              {QStringLiteral("utilise_id_predefini"), true},
                                              {QStringLiteral("donnees"), Carte{}}});
    m_f->nouvelleBoutique();
    const qint64 c =
        m_f->ajouter(Type::creationDocument, {{QStringLiteral("collection_cible"), QStringLiteral("clients")},
                                              {QStringLiteral("id_local_temporaire"), QStringLiteral("k3")},
                                              {QStringLiteral("utilise_id_predefini"), true},
                                              {QStringLiteral("donnees"), Carte{}}});

    const auto s = service();
    // Started and left pending, so the two requests that follow arrive while this run is under
    // way.
    QCoro::Task<> run = s->traiterFile(premiere, m_f->uid());
    attendre(s->traiterFile(deuxieme, m_f->uid()));
    attendre(s->traiterFile(m_f->boutique(), m_f->uid()));
    // The run that was asked for meanwhile is part of this task, so both are finished once it
    // ends.
    attendre(std::move(run));

    QCOMPARE(statut(a), supprimee);
    // Only one request is kept during a run: the third shop's replaces the second's, whose row
    // waits for a later run.
    QCOMPARE(statut(b), Statut::enAttente);
    QCOMPARE(statut(c), supprimee);
}

// Stopped while a run reads the queue (as when its container goes): nothing is sent, neither by that run
// nor by the run asked meanwhile nor by a later one.
void TestRejeu::arretPendantUnRun()
{
    const Carte client{{QStringLiteral("collection_cible"), QStringLiteral("clients")},
                       {QStringLiteral("id_local_temporaire"), QStringLiteral("k1")},
                       {QStringLiteral("utilise_id_predefini"), true},
                       {QStringLiteral("donnees"), Carte{}}};
    const QString premiere = m_f->boutique();
    const qint64 a = m_f->ajouter(Type::creationDocument, client);
    m_f->nouvelleBoutique();
    const qint64 b = m_f->ajouter(Type::creationDocument, client);

    const auto s = service();
    QCoro::Task<> run = s->traiterFile(premiere, m_f->uid());
    // This request comes during the first run and is only noted; the stop has to drop it as well.
    attendre(s->traiterFile(m_f->boutique(), m_f->uid()));
    s->arreter();
    attendre(std::move(run));
    // A stopped service does not start again: the call ends normally and sends nothing.
    attendre(s->traiterFile(m_f->boutique(), m_f->uid()));

    QCOMPARE(statut(a), Statut::enAttente);
    QCOMPARE(statut(b), Statut::enAttente);
}

void TestRejeu::demarrageDesRuns()
{
    const auto client = [](const QString& id) {
        return Carte{{QStringLiteral("collection_cible"), QStringLiteral("clients")},
                     {QStringLiteral("id_local_temporaire"), id},
                     {QStringLiteral("utilise_id_predefini"), true},
                     {QStringLiteral("donnees"), Carte{}}};
    };
    // The container gets the fixture's database, so the runs started by its providers act on the
    // rows queued here.
    Conteneur c({appDatabaseProvider.surchargerParValeur(m_f->database())});
    const Abonnement connexion = c.ecouter(estEnLigneProvider, [](bool) {});
    // The offline state is signalled and awaited before the shop is chosen and the runs are
    // enabled; otherwise the row could be sent at once.
    m_f->connectivite().signaler({TypeConnexion::Aucune});
    QTRY_COMPARE(c.lire(estEnLigneProvider), false);
    c.ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_f->boutique()));
    const qint64 horsLigne = m_f->ajouter(Type::creationDocument, client(QStringLiteral("k1")));
    const Abonnement demarrage = c.ecouter(demarrerRejeuProvider, [](const std::monostate&) {});
    // Nothing is supposed to happen, so there is no event to wait for; the pause gives an unwanted
    // run the time to show.
    QTest::qWait(300);
    QCOMPARE(statut(horsLigne), Statut::enAttente);

    // Back online: one run for the active shop.
    m_f->connectivite().signaler({TypeConnexion::Wifi});
    QTRY_COMPARE(statut(horsLigne), supprimee);

    // Another shop while online: a run for it.
    m_f->nouvelleBoutique();
    // Queued before the active shop changes, because that change is what starts the run.
    const qint64 autreBoutique = m_f->ajouter(Type::creationDocument, client(QStringLiteral("k2")));
    c.ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_f->boutique()));
    QTRY_COMPARE(statut(autreBoutique), supprimee);
}

// No widget is used, so a core application is enough for the event loop.
QTEST_GUILESS_MAIN(TestRejeu)
#include "test_rejeu.moc"
