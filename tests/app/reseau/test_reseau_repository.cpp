/*
 * Checks the network repository's streams and server calls against a backend session, without any
 * user interface. One session, one account and one repository serve all the tests, and init puts
 * the account's own document back to known balances before each of them. Other documents stay from
 * test to test, so the order of the tests and the documents each one seeds matter. Streams are
 * read either once, with premiereValeur, or over time, with Collecte, and server calls are awaited
 * with attendre, which throws on refusal.
 */
#include <QTest>

#include "app/data/models/reseau/app_acteur_reseau.h"
#include "app/data/models/reseau/app_mouvements_reseau.h"
#include "app/data/repositories/reseau/reseau_repository.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/state/tache_detachee.h"
#include "platform/values/erreur.h"
#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"
#include "tests/app/money/premiere_valeur.h"
#include "tests/app/session/session_backend.h"
#include "tests/platform/attente_erreur.h"

namespace
{

// Every value of a stream while it is listened to.
template <typename T> struct Collecte {
    QList<T> valeurs;
    std::exception_ptr erreur;
    // Declared after the two fields its callbacks write to, so it is destroyed before them.
    Abonnement abonnement;

    explicit Collecte(const Flux<T>& flux)
    {
        // The callbacks hold the address of this object, so it must not be copied or moved while
        // the stream is listened to. The tests build it in place and keep it on the stack.
        abonnement = flux.ecouter([this](const T& v) { valeurs.append(v); },
                                  [this](std::exception_ptr e) { erreur = e; });
    }
};

// The balances of 1000 credits and 5000 in the wallet are the starting point of the sums checked
// in the tests below.
Carte acteur(const QString& uid, const QString& type, const QString& parent = {})
{
    Carte c{{"uid", uid},
            {"type", type},
            {"statut", "actif"},
            {"solde_credits_talvo_enc", 1000},
            {"wallet_enc", 5000}};
    // Without a parent the field is left out entirely, not stored as an empty text.
    if (!parent.isEmpty())
        c.inserer(QStringLiteral("parent_id"), Valeur(parent));
    return c;
}

} // namespace

// The network repository against the real backend: its streams, as the signed-in actor reads them,
// and its server calls.
class TestReseauRepository final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void boutiquesParrainees();
    void configAbsente();
    void monProfilApparait();
    void profilIllisible();
    // Qt Test runs the slots in declaration order. This one expects a single child, so it has to
    // stay ahead of appelsDuReseau, which adds more children under the same account.
    void enfantsDirects();
    void mouvementsParDate();
    void appelsDuReseau();
    void memeIdentifiantDOperationParLeKit();
    void statutParUnAdministrateur();

private:
    std::unique_ptr<SessionBackend> m_session;
    // Built on the documents and functions of the session's kit, so it has to be released before
    // m_session.
    std::unique_ptr<ReseauRepository> m_repo;
    // The actor all the tests share. It keeps its value even while another account is signed in.
    QString m_uid;
};

void TestReseauRepository::initTestCase()
{
    m_session = std::make_unique<SessionBackend>();
    m_uid = m_session->connecterNouveauCompte();
    m_repo = std::make_unique<ReseauRepository>(m_session->kit().documents(), m_session->kit().fonctions());
}

void TestReseauRepository::cleanupTestCase()
{
    // Detached work may still use the session, so it is awaited before the repository and then the
    // backend are released.
    QTRY_COMPARE(tachesDetacheesEnCours(), 0);
    m_repo.reset();
    m_session.reset();
}

void TestReseauRepository::init()
{
    // Undoes what the previous test did to the actor: spent balances, a changed type, a list of
    // shops or a deleted document.
    m_session->semer(QStringLiteral("reseau/") + m_uid, acteur(m_uid, QStringLiteral("superdealer")));
}

