/*
 * Runs the VAT setting repository and its providers against an embedded backend. A change must
 * write the setting and its activity log entry in one batch, and an unchanged setting must write
 * nothing. The session, account and repository are created once for the class; tests stay apart by
 * using new shop identifiers drawn from a shared counter. Writes go through the repository as the
 * signed-in account, while journal() and boutique() read the server's store directly, so access
 * rules cannot hide a document from the checks. The last tests follow the live setting, first for
 * a given shop, then for the active one.
 */
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/repositories/money/config_tva_repository.h"
#include "app/presentation/providers/money/config_tva_provider.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/store/magasin_documents.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/values/erreur.h"
#include "platform/values/valeur.h"
#include "tests/app/money/premiere_valeur.h"
#include "tests/app/session/session_backend.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/backend_test_cloud.h"

namespace
{

const QString appareil = QStringLiteral("appareil-essai");
const QString projet = QStringLiteral("talvo-essai");

// The rate keeps the kind it is given: 18 stays an integer and 18.0 a real, a difference the tests
// rely on.
AppConfigTva config(bool tva, const QString& mode, Nombre taux, bool verrou = false)
{
    AppConfigTva c;
    c.tvaActive = tva;
    c.modePrix = mode;
    c.tauxDefaut = taux;
    c.modePrixVerrouille = verrou;
    return c;
}

} // namespace

class TestConfigTvaRepository final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void reglageInchangeNEcritRien_data();
    void reglageInchangeNEcritRien();
    void changementEcritReglageEtJournalEnsemble();
    void echecDuLotNEcritNiReglageNiJournal();
    void ecouteSuitLaBoutique();
    void ecouteEchoueSurConfigNonCarte();
    void reglageDeLaBoutiqueActive();
    void decimalesDeLaBoutiqueActive();

private:
    QString semerBoutique(const Carte& champs = {});
    // Straight from the store, whoever may read them.
    QList<DocumentStocke> journal(const QString& boutiqueId);
    DocumentStocke boutique(const QString& boutiqueId);

    std::unique_ptr<SessionBackend> m_session;
    // Works on the document service of the session, so it is released before the session.
    std::unique_ptr<ConfigTvaRepository> m_repo;
    QString m_uid;
    // Never reset between tests or data rows, so a number is used once in the whole run.
    int m_numero = 0;
};

void TestConfigTvaRepository::initTestCase()
{
    // Fixes the device identifier before any write, as the tests compare it in the shop and in the
    // log entry.
    AppareilIdService::definirPourTests(appareil);
    m_session = std::make_unique<SessionBackend>();
    m_uid = m_session->connecterNouveauCompte();
    m_repo = std::make_unique<ConfigTvaRepository>(m_session->kit().documents());
}

void TestConfigTvaRepository::cleanupTestCase()
{
    m_repo.reset();
    m_session.reset();
    // The identifier is static state; passing nullopt removes the test value.
    AppareilIdService::definirPourTests(std::nullopt);
}

QString TestConfigTvaRepository::semerBoutique(const Carte& champs)
{
    const QString id = QStringLiteral("boutique-%1").arg(++m_numero);
    // The signed-in account is owner and member, which lets it read and change the shop; the
    // caller's fields are added to these.
    Carte doc{{"nom", "Boutique"}, {"proprietaire_uid", m_uid}, {"membres_ids", Liste{m_uid}}};
    for (const auto& [cle, valeur] : champs)
        doc.inserer(cle, valeur);
    m_session->semer(QStringLiteral("boutiques/") + id, doc);
    return id;
}

QList<DocumentStocke> TestConfigTvaRepository::journal(const QString& boutiqueId)
{
    QList<DocumentStocke> entrees;
    // The result is filled by reference and read right after, so this relies on executer() having
    // finished the lambda when it returns.
    m_session->backend().serveur().executer([&](ServeurBackend& s) {
        for (const DocumentStocke& d :
             s.magasin().descendants(projet, QStringLiteral("boutiques/") + boutiqueId))
            if (d.chemin.contains(QLatin1String("/journal_activite/")))
                entrees.append(d);
    });
    return entrees;
}

