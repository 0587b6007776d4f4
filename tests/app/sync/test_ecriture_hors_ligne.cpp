/*
 * Checks what the write service and the supplier and location repositories do with and without a
 * connection, against a running backend. Offline, a write goes into the local cache and is queued
 * with a JSON payload; the tests read both back. Online, the service's writes reach the backend
 * and leave the cache and the queue untouched. One environment serves the whole class, while init
 * makes a new shop and cache file and goes offline, so a test that needs the backend must first go
 * back online.
 */
#include <memory>
#include <optional>

#include <QRegularExpression>
#include <QTest>

#include "app/core/repositories/achats/fournisseur_repository.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/emplacements_dao.h"
#include "app/data/local/daos/fournisseurs_dao.h"
#include "app/data/local/daos/operations_en_attente_constantes.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/data/repositories/offline_aware_write_service.h"
#include "app/data/repositories/stock/emplacement_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/valeurs/date_iso_locale.h"
#include "app/presentation/providers/achats/fournisseur_repository_provider.h"
#include "app/presentation/providers/offline_aware_write_service_provider.h"
#include "app/presentation/providers/stock/emplacement_repository_provider.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/state/conteneur.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/values/erreur.h"
#include "platform/values/json_texte.h"
#include "tests/app/sync/environnement_sync.h"
#include "tests/platform/attente_erreur.h"

namespace
{
const QString appareil = QStringLiteral("0f1e2d3c-4b5a-4697-8877-665544332211");

// Takes the stream's first value, so a continuous query serves as a one-off read of the cache.
template <typename T> T lire(const Flux<T>& flux)
{
    return attendre(flux.premier());
}

// The local writer of a test: records the id and changes the map it is given.
struct EcritureEssai {
    // Shared with the writer that fonction returns, so the test can read the id after the service
    // has called it; it stays empty if the writer did not run.
    std::shared_ptr<QString> id = std::make_shared<QString>();

    OfflineAwareWriteService::EcritureLocale fonction() const
    {
        auto recu = id;
        return [recu](const QString& i, Carte& donnees) -> QCoro::Task<> {
            *recu = i;
            // A field that no test passes in: finding it in the queued data shows that the payload
            // is built from the map after the writer changed it.
            donnees.inserer(QStringLiteral("ajout_local"), true);
            co_return;
        };
    }
};
} // namespace

class TestEcritureHorsLigne : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void texteIso_data();
    void texteIso();
    void creationFournisseurHorsLigne();
    void creationSansIdentifiantAppareil();
    void creationAvecIdPredefiniEtHorodatages();
    void modificationHorsLigne_data();
    void modificationHorsLigne();
    void emplacementHorsLigneGardeCodeEtStatut();
    void cheminsRefuses_data();
    void cheminsRefuses();
    void enLigneEcritSurLeBackend();

private:
    // Oldest first and limited to the current shop, so first() is the test's earliest offline
    // write.
    QList<OperationsEnAttenteTableData> operations()
    {
        return attendre(db().operationsEnAttenteDao().listerEnAttenteFifo(m_boutique, std::nullopt));
    }
    Carte payload(const OperationsEnAttenteTableData& o)
    {
        return depuisJsonTexte(o.payloadJson.toUtf8()).carte();
    }
    AppDatabase& db() { return *m_env->database(*m_conteneur); }
    OfflineAwareWriteService& service() { return *m_conteneur->lire(offlineAwareWriteServiceProvider); }

    std::unique_ptr<EnvironnementSync> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    QString m_boutique;
};

void TestEcritureHorsLigne::initTestCase()
{
    m_env = std::make_unique<EnvironnementSync>();
}