void TestReseauRepository::boutiquesParrainees()
{
    Liste ids;
    for (int i = 0; i < 35; ++i) {
        // Pads the number to two digits, so 7 gives b07 and the identifiers sort in the order in
        // which they are listed.
        const QString id = QStringLiteral("b%1").arg(i, 2, 10, QLatin1Char('0'));
        ids.push_back(Valeur(id));
        if (i == 3)
            continue; // listed, but no shop document
        Carte boutique{{"proprietaire_uid", "quelqu-un"}};
        // The shop b05 has a document but no name, which is the case where its identifier is shown
        // in place of the name.
        if (i != 5)
            boutique.inserer(QStringLiteral("nom_enc"), Valeur(QStringLiteral("Boutique ") + id));
        m_session->semer(QStringLiteral("boutiques/") + id, boutique);
    }
    Carte moi = acteur(m_uid, QStringLiteral("dealer"));
    moi.inserer(QStringLiteral("boutiques_ids"), Valeur(ids));
    m_session->semer(QStringLiteral("reseau/") + m_uid, moi);

    Collecte<QList<AppBoutiqueRecherchee>> collecte(m_repo->ecouterBoutiquesParrainees(m_uid));
    // An error also ends the wait, so a failing stream is reported by the next line and not by a
    // timeout.
    QTRY_VERIFY(!collecte.valeurs.isEmpty() || collecte.erreur);
    QVERIFY(!collecte.erreur);
    // The first value is checked on purpose: the list has to be complete when it first arrives,
    // not filled in shop by shop.
    const QList<AppBoutiqueRecherchee> boutiques = collecte.valeurs.front();
    QCOMPARE(boutiques.size(), 29); // the first 30 ids, one without a document
    QCOMPARE(boutiques.front(),
             (AppBoutiqueRecherchee{QStringLiteral("b00"), QStringLiteral("Boutique b00")}));
    QVERIFY(boutiques.contains(AppBoutiqueRecherchee{QStringLiteral("b05"), QStringLiteral("b05")}));
    // The order of the actor's list is kept and the cut falls after b29, so b30 to b34 are left
    // out even though b03 gave nothing.
    QCOMPARE(boutiques.back().id, QStringLiteral("b29"));

    // A new state of the actor's document: an emptied list gives an empty list.
    moi.inserer(QStringLiteral("boutiques_ids"), Valeur(Liste{}));
    m_session->semer(QStringLiteral("reseau/") + m_uid, moi);
    // The same subscription must deliver the change. Asking for a second value keeps the first one
    // from satisfying the check.
    QTRY_VERIFY(collecte.valeurs.size() >= 2 && collecte.valeurs.back().isEmpty());
}

void TestReseauRepository::configAbsente()
{
    // A missing document stands for zero fees and a zero bonus, not for an error or an endless
    // wait.
    m_session->effacer(QStringLiteral("config/reseau"));
    const FraisReseau frais = premiereValeur(m_repo->ecouterConfigFrais());
    const AppConfigFrais nulle{QStringLiteral("montant_fixe"), Nombre(0)};
    QCOMPARE(frais.retrait, nulle);
    QCOMPARE(frais.transfert, nulle);
    QCOMPARE(premiereValeur(m_repo->ecouterConfigBonusConversion()), nulle);

    // Only the transfer rule is given, so the withdrawal rule still has to fall back to the fixed
    // zero.
    m_session->semer(QStringLiteral("config/reseau"),
                     Carte{{"frais_transfert_wallet", Carte{{"type", "pourcentage"}, {"valeur", 2}}}});
    Collecte<FraisReseau> collecte(m_repo->ecouterConfigFrais());
    // The stream may first deliver an older state, so the wait is for the new type and not for
    // just any value.
    QTRY_VERIFY(!collecte.valeurs.isEmpty() &&
                collecte.valeurs.back().transfert.type == QLatin1String("pourcentage"));
    QVERIFY(collecte.valeurs.back().transfert.valeur.identique(Nombre(2)));
    QCOMPARE(collecte.valeurs.back().retrait, nulle);
}

void TestReseauRepository::monProfilApparait()
{
    // Removes the document that init has just written, so the stream starts with no profile.
    m_session->effacer(QStringLiteral("reseau/") + m_uid);
    Collecte<std::optional<AppActeurReseau>> collecte(m_repo->ecouterMonProfilReseau(m_uid));
    QTRY_VERIFY(!collecte.valeurs.isEmpty() || collecte.erreur);
    QVERIFY(!collecte.erreur);
    // A missing profile is delivered as an empty optional, so a listener can tell it from a stream
    // that has not answered yet.
    QVERIFY(!collecte.valeurs.front());
    m_session->semer(QStringLiteral("reseau/") + m_uid, acteur(m_uid, QStringLiteral("superdealer")));
    QTRY_VERIFY(collecte.valeurs.back().has_value());
    QCOMPARE(collecte.valeurs.back()->libellePosition(), QStringLiteral("Super-dealer"));
}

void TestReseauRepository::profilIllisible()
{
    Carte moi = acteur(m_uid, QStringLiteral("dealer"));
    // The balance is stored as text. Reading it must fail with ErreurValeur, not turn "500" into a
    // number.
    moi.inserer(QStringLiteral("wallet_enc"), Valeur("500"));
    m_session->semer(QStringLiteral("reseau/") + m_uid, moi);
    QVERIFY_THROWS_EXCEPTION(ErreurValeur, premiereValeur(m_repo->ecouterMonProfilReseau(m_uid)));
}

