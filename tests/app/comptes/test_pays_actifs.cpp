/*
 * Checks how the list of active countries and the set of dialling codes that keep their zero
 * follow the stored "pays" collection, and when they fall back to the built-in starting list. Each
 * test changes stored documents, then waits for the providers of a new Conteneur to reflect them.
 * The collection is shared and not reseeded, so order matters: paysInactifs leaves every country
 * inactive, referentielVide empties the collection, and the later tests remove the documents they
 * add. One user signs in at the start and stays signed in for the whole run.
 */
#include <QTest>

#include "app/domain/pays/pays_depart.h"
#include "app/domain/pays/regle_zero_indicatif.h"
#include "app/presentation/providers/reference/pays_providers.h"
#include "environnement_comptes.h"
#include "platform/cloud/kit_cloud.h"
#include "tests/platform/attente_erreur.h"

namespace
{

// Keeps the order of the list, so comparisons made through it check the order of the countries as
// well as their presence.
QStringList codes(const QList<AppPays>& pays)
{
    QStringList c;
    for (const AppPays& p : pays)
        c.append(p.code);
    return c;
}

} // namespace

// The country lists of the shop creation over the real referential.
class TestPaysActifs final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void referentielSeme();
    void paysInactifs();
    void referentielVide();
    void documentMalType();
    void indicatifsZeroConserve();

private:
    // Waits until the active countries are those codes.
    static bool attendreActifs(Conteneur& c, const QStringList& attendus);

    std::unique_ptr<EnvironnementComptes> m_env;
};

void TestPaysActifs::initTestCase()
{
    m_env = std::make_unique<EnvironnementComptes>();
    const auto [email, uid] = m_env->nouveauCompte(QStringLiteral("secret1"));
    attendre(m_env->kit().auth().connecter(email, QStringLiteral("secret1")));
}

bool TestPaysActifs::attendreActifs(Conteneur& c, const QStringList& attendus)
{
    // Listens for the whole wait so that the provider stays in use; the callback is empty because
    // the value is read by polling. The result is false after 5 s without a match, and the caller
    // has to verify it.
    Abonnement suivi = c.ecouter(paysActifsProvider, [](const QList<AppPays>&) {});
    return QTest::qWaitFor([&] { return codes(c.lire(paysActifsProvider)) == attendus; }, 5000);
}

void TestPaysActifs::referentielSeme()
{
    Conteneur c;
    const QStringList depart = codes(paysDepartEnAppPays());
    // Pins the beginning of the starting list, because its order is also the order expected of the
    // active countries.
    QCOMPARE(depart.first(), QStringLiteral("BF"));
    QCOMPARE(depart.at(1), QStringLiteral("BJ"));
    QVERIFY(attendreActifs(c, depart));
    QCOMPARE(attendre(c.attendre(paysReferentielProvider)).size(), 17);
}

void TestPaysActifs::paysInactifs()
{
    // TD alone becomes inactive and has to leave the list without moving the others, as removeOne
    // does in the expected codes.
    m_env->semer(QStringLiteral("pays/TD"),
                 Carte{{QStringLiteral("nom"), "Tchad"}, {QStringLiteral("actif"), false}});
    Conteneur c;
    QStringList attendus = codes(paysDepartEnAppPays());
    attendus.removeOne(QStringLiteral("TD"));
    QVERIFY(attendreActifs(c, attendus));
    // Every country inactive: the starting list.
    for (const QString& code : m_env->idsDe(QStringLiteral("pays")))
        m_env->semer(QStringLiteral("pays/") + code,
                     Carte{{QStringLiteral("nom"), code}, {QStringLiteral("actif"), false}});
    QVERIFY(attendreActifs(c, codes(paysDepartEnAppPays())));
    // The fallback concerns the active list only: the referential still holds its 17 stored
    // countries, and its first one is still inactive.
    QTRY_COMPARE(c.lire(paysReferentielProvider).valeur().value_or(QList<AppPays>()).size(), 17);
    QVERIFY(!c.lire(paysReferentielProvider).valeur()->constFirst().actif);
}