DocumentStocke TestConfigTvaRepository::boutique(const QString& boutiqueId)
{
    DocumentStocke document;
    m_session->backend().serveur().executer([&](ServeurBackend& s) {
        // The shop must exist: value() throws on an empty result.
        document = s.magasin().lire(projet, QStringLiteral("boutiques/") + boutiqueId).value();
    });
    return document;
}

void TestConfigTvaRepository::reglageInchangeNEcritRien_data()
{
    QTest::addColumn<AppConfigTva>("precedente");
    QTest::addColumn<AppConfigTva>("nouvelle");
    QTest::newRow("identiques") << config(true, "ttc", 18) << config(true, "ttc", 18);
    // The lock is not part of the stored form: it does not make a change.
    QTest::newRow("seul le verrou diffère") << config(true, "ht", 18, true) << config(true, "ht", 18, false);
    QTest::newRow("par défaut") << AppConfigTva{} << AppConfigTva{};
}

void TestConfigTvaRepository::reglageInchangeNEcritRien()
{
    QFETCH(AppConfigTva, precedente);
    QFETCH(AppConfigTva, nouvelle);
    // A missing shop document would make any write fail: the operation must not even try.
    const QString id = QStringLiteral("absente-%1").arg(++m_numero);
    attendre(m_repo->definirConfigTva(nouvelle, "Awa", m_uid, precedente, id));
    // The call neither failed nor created the missing shop.
    QVERIFY(!m_session->lireStocke(QStringLiteral("boutiques/") + id));

    // The same call on a shop that exists: the seed has no modif_timestamp, so finding one would
    // reveal a write.
    const QString existante = semerBoutique({{"config_tva", precedente.versFirestore()}});
    attendre(m_repo->definirConfigTva(nouvelle, "Awa", m_uid, precedente, existante));
    QVERIFY(!boutique(existante).champs.contient("modif_timestamp"));
    QVERIFY(journal(existante).isEmpty());
}

void TestConfigTvaRepository::changementEcritReglageEtJournalEnsemble()
{
    // The stored map holds two keys that the repository does not write, the lock and "autre"; both
    // must survive the change.
    const QString id = semerBoutique({{"config_tva", Carte{{"tva_active", true},
                                                           {"mode_prix", "ht"},
                                                           {"taux_defaut", 18},
                                                           {"mode_prix_verrouille", true},
                                                           {"autre", "gardé"}}}});
    const AppConfigTva precedente = config(true, "ht", 18, true);
    // 18 and 18.0 print differently: a change.
    const AppConfigTva nouvelle = config(true, "ht", 18.0);
    attendre(m_repo->definirConfigTva(nouvelle, "Awa", m_uid, precedente, id));

    const DocumentStocke stockee = boutique(id);
    const Carte& champs = stockee.champs;
    const Carte attendue{{"tva_active", true},
                         {"mode_prix", "ht"},
                         {"taux_defaut", 18.0},
                         {"mode_prix_verrouille", true},
                         {"autre", "gardé"}};
    QCOMPARE(champs.valeur("config_tva"), Valeur(attendue));
    // The rate must have changed kind in the store too, from the integer 18 to a real.
    QVERIFY(champs.valeur("config_tva").carte().valeur("taux_defaut").estReel());
    QCOMPARE(champs.valeur("appareil_id"), Valeur(appareil));
    QCOMPARE(champs.valeur("auteur_id"), Valeur(m_uid));
    QVERIFY(champs.valeur("modif_timestamp").estHorodatage());

    const QList<DocumentStocke> entrees = journal(id);
    QCOMPARE(entrees.size(), 1);
    const Carte& entree = entrees.first().champs;
    QCOMPARE(entree.valeur("type_action"), Valeur("modification_parametres_tva"));
    QCOMPARE(entree.valeur("description"), Valeur("A modifié les paramètres de TVA"));
    QCOMPARE(entree.valeur("auteur_id"), Valeur(m_uid));
    QCOMPARE(entree.valeur("auteur_nom"), Valeur("Awa"));
    // The log keeps the written form before and after, three keys each, without the lock or
    // "autre" found in the stored map.
    QCOMPARE(entree.valeur("donnees_avant"), Valeur(precedente.versFirestore()));
    QCOMPARE(entree.valeur("donnees_apres"), Valeur(nouvelle.versFirestore()));
    QCOMPARE(entree.valeur("appareil_id"), Valeur(appareil));
    // One commit: one server time and one write time for the setting and its entry.
    QCOMPARE(entree.valeur("date"), champs.valeur("modif_timestamp"));
    // The entry's creation time equals the shop's last write time, which two separate commits
    // would not give.
    QCOMPARE(entrees.first().creation, stockee.modification);

    // A shop without config_tva gets the map from the dotted fields.
    const QString sansConfig = semerBoutique();
    // Only the three written keys appear: no lock is added to a shop that had none.
    attendre(m_repo->definirConfigTva(config(true, "ttc", 19.25), "Awa", m_uid, AppConfigTva{}, sansConfig));
    QCOMPARE(boutique(sansConfig).champs.valeur("config_tva"),
             Valeur(Carte{{"tva_active", true}, {"mode_prix", "ttc"}, {"taux_defaut", 19.25}}));
    QCOMPARE(journal(sansConfig).size(), 1);
}

