/*
 * Tests the currency repository against the backend of a test session. A fresh session and
 * repository are built around each test, signed in with an account that has supra_admin, so writes
 * to the referential pass unless the test signs in with another account. Calls go through the
 * repository and their effect is read back raw from the store, while documents in an unusual state
 * are seeded there directly. The tests cover the starting set, creation and update, listening to
 * the list, and the currency of a shop, which falls back to a default when its own cannot be
 * found.
 */
#include <QTest>

#include "app/data/local/appareil_id_service.h"
#include "app/data/repositories/reference/devise_repository.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/values/erreur.h"
#include "platform/values/valeur.h"
#include "tests/app/money/premiere_valeur.h"
#include "tests/app/session/session_backend.h"
#include "tests/platform/attente_erreur.h"

namespace
{

// Device id put in place by init(), so that the appareil_id written by the repository can be
// compared with a known value.
const QString appareil = QStringLiteral("appareil-essai");

// Keeps the order of the list, so a comparison of codes also checks the order in which the
// currencies arrive.
QStringList codes(const QList<AppDevise>& devises)
{
    QStringList liste;
    for (const AppDevise& d : devises)
        liste << d.code;
    return liste;
}

} // namespace

// Qt Test runs init() and cleanup() around each test function and again around each data row, on
// this one object; fields not reset there keep their value from one test to the next.
class TestDeviseRepository final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void preRemplissageReferentielVide();
    void preRemplissageNeTouchePasUnReferentielExistant();
    void creationEtModification();
    void codeInvalideRefuse_data();
    void codeInvalideRefuse();
    void ecritureRefuseeSansDroitAdministrateur();
    void ecouteSuitLesChangements();
    void ecouteEchoueSurDocumentMalType();
    void resolution_data();
    void resolution();
    void resolutionSansDroitDeLectureEchoue();
    void definitionDeviseBoutique();

private:
    // A shop owned by the signed-in account, written straight in the store.
    QString semerBoutique(const Carte& champs = {});
    // Reads the document as it is in the store, without the repository's conversion to AppDevise;
    // empty when the document does not exist.
    std::optional<Carte> stocke(const QString& chemin) { return m_session->lireStocke(chemin); }

    // Declared before m_repo, which works on the documents of this session's kit and must be
    // destroyed first.
    std::unique_ptr<SessionBackend> m_session;
    std::unique_ptr<DeviseRepository> m_repo;
    // Uid of the supra_admin account. It does not change when a test signs in with another
    // account, so it can then stand for an author who is not the signed-in user.
    QString m_admin;
    // Not reset by init(), so shop ids differ over the whole run: boutique-1, boutique-2 and so
    // on.
    int m_numero = 0;
};

void TestDeviseRepository::init()
{
    AppareilIdService::definirPourTests(appareil);
    m_session = std::make_unique<SessionBackend>();
    m_admin = m_session->connecterNouveauCompte(Carte{{"supra_admin", true}});
    m_repo = std::make_unique<DeviseRepository>(m_session->kit().documents());
}

void TestDeviseRepository::cleanup()
{
    // Same order as the dependencies: the repository uses the session's kit, so it goes before the
    // session.
    m_repo.reset();
    m_session.reset();
    // The device id is set through a static function and would outlive this test; it is taken back
    // here.
    AppareilIdService::definirPourTests(std::nullopt);
}

// The account m_admin is owner and member, which gives it access to the shop. Returns the bare id,
// without the "boutiques/" prefix, as the repository methods expect it.
QString TestDeviseRepository::semerBoutique(const Carte& champs)
{
    const QString id = QStringLiteral("boutique-%1").arg(++m_numero);
    Carte doc{{"nom", "Boutique"}, {"proprietaire_uid", m_admin}, {"membres_ids", Liste{m_admin}}};
    for (const auto& [cle, valeur] : champs)
        doc.inserer(cle, valeur);
    m_session->semer(QStringLiteral("boutiques/") + id, doc);
    return id;
}