// Runs before each test and data row. The flag is read while still online, so the later check sees
// a change and not a starting value; a failed check here skips the test.
void TestEcritureHorsLigne::init()
{
    // Set again each time because creationSansIdentifiantAppareil clears it.
    AppareilIdService::definirPourTests(appareil);
    m_conteneur = m_env->nouveauConteneur();
    m_boutique = m_env->nouvelleBoutique();
    QVERIFY(m_conteneur->lire(estEnLigneProvider));
    m_env->definirEnLigne(false);
    QVERIFY(!m_conteneur->lire(estEnLigneProvider));
    QVERIFY(!service().estEnLigne());
}

void TestEcritureHorsLigne::cleanup()
{
    // The connectivity source belongs to the shared environment: left offline, it would fail the
    // online check in the next init.
    m_env->definirEnLigne(true);
    m_conteneur.reset();
}

void TestEcritureHorsLigne::texteIso_data()
{
    QTest::addColumn<qint64>("microsecondes");
    QTest::addColumn<QString>("texte");
    // Africa/Douala: UTC+1.
    QTest::newRow("millisecondes") << qint64(1709280000500000) << QStringLiteral("2024-03-01T09:00:00.500");
    // 1709280000 s is 08:00 UTC on 1 March 2024, thus 09:00 in Douala. Three fraction digits are
    // written even when they are zero, and six when the microseconds do not make whole
    // milliseconds: 500250 gives .500250, 500000 gives .500.
    QTest::newRow("seconde ronde") << qint64(1709280000000000) << QStringLiteral("2024-03-01T09:00:00.000");
    QTest::newRow("microsecondes") << qint64(1709280000500250)
                                   << QStringLiteral("2024-03-01T09:00:00.500250");
}

void TestEcritureHorsLigne::texteIso()
{
    QFETCH(qint64, microsecondes);
    QFETCH(QString, texte);
    QCOMPARE(texteIsoLocal(Horodatage::depuisMicrosecondes(microsecondes)), texte);
}

void TestEcritureHorsLigne::creationFournisseurHorsLigne()
{
    // Taken before the creation, from the container's own clock, as the lower bound for the number
    // that ends the id.
    const qint64 avant = m_conteneur->lire(horlogeProvider)->maintenant().millisecondes();
    attendre(m_conteneur->lire(fournisseurRepositoryProvider)
                 ->creerFournisseur(
                     m_env->uid(), m_boutique,
                     {.raisonSociale = QStringLiteral("Sodeca"), .contact = QStringLiteral("M. Ndi")}));

    const QList<FournisseursTableData> lignes = lire(db().fournisseursDao().ecouterFournisseurs(m_boutique));
    QCOMPARE(lignes.size(), 1);
    const QString id = lignes.first().id;
    // The form is LOCAL-, the start of the device id, then a time in milliseconds, as in
    // LOCAL-0f1e2d3c-1709280000500. The digits are compared as a 64-bit number because such a
    // value exceeds 32 bits.
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^LOCAL-0f1e2d3c-(\\d+)$")).match(id);
    QVERIFY2(m.hasMatch(), qPrintable(id));
    QVERIFY(m.captured(1).toLongLong() >= avant);
    QCOMPARE(lignes.first().raisonSociale, QStringLiteral("Sodeca"));
    QCOMPARE(lignes.first().contact, std::optional<QString>(QStringLiteral("M. Ndi")));
    QCOMPARE(lignes.first().telephone, std::nullopt);
    QCOMPARE(lignes.first().statut, QStringLiteral("actif"));

    const QList<OperationsEnAttenteTableData> ops = operations();
    QCOMPARE(ops.size(), 1);
    QCOMPARE(ops.first().type, TypeOperationEnAttente::creationDocument);
    QCOMPARE(ops.first().appareilId, appareil);
    const Carte p = payload(ops.first());
    // List equality also checks order, so this pins the sequence of the payload's keys and rules
    // out extra ones.
    QCOMPARE(p.cles(), QStringList({QStringLiteral("collection_cible"), QStringLiteral("operation"),
                                    QStringLiteral("id_local_temporaire"),
                                    QStringLiteral("utilise_id_predefini"), QStringLiteral("donnees")}));
    QCOMPARE(p.valeur(QStringLiteral("collection_cible")), Valeur(QStringLiteral("fournisseurs")));
    QCOMPARE(p.valeur(QStringLiteral("operation")), Valeur(QStringLiteral("creation")));
    QCOMPARE(p.valeur(QStringLiteral("id_local_temporaire")), Valeur(id));
    QCOMPARE(p.valeur(QStringLiteral("utilise_id_predefini")), Valeur(false));
    const Carte donnees = p.valeur(QStringLiteral("donnees")).carte();
    // Fields that were not filled in, such as telephone and pays, still have their key here. The
    // status, the opening debt, the device and the author are added on the way from the form to
    // the queue.
    QCOMPARE(donnees.cles(),
             QStringList({QStringLiteral("raison_sociale"), QStringLiteral("contact"),
                          QStringLiteral("telephone"), QStringLiteral("email"), QStringLiteral("pays"),
                          QStringLiteral("devise"), QStringLiteral("conditions_paiement"),
                          QStringLiteral("statut"), QStringLiteral("solde_dette_enc"),
                          QStringLiteral("appareil_id"), QStringLiteral("auteur_id")}));
    QCOMPARE(donnees.valeur(QStringLiteral("solde_dette_enc")), Valeur(0));
    QCOMPARE(donnees.valeur(QStringLiteral("auteur_id")), Valeur(m_env->uid()));
}