void TestConfigTvaRepository::echecDuLotNEcritNiReglageNiJournal()
{
    // The shop document is missing: the update fails, and the entry of the same batch with it.
    const QString absente = QStringLiteral("absente-%1").arg(++m_numero);
    // The setting differs from the default given as the previous one, so the write is really
    // attempted. attendre() rethrows the failure here, where the macro can catch it.
    QVERIFY_THROWS_EXCEPTION(ErreurCloud, attendre(m_repo->definirConfigTva(config(true, "ht", 18), "Awa",
                                                                            m_uid, AppConfigTva{}, absente)));
    QVERIFY(journal(absente).isEmpty());

    // A shop of another account: refused, nothing written.
    const QString autre = QStringLiteral("autre-%1").arg(++m_numero);
    // Seeded directly, because semerBoutique() would make the signed-in account its owner.
    m_session->semer(QStringLiteral("boutiques/") + autre,
                     Carte{{"proprietaire_uid", "quelqu-un"}, {"membres_ids", Liste{"quelqu-un"}}});
    QVERIFY_THROWS_EXCEPTION(ErreurCloud, attendre(m_repo->definirConfigTva(config(true, "ht", 18), "Awa",
                                                                            m_uid, AppConfigTva{}, autre)));
    // The shop exists this time, so it is the refusal that must have kept the setting out.
    QVERIFY(!m_session->lireStocke(QStringLiteral("boutiques/") + autre)->contient("config_tva"));
    QVERIFY(journal(autre).isEmpty());
}

void TestConfigTvaRepository::ecouteSuitLaBoutique()
{
    const QString id = semerBoutique();
    // Declared before the subscription, whose callback fills it by reference: the subscription is
    // destroyed first.
    QList<AppConfigTva> recus;
    const Abonnement abonnement =
        m_repo->ecouterConfigTva(id).ecouter([&](const AppConfigTva& c) { recus.append(c); });
    QTRY_VERIFY(!recus.isEmpty());
    // A shop without config_tva gives the defaults as its first value, not an error or silence.
    QCOMPARE(recus.last().texteComparaison(), AppConfigTva{}.texteComparaison());

    // Values that do not fit fall back one by one.
    m_session->semer(
        QStringLiteral("boutiques/") + id,
        Carte{{"proprietaire_uid", m_uid},
              {"membres_ids", Liste{m_uid}},
              {"config_tva", Carte{{"tva_active", true}, {"mode_prix", "ttc"}, {"taux_defaut", 150}}}});
    // The earlier value had VAT off, so this waits for the new one to arrive before the mode and
    // rate are checked.
    QTRY_VERIFY(recus.last().tvaActive);
    QVERIFY(recus.last().modeTtc());
    // The rate of 150 is out of range and becomes 0, while the VAT flag and the mode of the same
    // map are kept.
    QCOMPARE(recus.last().tauxDefaut.texte(), QStringLiteral("0"));

    // The last value received serves as the previous setting, so the write is seen as a change and
    // comes back through the same subscription.
    attendre(m_repo->definirConfigTva(config(false, "ht", 5.5), "Awa", m_uid, recus.last(), id));
    QTRY_VERIFY(!recus.last().tvaActive);
    QCOMPARE(recus.last().tauxDefaut.texte(), QStringLiteral("5.5"));
}