void TestDeviseRepository::preRemplissageReferentielVide()
{
    attendre(m_repo->preRemplirDevisesDepart(m_admin));

    const std::optional<Carte> usd = stocke(QStringLiteral("devises/USD"));
    QVERIFY(usd);
    // The comparison covers the order of the keys too. The starting set stores a "code" field,
    // which a document made by creerDevise does not have.
    QCOMPARE(usd->cles(),
             (QStringList{"code", "nom", "symbole", "position_symbole", "decimales", "separateur_milliers",
                          "actif", "appareil_id", "auteur_id", "modif_timestamp"}));
    QCOMPARE(usd->valeur("code"), Valeur("USD"));
    QCOMPARE(usd->valeur("nom"), Valeur("Dollar américain"));
    QCOMPARE(usd->valeur("position_symbole"), Valeur("avant"));
    QCOMPARE(usd->valeur("decimales"), Valeur(2));
    QCOMPARE(usd->valeur("separateur_milliers"), Valeur(","));
    QCOMPARE(usd->valeur("appareil_id"), Valeur(appareil));
    QCOMPARE(usd->valeur("auteur_id"), Valeur(m_admin));
    QVERIFY(usd->valeur("modif_timestamp").estHorodatage());

    const QList<AppDevise> lues = premiereValeur(m_repo->ecouterDevises());
    QCOMPARE(lues.size(), 4);
    // The list comes sorted by code.
    QCOMPARE(codes(lues), (QStringList{"ECO", "EUR", "USD", "XAF"}));
    // Compares whole currencies, so a field lost or altered between writing and reading back fails
    // here even if it is not checked above.
    for (const AppDevise& d : devisesDepart())
        QVERIFY(lues.contains(d));
}

void TestDeviseRepository::preRemplissageNeTouchePasUnReferentielExistant()
{
    // One inactive currency is enough for the referential to count as filled.
    m_session->semer(QStringLiteral("devises/GNF"), Carte{{"nom", "Franc guinéen"}, {"actif", false}});
    attendre(m_repo->preRemplirDevisesDepart(m_admin));
    // XAF belongs to the starting set, so its absence shows that nothing was added.
    QVERIFY(!stocke(QStringLiteral("devises/XAF")));
    QCOMPARE(codes(premiereValeur(m_repo->ecouterDevises())), QStringList{"GNF"});
}

void TestDeviseRepository::creationEtModification()
{
    // The state is passed as a text, "actif" or "inactif", and stored as a boolean.
    attendre(m_repo->creerDevise(m_admin, "NGN", 2, "Naira", "avant", ".", "inactif", "₦"));
    std::optional<Carte> doc = stocke(QStringLiteral("devises/NGN"));
    QVERIFY(doc);
    // No "code" among the fields: the code is the id of the document.
    QCOMPARE(doc->cles(),
             (QStringList{"nom", "symbole", "position_symbole", "decimales", "separateur_milliers", "actif",
                          "appareil_id", "auteur_id", "modif_timestamp"}));
    QCOMPARE(doc->valeur("actif"), Valeur(false));
    QCOMPARE(doc->valeur("symbole"), Valeur("₦"));
    QCOMPARE(doc->valeur("separateur_milliers"), Valeur("."));

    // A creation replaces the whole document of that code.
    m_session->semer(QStringLiteral("devises/NGN"), Carte{{"nom", "Ancien"}, {"vieux", true}});
    attendre(m_repo->creerDevise(m_admin, "NGN", 0, "Naira", "apres", " ", "actif", "N"));
    doc = stocke(QStringLiteral("devises/NGN"));
    QVERIFY(!doc->contient("vieux"));
    QCOMPARE(doc->valeur("actif"), Valeur(true));

    // An update keeps the other fields and changes those given.
    m_session->semer(QStringLiteral("devises/NGN"), Carte{{"nom", "Ancien"}, {"garde", 1}});
    attendre(m_repo->modifierDevise(m_admin, "NGN", 2, "Naira nigérian", "avant", ",", "actif", "₦"));
    doc = stocke(QStringLiteral("devises/NGN"));
    QCOMPARE(doc->valeur("garde"), Valeur(1));
    QCOMPARE(doc->valeur("nom"), Valeur("Naira nigérian"));
    QCOMPARE(doc->valeur("decimales"), Valeur(2));

    // The update of a currency that does not exist fails and creates nothing.
    const ErreurCapturee absente =
        QCoro::waitFor(erreurDe(m_repo->modifierDevise(m_admin, "ZZZ", 0, "Z", "apres", " ", "actif", "Z")));
    // erreurDe has already caught the exception, so waiting for it did not throw; relancer throws
    // it again for the macro to check its type.
    QVERIFY_THROWS_EXCEPTION(ErreurCloud, relancer(absente));
    QVERIFY(!stocke(QStringLiteral("devises/ZZZ")));
}