// Without a device id the creation still has to succeed. The operation is recorded under
// appareil-inconnu, and the temporary id carries the first eight characters of that text, just as
// 0f1e2d3c comes from the full identifier.
void TestEcritureHorsLigne::creationSansIdentifiantAppareil()
{
    AppareilIdService::definirPourTests(std::nullopt);
    EcritureEssai ecriture;
    const QString id = attendre(service().creer(m_boutique, QStringLiteral("categories"),
                                                Carte{{QStringLiteral("nom"), QStringLiteral("Hygiène")}},
                                                ecriture.fonction()));
    QVERIFY2(id.startsWith(QStringLiteral("LOCAL-appareil-")), qPrintable(id));
    // The writer must receive the very id that creer returns, or the cached row and the queued
    // creation would name different documents.
    QCOMPARE(*ecriture.id, id);
    const QList<OperationsEnAttenteTableData> ops = operations();
    QCOMPARE(ops.size(), 1);
    QCOMPARE(ops.first().appareilId, QStringLiteral("appareil-inconnu"));
}

// A predefined id must pass through unchanged to the caller, the local writer and the payload,
// where the flag tells it from a temporary one.
void TestEcritureHorsLigne::creationAvecIdPredefiniEtHorodatages()
{
    // 1 January 1990 at 00:00:00.123456 UTC; a passage through milliseconds would lose the last
    // three digits.
    const Horodatage naissance = Horodatage::depuisMicrosecondes(631152000123456);
    EcritureEssai ecriture;
    Carte donnees{{QStringLiteral("nom"), QStringLiteral("Mbarga")},
                  {QStringLiteral("date_naissance"), naissance}};
    const QString id = attendre(service().creer(m_boutique, QStringLiteral("clients"), donnees,
                                                ecriture.fonction(), QStringLiteral("k42")));
    QCOMPARE(id, QStringLiteral("k42"));
    QCOMPARE(*ecriture.id, QStringLiteral("k42"));

    const Carte p = payload(operations().first());
    QCOMPARE(p.valeur(QStringLiteral("id_local_temporaire")), Valeur(QStringLiteral("k42")));
    QCOMPARE(p.valeur(QStringLiteral("utilise_id_predefini")), Valeur(true));
    // The timestamp reads back as a timestamp, and the local writer's change is queued, without any
    // modif_timestamp added.
    const Carte queued = p.valeur(QStringLiteral("donnees")).carte();
    QCOMPARE(queued.valeur(QStringLiteral("date_naissance")), Valeur(naissance));
    QCOMPARE(queued.valeur(QStringLiteral("ajout_local")), Valeur(true));
    QVERIFY(!queued.contient(QStringLiteral("modif_timestamp")));
}