void TestPaysActifs::referentielVide()
{
    for (const QString& code : m_env->idsDe(QStringLiteral("pays")))
        m_env->effacer(QStringLiteral("pays/") + code);
    // ZZ has no "actif" field and must still be listed, so a country counts as active unless it
    // says otherwise.
    m_env->semer(QStringLiteral("pays/ZZ"), Carte{{QStringLiteral("nom"), "Zedland"}});
    Conteneur c;
    QVERIFY(attendreActifs(c, {QStringLiteral("ZZ")}));
    m_env->effacer(QStringLiteral("pays/ZZ"));
    QVERIFY(attendreActifs(c, codes(paysDepartEnAppPays())));
    // With an empty collection the referential itself becomes the starting list, unlike the case
    // where the stored countries are all inactive.
    QCOMPARE(codes(c.lire(paysReferentielProvider).valeur().value()), codes(paysDepartEnAppPays()));
}

void TestPaysActifs::documentMalType()
{
    // A stored country whose name is not a text: the referential falls back to the starting list.
    m_env->semer(QStringLiteral("pays/CM"),
                 Carte{{QStringLiteral("nom"), "Cameroun"}, {QStringLiteral("actif"), false}});
    // The name is the number 12. If this document were merely skipped, the referential would hold
    // the inactive CM alone; the full starting list expected below shows that one bad document
    // replaces the whole referential.
    m_env->semer(QStringLiteral("pays/XX"), Carte{{QStringLiteral("nom"), 12}});
    Conteneur c;
    Abonnement suivi = c.ecouter(paysReferentielProvider, [](const EtatAsync<QList<AppPays>>&) {});
    QTRY_VERIFY(!c.lire(paysReferentielProvider).enChargement());
    // The bad document must not surface as an error state.
    QVERIFY(!c.lire(paysReferentielProvider).aErreur());
    QCOMPARE(codes(c.lire(paysReferentielProvider).valeur().value()), codes(paysDepartEnAppPays()));
    QVERIFY(attendreActifs(c, codes(paysDepartEnAppPays())));
    m_env->effacer(QStringLiteral("pays/XX"));
    m_env->effacer(QStringLiteral("pays/CM"));
}

// The zero rule follows the stored referential, inactive countries included.
void TestPaysActifs::indicatifsZeroConserve()
{
    Conteneur c;
    Abonnement suivi = c.ecouter(indicatifsZeroConserveProvider, [](const QSet<QString>&) {});
    QTRY_VERIFY(!c.lire(paysReferentielProvider).enChargement());
    QCOMPARE(c.lire(indicatifsZeroConserveProvider), indicatifsZeroConserveDe(paysDepartEnAppPays()));

    // Only the digits of the dialling code count: "+(98) 7" has to appear in the set as "987".
    m_env->semer(QStringLiteral("pays/ZY"), Carte{{QStringLiteral("nom"), "Zylande"},
                                                  {QStringLiteral("indicatif"), "+(98) 7"},
                                                  {QStringLiteral("zero_apres_indicatif"), true},
                                                  {QStringLiteral("actif"), false}});
    QTRY_VERIFY(c.lire(indicatifsZeroConserveProvider).contains(QStringLiteral("987")));
    m_env->semer(QStringLiteral("pays/ZY"), Carte{{QStringLiteral("nom"), "Zylande"},
                                                  {QStringLiteral("indicatif"), "+987"},
                                                  {QStringLiteral("zero_apres_indicatif"), false}});
    QTRY_VERIFY(!c.lire(indicatifsZeroConserveProvider).contains(QStringLiteral("987")));
    // The set is back to exactly the starting rules, even though in a full run ZY is then the only
    // stored country.
    QCOMPARE(c.lire(indicatifsZeroConserveProvider), indicatifsZeroConserveDe(paysDepartEnAppPays()));
    m_env->effacer(QStringLiteral("pays/ZY"));
}

QTEST_MAIN(TestPaysActifs)
#include "test_pays_actifs.moc"