void TestDeviseRepository::codeInvalideRefuse_data()
{
    QTest::addColumn<QString>("code");
    QTest::newRow("vide") << QString();
    // With this code the path would be devises/XAF/historique/h1: four segments, again a
    // well-formed document path, so the write would land in a sub-collection if the code were not
    // checked.
    QTest::newRow("chemin vers une sous-collection") << QStringLiteral("XAF/historique/h1");
}

void TestDeviseRepository::codeInvalideRefuse()
{
    QFETCH(QString, code);
    // The type tells the two refusals apart: ErreurValeur for the code itself, where a refusal by
    // the backend is an ErreurCloud.
    QVERIFY_THROWS_EXCEPTION(
        ErreurValeur, attendre(m_repo->creerDevise(m_admin, code, 0, "Nom", "apres", " ", "actif", "S")));
    QVERIFY_THROWS_EXCEPTION(
        ErreurValeur, attendre(m_repo->modifierDevise(m_admin, code, 0, "Nom", "apres", " ", "actif", "S")));
    QVERIFY(!stocke(QStringLiteral("devises/XAF/historique/h1")));
}

void TestDeviseRepository::ecritureRefuseeSansDroitAdministrateur()
{
    // The new account has no supra_admin and replaces the signed-in one on the same kit. The calls
    // below still pass m_admin as author: the right comes from the signed-in account, not from
    // that argument.
    m_session->connecterNouveauCompte();
    try {
        attendre(m_repo->creerDevise(m_admin, "NGN", 2, "Naira", "avant", ",", "actif", "₦"));
        // Reached only if the write went through; QFAIL records the failure and leaves the
        // function.
        QFAIL("écriture acceptée");
    } catch (const ErreurCloud& e) {
        QCOMPARE(e.code(), QStringLiteral("permission-denied"));
    }
    QVERIFY_THROWS_EXCEPTION(ErreurCloud, attendre(m_repo->preRemplirDevisesDepart(m_admin)));
    QVERIFY(!stocke(QStringLiteral("devises/XAF")));
}

void TestDeviseRepository::ecouteSuitLesChangements()
{
    // Captured by reference in the callback below, so it is declared before the subscription and
    // outlives it.
    QList<QList<AppDevise>> recues;
    const Abonnement abonnement =
        m_repo->ecouterDevises().ecouter([&](const QList<AppDevise>& l) { recues.append(l); });
    // The first list arrives even though the referential is empty, and is itself empty.
    QTRY_VERIFY(!recues.isEmpty());
    QVERIFY(recues.last().isEmpty());

    attendre(m_repo->creerDevise(m_admin, "XOF", 0, "Franc CFA (BCEAO)", "apres", " ", "actif", "FCFA"));
    attendre(m_repo->creerDevise(m_admin, "EUR", 2, "Euro", "apres", " ", "inactif", "€"));
    // Lists arrive after the writes, hence the retry on the latest one. XOF was created first but
    // EUR comes first, by code.
    QTRY_COMPARE(codes(recues.last()), (QStringList{"EUR", "XOF"}));
    QVERIFY(!recues.last().first().actif);
}

void TestDeviseRepository::ecouteEchoueSurDocumentMalType()
{
    // A text where a number is expected: the listening ends in an error instead of skipping the
    // currency.
    m_session->semer(QStringLiteral("devises/EUR"), Carte{{"nom", "Euro"}, {"decimales", "deux"}});
    QVERIFY_THROWS_EXCEPTION(ErreurValeur, premiereValeur(m_repo->ecouterDevises()));
}