// The second column is what the payload must hold as the last known modification time: null when
// the caller knows none, otherwise the instant as local ISO text, microseconds included.
void TestEcritureHorsLigne::modificationHorsLigne_data()
{
    QTest::addColumn<std::optional<Horodatage>>("connu");
    QTest::addColumn<Valeur>("attendu");
    QTest::newRow("sans heure connue") << std::optional<Horodatage>() << Valeur();
    QTest::newRow("heure connue") << std::optional<Horodatage>(
                                         Horodatage::depuisMicrosecondes(1709280000500250))
                                  << Valeur(QStringLiteral("2024-03-01T09:00:00.500250"));
}

// Edits one supplier that is cached and one that is not. An edit must not touch the status: the
// cached row was inactive and stays so, and the queued data carries neither status nor debt.
void TestEcritureHorsLigne::modificationHorsLigne()
{
    QFETCH(std::optional<Horodatage>, connu);
    QFETCH(Valeur, attendu);
    // Put into the cache directly through the DAO, which queues nothing; the two operations
    // counted below are the two edits.
    FournisseursTableCompanion inactif;
    inactif.id = QStringLiteral("f1");
    inactif.boutiqueId = m_boutique;
    inactif.raisonSociale = QStringLiteral("Ancien nom");
    inactif.statut = QStringLiteral("inactif");
    attendre(db().fournisseursDao().upsertFournisseur(inactif));

    FournisseurRepository& repository = *m_conteneur->lire(fournisseurRepositoryProvider);
    attendre(repository.modifierFournisseur(
        m_env->uid(), m_boutique, QStringLiteral("f1"), connu,
        {.raisonSociale = QStringLiteral("Nouveau nom"), .telephone = QStringLiteral("+237 6")}));
    // A supplier not cached yet is inserted as active.
    attendre(repository.modifierFournisseur(m_env->uid(), m_boutique, QStringLiteral("f2"), connu,
                                            {.raisonSociale = QStringLiteral("Autre")}));

    QList<FournisseursTableData> lignes = lire(db().fournisseursDao().ecouterFournisseurs(m_boutique));
    std::sort(lignes.begin(), lignes.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
    QCOMPARE(lignes.size(), 2);
    QCOMPARE(lignes[0].raisonSociale, QStringLiteral("Nouveau nom"));
    QCOMPARE(lignes[0].telephone, std::optional<QString>(QStringLiteral("+237 6")));
    QCOMPARE(lignes[0].statut, QStringLiteral("inactif"));
    QCOMPARE(lignes[1].statut, QStringLiteral("actif"));

    const QList<OperationsEnAttenteTableData> ops = operations();
    QCOMPARE(ops.size(), 2);
    QCOMPARE(ops.first().type, TypeOperationEnAttente::modificationDocument);
    const Carte p = payload(ops.first());
    // A modification names its target with document_id in place of a temporary id, and
    // modif_timestamp_connu is present even when its value is null.
    QCOMPARE(p.cles(), QStringList({QStringLiteral("collection_cible"), QStringLiteral("operation"),
                                    QStringLiteral("document_id"), QStringLiteral("donnees"),
                                    QStringLiteral("modif_timestamp_connu")}));
    QCOMPARE(p.valeur(QStringLiteral("document_id")), Valeur(QStringLiteral("f1")));
    QCOMPARE(p.valeur(QStringLiteral("operation")), Valeur(QStringLiteral("modification")));
    QCOMPARE(p.valeur(QStringLiteral("modif_timestamp_connu")), attendu);
    const Carte donnees = p.valeur(QStringLiteral("donnees")).carte();
    QVERIFY(!donnees.contient(QStringLiteral("statut")) &&
            !donnees.contient(QStringLiteral("solde_dette_enc")));
}

// Creates a location, makes its row inactive, then edits it, to show which columns an offline edit
// replaces and which it preserves.
void TestEcritureHorsLigne::emplacementHorsLigneGardeCodeEtStatut()
{
    EmplacementRepository& repository = *m_conteneur->lire(emplacementRepositoryProvider);
    attendre(repository.creerEmplacement(m_env->uid(), m_boutique,
                                         {.site = QStringLiteral("Douala"),
                                          .warehouse = QStringLiteral("Entrepôt A"),
                                          .locationNum = QStringLiteral("12"),
                                          .bay = QStringLiteral("B2")}));
    const EmplacementsTableData cree = lire(db().emplacementsDao().ecouterEmplacements(m_boutique)).first();
    QVERIFY(cree.id.startsWith(QStringLiteral("LOCAL-0f1e2d3c-")));
    // The form passes no code, so the creation has to make one: EMP- and exactly thirteen digits.
    // A missing code becomes an empty text here, which fails the match with a readable message.
    QVERIFY2(
        QRegularExpression(QStringLiteral("^EMP-\\d{13}$")).match(cree.code.value_or(QString())).hasMatch(),
        qPrintable(cree.code.value_or(QString())));
    QCOMPARE(cree.bay, std::optional<QString>(QStringLiteral("B2")));
    QCOMPARE(cree.row, std::nullopt);
    QVERIFY(!cree.estDefaut);
    QCOMPARE(cree.statut, QStringLiteral("actif"));
    const Carte donnees = payload(operations().first()).valeur(QStringLiteral("donnees")).carte();
    QCOMPARE(donnees.valeur(QStringLiteral("capacite_max")), Valeur());
    QCOMPARE(donnees.valeur(QStringLiteral("row")), Valeur());

    // The code is left out of this upsert, and the last checks still expect the one given at
    // creation.
    EmplacementsTableCompanion inactif;
    inactif.id = cree.id;
    inactif.boutiqueId = m_boutique;
    inactif.site = cree.site;
    inactif.warehouse = cree.warehouse;
    inactif.locationNum = cree.locationNum;
    inactif.statut = QStringLiteral("inactif");
    attendre(db().emplacementsDao().upsertEmplacement(inactif));
    // The new form has no bay, so the B2 given at creation must end as null: the edit replaces the
    // form's fields as a whole. The code and the inactive status are not part of the form and
    // stay.
    attendre(repository.modifierEmplacement(m_env->uid(), m_boutique, cree.id,
                                            {.site = QStringLiteral("Douala"),
                                             .warehouse = QStringLiteral("Entrepôt B"),
                                             .locationNum = QStringLiteral("13"),
                                             .capaciteMax = Nombre(40)},
                                            std::nullopt));
    const EmplacementsTableData modifie =
        lire(db().emplacementsDao().ecouterEmplacements(m_boutique)).first();
    QCOMPARE(modifie.warehouse, QStringLiteral("Entrepôt B"));
    QCOMPARE(modifie.locationNum, QStringLiteral("13"));
    QCOMPARE(modifie.bay, std::nullopt);
    QCOMPARE(modifie.code, cree.code);
    QCOMPARE(modifie.statut, QStringLiteral("inactif"));
    QCOMPARE(operations().size(), 2);
}

// Pairs that must not become a document path. The collection clients/k1/notes with n1, and clients
// with k1/notes/n1, would both lead to the same nested document.
void TestEcritureHorsLigne::cheminsRefuses_data()
{
    QTest::addColumn<QString>("collection");
    QTest::addColumn<QString>("documentId");
    QTest::newRow("collection imbriquée") << QStringLiteral("clients/k1/notes") << QStringLiteral("n1");
    QTest::newRow("collection vide") << QString() << QStringLiteral("n1");
    QTest::newRow("document avec barre") << QStringLiteral("clients") << QStringLiteral("k1/notes/n1");
    QTest::newRow("document parent") << QStringLiteral("clients") << QStringLiteral("..");
}

// Tries the pair on both entry points, as the target of modifier and as the predefined id of
// creer. The refusal must come before any effect: the writer is not called and the queue stays
// empty.
void TestEcritureHorsLigne::cheminsRefuses()
{
    QFETCH(QString, collection);
    QFETCH(QString, documentId);
    EcritureEssai ecriture;
    QVERIFY_THROWS_EXCEPTION(ErreurValeur,
                             attendre(service().modifier(m_boutique, collection, documentId, Carte(),
                                                         ecriture.fonction(), std::nullopt)));
    QVERIFY_THROWS_EXCEPTION(ErreurValeur, attendre(service().creer(m_boutique, collection, Carte(),
                                                                    ecriture.fonction(), documentId)));
    QVERIFY(ecriture.id->isEmpty());
    QVERIFY(operations().isEmpty());
}

// Documents are read back with SourceLecture::Serveur, so the check rests on what the backend
// holds and not on the kit's own copy.
void TestEcritureHorsLigne::enLigneEcritSurLeBackend()
{
    m_env->definirEnLigne(true);
    QVERIFY(service().estEnLigne());
    BaseDocuments& documents = m_env->kit().documents();
    const QString collection = QStringLiteral("boutiques/%1/fournisseurs").arg(m_boutique);
    EcritureEssai ecriture;
    // One second after the epoch: a stored time that is later proves that the caller's
    // modif_timestamp was replaced.
    const Horodatage ancien = Horodatage::depuisMillisecondes(1000);
    const QString id =
        attendre(service().creer(m_boutique, QStringLiteral("fournisseurs"),
                                 Carte{{QStringLiteral("raison_sociale"), QStringLiteral("Sodeca")},
                                       {QStringLiteral("modif_timestamp"), ancien}},
                                 ecriture.fonction()));
    QVERIFY(!id.startsWith(QStringLiteral("LOCAL-")));
    const InstantaneDocument lu = attendre(
        documents.lire(documents.document(collection + QLatin1Char('/') + id), SourceLecture::Serveur));
    QVERIFY(lu.existe());
    QVERIFY(lu.champ(QStringLiteral("modif_timestamp")).versHorodatage() > ancien);

    // A predefined id replaces the document whole.
    attendre(service().creer(m_boutique, QStringLiteral("fournisseurs"),
                             Carte{{QStringLiteral("raison_sociale"), QStringLiteral("Alucam")}},
                             ecriture.fonction(), id));
    // The edit sends the contact alone; finding Alucam beside it afterwards shows that modifier
    // merges its fields, where creer with an id replaces the document.
    attendre(service().modifier(m_boutique, QStringLiteral("fournisseurs"), id,
                                Carte{{QStringLiteral("contact"), QStringLiteral("Mme Eto")}},
                                ecriture.fonction(), std::nullopt));
    const InstantaneDocument remplace = attendre(
        documents.lire(documents.document(collection + QLatin1Char('/') + id), SourceLecture::Serveur));
    QCOMPARE(remplace.champ(QStringLiteral("raison_sociale")), Valeur(QStringLiteral("Alucam")));
    QCOMPARE(remplace.champ(QStringLiteral("contact")), Valeur(QStringLiteral("Mme Eto")));

    // The same writer was passed to the three calls, so an empty id shows that none of them ran
    // it. The cached table stays empty too, as this test starts no mirror.
    QVERIFY(ecriture.id->isEmpty());
    QVERIFY(operations().isEmpty());
    QVERIFY(lire(db().fournisseursDao().ecouterFournisseurs(m_boutique)).isEmpty());
}

QTEST_GUILESS_MAIN(TestEcritureHorsLigne)
#include "test_ecriture_hors_ligne.moc"