void TestReseauRepository::enfantsDirects()
{
    m_session->semer(QStringLiteral("reseau/e1"),
                     acteur(QStringLiteral("e1"), QStringLiteral("dealer"), m_uid));
    // The second dealer has another parent and must not appear in the list.
    m_session->semer(QStringLiteral("reseau/e2"),
                     acteur(QStringLiteral("e2"), QStringLiteral("dealer"), QStringLiteral("autre")));
    const QList<AppActeurReseau> enfants = premiereValeur(m_repo->ecouterEnfantsDirects(m_uid));
    QCOMPARE(enfants.size(), 1);
    QCOMPARE(enfants.front().id, QStringLiteral("e1"));
}

void TestReseauRepository::mouvementsParDate()
{
    const QString base = QStringLiteral("reseau/") + m_uid + QStringLiteral("/mouvements_wallet/");
    m_session->semer(base + QStringLiteral("ancien"),
                     Carte{{"type", "retrait"}, {"montant_enc", -100}, {"date", Horodatage(1000, 0)}});
    m_session->semer(
        base + QStringLiteral("recent"),
        Carte{{"type", "bonus_supra_admin"}, {"montant_enc", 50}, {"date", Horodatage(2000, 0)}});
    // The movement without a date is left out, so two of the three remain. They come newest first,
    // although the older one was seeded first.
    m_session->semer(base + QStringLiteral("sans_date"), Carte{{"type", "ajustement"}, {"montant_enc", 1}});
    const QList<AppMouvementWallet> wallet = premiereValeur(m_repo->ecouterMouvementsWallet(m_uid));
    QCOMPARE(wallet.size(), 2);
    QCOMPARE(wallet.at(0).id, QStringLiteral("recent"));
    QCOMPARE(wallet.at(1).id, QStringLiteral("ancien"));

    const QString credits = QStringLiteral("reseau/") + m_uid + QStringLiteral("/mouvements_credits_talvo/");
    m_session->semer(credits + QStringLiteral("c1"),
                     Carte{{"type", "recharge_en_dette"}, {"total_enc", 500}, {"date", Horodatage(10, 0)}});
    const QList<AppMouvementCreditTalvoReseau> credit =
        premiereValeur(m_repo->ecouterMouvementsCreditsTalvo(m_uid));
    QCOMPARE(credit.size(), 1);
    // The amount of a credit movement is read from total_enc, not from montant_enc as in the
    // wallet movements above.
    QVERIFY(credit.front().montant.identique(Nombre(500)));
}

void TestReseauRepository::appelsDuReseau()
{
    m_session->semer(QStringLiteral("reseau/enfant"),
                     acteur(QStringLiteral("enfant"), QStringLiteral("dealer"), m_uid));
    // The document holds the bonus alone. No transfer fee is set, so the wallet transfer below
    // arrives whole: 5000 + 1000 = 6000.
    m_session->semer(QStringLiteral("config/reseau"), Carte{{"bonus_conversion_wallet_credit",
                                                             Carte{{"type", "pourcentage"}, {"valeur", 5}}}});
    attendre(m_repo->transfererCreditTalvoReseau(QStringLiteral("enfant"), Nombre(300)));
    QCOMPARE(m_session->lireStocke(QStringLiteral("reseau/enfant"))
                 ->valeur(QStringLiteral("solde_credits_talvo_enc")),
             Valeur(1300));
    attendre(m_repo->transfererWalletReseau(QStringLiteral("enfant"), Nombre(1000)));
    QCOMPARE(m_session->lireStocke(QStringLiteral("reseau/enfant"))->valeur(QStringLiteral("wallet_enc")),
             Valeur(6000));

    // 5 % of 1000 gives a bonus of 50 and a total of 1050.
    const ResultatConversion conversion = attendre(m_repo->convertirWalletEnCreditTalvo(Nombre(1000)));
    QVERIFY(conversion.montant.identique(Nombre(1000)));
    QVERIFY(conversion.bonus.identique(Nombre(50)));
    QVERIFY(conversion.totalCredite.identique(Nombre(1050)));
    QCOMPARE(attendre(m_repo->demanderRetrait(Nombre(100))), QStringLiteral("en_attente"));

    try {
        attendre(m_repo->transfererCreditTalvoReseau(QStringLiteral("inconnu"), Nombre(1)));
        // QFAIL leaves the test when the call wrongly succeeds. Catching ErreurCloud alone lets
        // errors of other types fail the test.
        QFAIL("le transfert devait être refusé");
    } catch (const ErreurCloud& e) {
        // An unknown target is refused as not attached to the caller, whereas definirStatut
        // answers not-found for a missing document.
        QCOMPARE(e.code(), QStringLiteral("permission-denied"));
        QCOMPARE(e.message(), QStringLiteral("Cet acteur n'est pas rattaché à vous."));
    }
    try {
        // The values are given by position, so a change in the struct's field order has to be
        // followed here and in the second one below. The address is the signed-in account's own
        // and therefore taken.
        NouvelActeurReseau nouveau{QStringLiteral("Awa"),
                                   m_session->emailDe(m_uid),
                                   QStringLiteral("secret1"),
                                   QStringLiteral("dealer"),
                                   std::nullopt,
                                   QStringLiteral("Cameroun"),
                                   QStringLiteral("CM"),
                                   QStringLiteral("Littoral"),
                                   QStringLiteral("Douala"),
                                   QStringLiteral("Akwa"),
                                   std::nullopt};
        attendre(m_repo->creerActeurAvecCompte(nouveau));
        QFAIL("l'adresse prise devait être refusée");
    } catch (const ErreurCloud& e) {
        QCOMPARE(e.code(), QStringLiteral("already-exists"));
    }
    NouvelActeurReseau nouveau{QStringLiteral("Awa"),
                               QStringLiteral("awa.reseau@talvo.test"),
                               QStringLiteral("secret1"),
                               QStringLiteral("dealer"),
                               std::nullopt,
                               QStringLiteral("Cameroun"),
                               QStringLiteral("CM"),
                               QStringLiteral("Littoral"),
                               QStringLiteral("Douala"),
                               QStringLiteral("Akwa"),
                               std::nullopt};
    // The call returns the new document's identifier. The parent is the calling account, although
    // the request does not name it.
    const QString id = attendre(m_repo->creerActeurAvecCompte(nouveau));
    QCOMPARE(m_session->lireStocke(QStringLiteral("reseau/") + id)->valeur(QStringLiteral("parent_id")),
             Valeur(m_uid));
}