void TestDeviseRepository::resolution_data()
{
    QTest::addColumn<bool>("boutique");
    QTest::addColumn<Carte>("champsBoutique");
    QTest::addColumn<Carte>("devise"); // devises/EUR, not written when empty
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("decimales");
    QTest::addColumn<QString>("symbole");

    const Carte euro{{"nom", "Euro"}, {"symbole", "€"}, {"decimales", 2}};
    QTest::newRow("devise de la boutique")
        << true << Carte{{"devise_code", "EUR"}} << euro << "EUR" << 2 << "€";
    // Missing fields have their own fallback: 0 decimals, and the code as symbol.
    QTest::newRow("devise réduite à son nom")
        << true << Carte{{"devise_code", "EUR"}} << Carte{{"nom", "Euro"}} << "EUR" << 0 << "EUR";
    // EUR exists but the shop names GBP: the result is the default currency, not another one of
    // the referential.
    QTest::newRow("devise jamais créée")
        << true << Carte{{"devise_code", "GBP"}} << euro << "XAF" << 0 << "FCFA";
    QTest::newRow("sans devise_code") << true << Carte{} << euro << "XAF" << 0 << "FCFA";
    QTest::newRow("devise_code vide") << true << Carte{{"devise_code", ""}} << euro << "XAF" << 0 << "FCFA";
    QTest::newRow("devise_code non texte")
        << true << Carte{{"devise_code", 978}} << euro << "XAF" << 0 << "FCFA";
    QTest::newRow("boutique absente") << false << Carte{} << euro << "XAF" << 0 << "FCFA";
}

void TestDeviseRepository::resolution()
{
    QFETCH(bool, boutique);
    QFETCH(Carte, champsBoutique);
    QFETCH(Carte, devise);
    QFETCH(QString, code);
    QFETCH(int, decimales);
    QFETCH(QString, symbole);

    if (!devise.estVide())
        m_session->semer(QStringLiteral("devises/EUR"), devise);
    const QString id = boutique ? semerBoutique(champsBoutique) : QStringLiteral("absente");
    const AppDevise resolue = attendre(m_repo->resoudreDeviseBoutique(id));
    QCOMPARE(resolue.code, code);
    QCOMPARE(resolue.decimales, decimales);
    QCOMPARE(resolue.symbole, symbole);
    // Compares the whole default currency, including the fields that have no column.
    if (code == QLatin1String("XAF"))
        QCOMPARE(resolue, deviseParDefaut());
}

void TestDeviseRepository::resolutionSansDroitDeLectureEchoue()
{
    // A shop that cannot be read is not treated as an absent one: absence gives the default
    // currency, a refusal is an error, so a missing right is never taken for a shop in XAF.
    const QString id = semerBoutique({{"devise_code", "EUR"}});
    m_session->connecterNouveauCompte();
    QVERIFY_THROWS_EXCEPTION(ErreurCloud, attendre(m_repo->resoudreDeviseBoutique(id)));
}

void TestDeviseRepository::definitionDeviseBoutique()
{
    const QString id = semerBoutique({{"devise_code", "XAF"}});
    attendre(m_repo->creerDevise(m_admin, "EUR", 2, "Euro", "apres", " ", "actif", "€"));
    // Removed after the currency is created, so the next write has no device id and must store
    // "appareil-inconnu".
    AppareilIdService::definirPourTests(std::nullopt);
    attendre(m_repo->definirDeviseBoutique(m_admin, id, "EUR"));

    const std::optional<Carte> doc = stocke(QStringLiteral("boutiques/") + id);
    QCOMPARE(doc->valeur("devise_code"), Valeur("EUR"));
    // The name seeded with the shop is still there: the call changes its own fields and keeps the
    // others.
    QCOMPARE(doc->valeur("nom"), Valeur("Boutique"));
    QCOMPARE(doc->valeur("appareil_id"), Valeur("appareil-inconnu"));
    QCOMPARE(doc->valeur("auteur_id"), Valeur(m_admin));
    QVERIFY(doc->valeur("modif_timestamp").estHorodatage());
    QCOMPARE(attendre(m_repo->resoudreDeviseBoutique(id)).code, QStringLiteral("EUR"));

    // A code outside the referential is written as it is; the shop then resolves to XAF.
    attendre(m_repo->definirDeviseBoutique(m_admin, id, "GBP"));
    QCOMPARE(stocke(QStringLiteral("boutiques/") + id)->valeur("devise_code"), Valeur("GBP"));
    QCOMPARE(attendre(m_repo->resoudreDeviseBoutique(id)), deviseParDefaut());

    // A shop that does not exist is not created.
    QVERIFY_THROWS_EXCEPTION(ErreurCloud, attendre(m_repo->definirDeviseBoutique(m_admin, "absente", "EUR")));
    QVERIFY(!stocke(QStringLiteral("boutiques/absente")));
}

// Runs with a QCoreApplication, without a display. The .moc is included below because the Q_OBJECT
// class is declared in this .cpp.
QTEST_GUILESS_MAIN(TestDeviseRepository)
#include "test_devise_repository.moc"