void TestConfigTvaRepository::ecouteEchoueSurConfigNonCarte()
{
    // Text where a map is expected: the error must reach the listener instead of being replaced by
    // the defaults.
    const QString id = semerBoutique({{"config_tva", "tva"}});
    QVERIFY_THROWS_EXCEPTION(ErreurValeur, premiereValeur(m_repo->ecouterConfigTva(id)));
}

void TestConfigTvaRepository::reglageDeLaBoutiqueActive()
{
    // The two shops differ in both VAT flag and mode, so the value received tells which one is
    // being followed.
    const QString b1 = semerBoutique({{"config_tva", Carte{{"tva_active", true}, {"taux_defaut", 18}}}});
    const QString b2 = semerBoutique({{"config_tva", Carte{{"mode_prix", "ttc"}}}});

    Conteneur c;
    QList<AppConfigTva> recus;
    const Abonnement abonnement = c.ecouter(
        configTvaProvider,
        [&](const EtatAsync<AppConfigTva>& e) {
            // States without a value, such as loading, are left out, so the list holds settings
            // only.
            if (e.valeur())
                recus.append(*e.valeur());
        },
        true);
    // With no active shop, the provider still gives one value, the defaults.
    QTRY_COMPARE(recus.size(), 1);
    QCOMPARE(recus.last().texteComparaison(), AppConfigTva{}.texteComparaison());

    c.ecrire(activeBoutiqueIdProvider, std::optional<QString>(b1));
    QTRY_VERIFY(recus.last().tvaActive);
    QCOMPARE(recus.last().tauxDefaut.texte(), QStringLiteral("18"));

    c.ecrire(activeBoutiqueIdProvider, std::optional<QString>(b2));
    QTRY_VERIFY(recus.last().modeTtc());
    // The second shop does not store tva_active, so nothing of the first shop's setting may
    // remain.
    QVERIFY(!recus.last().tvaActive);
}

void TestConfigTvaRepository::decimalesDeLaBoutiqueActive()
{
    m_session->semer(QStringLiteral("devises/EUR"), Carte{{"nom", "Euro"}, {"decimales", 2}});
    const QString euro = semerBoutique({{"devise_code", "EUR"}});
    // This shop uses EUR as well, so a result of 0 further down can only come from the refused
    // read, not from the currency.
    const QString autre = QStringLiteral("autre-%1").arg(++m_numero);
    m_session->semer(QStringLiteral("boutiques/") + autre, Carte{{"proprietaire_uid", "quelqu-un"},
                                                                 {"membres_ids", Liste{"quelqu-un"}},
                                                                 {"devise_code", "EUR"}});

    Conteneur c;
    // Keeps a listener on the provider for the whole test; its values are read through attendre(),
    // so the callback does nothing.
    const Abonnement garde = c.ecouter(decimalesDeviseBoutiqueProvider, [](const EtatAsync<int>&) {});
    // With no active shop there is no currency to look up, and the result is 0.
    QCOMPARE(attendre(c.attendre(decimalesDeviseBoutiqueProvider)), 0);

    c.ecrire(activeBoutiqueIdProvider, std::optional<QString>(euro));
    // The new identifier is propagated before waiting, so that the wait is for the new shop and
    // not for the value of the former one.
    c.propager();
    // The value follows two documents: the shop gives the code EUR, and devises/EUR gives 2
    // decimals.
    QCOMPARE(attendre(c.attendre(decimalesDeviseBoutiqueProvider)), 2);

    // A refused read counts as 0 decimals.
    c.ecrire(activeBoutiqueIdProvider, std::optional<QString>(autre));
    c.propager();
    // The value before was 2, so this also shows that the former shop's decimals are not kept
    // after a refusal.
    QCOMPARE(attendre(c.attendre(decimalesDeviseBoutiqueProvider)), 0);
}

// The asynchronous calls need an application object and its event loop, but no window is opened.
QTEST_GUILESS_MAIN(TestConfigTvaRepository)
#include "test_config_tva_repository.moc"