void TestReseauRepository::memeIdentifiantDOperationParLeKit()
{
    m_session->semer(QStringLiteral("reseau/enfant"),
                     acteur(QStringLiteral("enfant"), QStringLiteral("dealer"), m_uid));
    const Carte donnees{{"cibleId", "enfant"}, {"montant", 200}};
    // The call goes through the kit because the test has to choose the operation identifier
    // itself. Sent twice with op-kit-1, the transfer of 200 counts once: 1000 - 200 = 800 and 1000
    // + 200 = 1200. Counted twice, it would give 600 and 1400.
    for (int i = 0; i < 2; ++i)
        attendre(m_session->kit().fonctions().appeler(QStringLiteral("transfererCreditTalvoReseau"), donnees,
                                                      QStringLiteral("op-kit-1")));
    QCOMPARE(m_session->lireStocke(QStringLiteral("reseau/") + m_uid)
                 ->valeur(QStringLiteral("solde_credits_talvo_enc")),
             Valeur(800));
    QCOMPARE(m_session->lireStocke(QStringLiteral("reseau/enfant"))
                 ->valeur(QStringLiteral("solde_credits_talvo_enc")),
             Valeur(1200));
}

void TestReseauRepository::statutParUnAdministrateur()
{
    try {
        attendre(m_repo->definirStatut(m_uid, QStringLiteral("inactif")));
        QFAIL("un acteur ne change pas son statut");
    } catch (const ErreurCloud& e) {
        QCOMPARE(e.code(), QStringLiteral("permission-denied"));
    }
    // The same repository now speaks for the new administrator account, while m_uid still names
    // the actor whose status is changed.
    m_session->connecterNouveauCompte(Carte{{"admin_delegue", true}});
    attendre(m_repo->definirStatut(m_uid, QStringLiteral("inactif")));
    QCOMPARE(m_session->lireStocke(QStringLiteral("reseau/") + m_uid)->valeur(QStringLiteral("statut")),
             Valeur("inactif"));
    // The wallet is read as well, to show that changing the status leaves the rest of the document
    // as it was.
    QCOMPARE(m_session->lireStocke(QStringLiteral("reseau/") + m_uid)->valeur(QStringLiteral("wallet_enc")),
             Valeur(5000));
    try {
        attendre(m_repo->definirStatut(QStringLiteral("absent"), QStringLiteral("actif")));
        QFAIL("un document absent devait être refusé");
    } catch (const ErreurCloud& e) {
        QCOMPARE(e.code(), QStringLiteral("not-found"));
    }
    // Signs the shared actor back in, because the other tests expect m_uid to be the current
    // account.
    m_session->connecter(m_uid);
}

// The guiless variant creates only a core application, which is enough for the event loop that the
// streams and calls need.
QTEST_GUILESS_MAIN(TestReseauRepository)
#include "test_reseau_repository.moc"
