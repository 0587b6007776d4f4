/*
 * Checks the kit's authentication against the real backend: sign-up, sign-in, refusals, token
 * refresh, session restore, account changes and phone sign-in. Each test builds its own kit on its
 * own in-memory storage, so sessions don't leak between tests, but the backend, its accounts and
 * its clock are shared by all of them. Tasks expected to succeed go through attendre(), which
 * rethrows their exception and so fails the test; expected refusals go through erreurCloudDe(),
 * which hands back the error to compare.
 */
#include <memory>

#include <QTest>

#include "attente_cloud.h"
#include "backend/auth/parametres_comptes.h"
#include "backend_test_cloud.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/system/stockage_securise.h"

class TestAuthCloud : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void inscriptionPuisConnexion();
    void refus_data();
    void refus();
    void tentativesRepeteesRefusees();
    void fluxEtatSuitLaSession();
    void sessionRestaureeSurLeMemeStockage();
    void sessionRefuseeOubliee();
    void revendicationsApresRafraichissementForce();
    void changementsDemandentUneConnexionRecente();
    void telephonePuisLiaisonEmail();
    void reinitialisationEnvoyee();

private:
    std::unique_ptr<BackendTestCloud> m_backend;
};

void TestAuthCloud::initTestCase()
{
    // Started once for the whole class: accounts made by one test are still there in the next,
    // which is why tests take a fresh address from nouvelEmail().
    m_backend = std::make_unique<BackendTestCloud>();
}

void TestAuthCloud::inscriptionPuisConnexion()
{
    StockageSecuriseMemoire stockage;
    auto kit = m_backend->nouveauKit(stockage);
    const QString email = m_backend->nouvelEmail();
    const UtilisateurCloud inscrit = attendre(kit->auth().inscrire(email, QStringLiteral("secret1")));
    QVERIFY(!inscrit.uid.isEmpty());
    QCOMPARE(inscrit.email, email);
    attendre(kit->auth().deconnecter());
    QVERIFY(!kit->auth().utilisateurActuel());
    // Signed out, asking for the token gives an empty string, not an error.
    QVERIFY(attendre(kit->auth().jetonId()).isEmpty());

    const UtilisateurCloud connecte = attendre(kit->auth().connecter(email, QStringLiteral("secret1")));
    QCOMPARE(connecte.uid, inscrit.uid);
    QCOMPARE(kit->auth().utilisateurActuel()->uid, inscrit.uid);
    // Reads the claims of the token itself, which must name the same account as the user object.
    QCOMPARE(attendre(kit->auth().revendications()).valeur(QStringLiteral("user_id")), Valeur(inscrit.uid));
}

void TestAuthCloud::refus_data()
{
    QTest::addColumn<bool>("inscription");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("motDePasse");
    QTest::addColumn<QString>("code");
    QTest::newRow("adresse déjà prise") << true << "deja@essai.fr"
                                        << "secret1"
                                        << "email-already-in-use";
    QTest::newRow("mot de passe faible") << true << "faible@essai.fr"
                                         << "abc"
                                         << "weak-password";
    QTest::newRow("adresse invalide") << true << "pas-une-adresse"
                                      << "secret1"
                                      << "invalid-email";
    QTest::newRow("mauvais mot de passe") << false << "deja@essai.fr"
                                          << "mauvais1"
                                          << "invalid-credential";
    // Same code as for a wrong password, so the reply doesn't tell whether the account exists.
    QTest::newRow("compte inconnu") << false << "inconnu@essai.fr"
                                    << "secret1"
                                    << "invalid-credential";
}

void TestAuthCloud::refus()
{
    QFETCH(bool, inscription);
    QFETCH(QString, email);
    QFETCH(QString, motDePasse);
    QFETCH(QString, code);
    StockageSecuriseMemoire stockage;
    auto kit = m_backend->nouveauKit(stockage);
    // The result is ignored on purpose: the first row creates the account, and the later ones are
    // refused because the shared backend already has it. Signing out next brings both cases back
    // to the same signed-out start.
    erreurCloudDe(kit->auth().inscrire(QStringLiteral("deja@essai.fr"), QStringLiteral("secret1")));
    attendre(kit->auth().deconnecter());

    const auto erreur = erreurCloudDe(inscription ? kit->auth().inscrire(email, motDePasse)
                                                  : kit->auth().connecter(email, motDePasse));
    QVERIFY(erreur);
    QCOMPARE(erreur->code(), code);
    // A refusal by the backend must stay distinct from a backend that can't be reached.
    QVERIFY(!erreur->estEchecReseau());
    QVERIFY(!kit->auth().utilisateurActuel());
}

void TestAuthCloud::tentativesRepeteesRefusees()
{
    StockageSecuriseMemoire stockage;
    auto kit = m_backend->nouveauKit(stockage);
    const QString email = m_backend->nouvelEmail();
    attendre(kit->auth().inscrire(email, QStringLiteral("secret1")));
    attendre(kit->auth().deconnecter());
    // The bound is read from the default limits, which the fixture leaves unchanged, so the test
    // follows them if they change. Each of these failures must still be reported as a plain wrong
    // password.
    for (int i = 0; i < LimitesTentatives{}.echecsParCompte; ++i)
        QCOMPARE(erreurCloudDe(kit->auth().connecter(email, QStringLiteral("mauvais1"))).value().code(),
                 QStringLiteral("invalid-credential"));
    // The password is right this time: once the limit is reached, even a valid sign-in is refused.
    const auto erreur = erreurCloudDe(kit->auth().connecter(email, QStringLiteral("secret1")));
    QVERIFY(erreur);
    QCOMPARE(erreur->code(), QStringLiteral("too-many-requests"));
    QCOMPARE(erreur->message(), QStringLiteral("Trop de tentatives. Réessayez plus tard."));
    QVERIFY(!kit->auth().utilisateurActuel());
}

void TestAuthCloud::fluxEtatSuitLaSession()
{
    StockageSecuriseMemoire stockage;
    auto kit = m_backend->nouveauKit(stockage);
    QList<QString> etats;
    Abonnement a = kit->auth().fluxEtat().ecouter([&etats](const std::optional<UtilisateurCloud>& u) {
        etats.append(u ? u->email : QStringLiteral("aucun"));
    });
    const QString email = m_backend->nouvelEmail();
    attendre(kit->auth().inscrire(email, QStringLiteral("secret1")));
    // Forces a new token while the user stays the same; the list expected below has no entry for
    // it, so a refresh must not be published as a change of state.
    attendre(kit->auth().jetonId(true));
    attendre(kit->auth().deconnecter());
    // Signed out before the sign-up, then the e-mail, then signed out again.
    QCOMPARE(etats, (QList<QString>{QStringLiteral("aucun"), email, QStringLiteral("aucun")}));
}

void TestAuthCloud::sessionRestaureeSurLeMemeStockage()
{
    StockageSecuriseMemoire stockage;
    const QString email = m_backend->nouvelEmail();
    QString uid;
    {
        // The block destroys the first kit before another one opens the same storage, as when an
        // application is closed and started again. The storage is declared outside so that it
        // outlives both.
        auto kit = m_backend->nouveauKit(stockage);
        uid = attendre(kit->auth().inscrire(email, QStringLiteral("secret1"))).uid;
    }
    // Only the refresh token is kept, never the password.
    QCOMPARE(stockage.contenu().size(), 1);
    QVERIFY(!stockage.contenu().begin().value().contains(QStringLiteral("secret1")));

    auto relance = m_backend->nouveauKit(stockage);
    // A new kit doesn't pick up the kept session by itself; the user appears only after
    // restaurer().
    QVERIFY(!relance->auth().utilisateurActuel());
    attendre(relance->auth().restaurer());
    QVERIFY(relance->auth().utilisateurActuel());
    QCOMPARE(relance->auth().utilisateurActuel()->uid, uid);
    QVERIFY(!attendre(relance->auth().jetonId()).isEmpty());

    attendre(relance->auth().deconnecter());
    // Signing out must also erase the kept token, otherwise the next kit would restore the
    // session.
    QVERIFY(stockage.contenu().isEmpty());
    auto apres = m_backend->nouveauKit(stockage);
    attendre(apres->auth().restaurer());
    QVERIFY(!apres->auth().utilisateurActuel());
}

void TestAuthCloud::sessionRefuseeOubliee()
{
    StockageSecuriseMemoire stockage;
    auto kit = m_backend->nouveauKit(stockage);
    attendre(kit->auth().inscrire(m_backend->nouvelEmail(), QStringLiteral("secret1")));
    // Takes the key from the storage instead of naming it, so the test doesn't depend on how the
    // kit names its entry. Sign-up has just left one there, so begin() is valid.
    const QString cle = stockage.contenu().begin().key();
    attendre(stockage.ecrire(cle, QStringLiteral("jeton-inconnu")));

    auto relance = m_backend->nouveauKit(stockage);
    // A token the backend refuses isn't an error for the caller: attendre() would rethrow one. The
    // session just ends up absent and the useless token is erased.
    attendre(relance->auth().restaurer());
    QVERIFY(!relance->auth().utilisateurActuel());
    QVERIFY(stockage.contenu().isEmpty());
}

void TestAuthCloud::revendicationsApresRafraichissementForce()
{
    StockageSecuriseMemoire stockage;
    auto kit = m_backend->nouveauKit(stockage);
    const QString uid =
        attendre(kit->auth().inscrire(m_backend->nouvelEmail(), QStringLiteral("secret1"))).uid;
    m_backend->definirRevendications(uid, {{QStringLiteral("supra_admin"), true}});

    // The token in hand was issued before the claims changed, so it doesn't carry them; passing
    // true asks for a new one that does.
    QVERIFY(!attendre(kit->auth().revendications()).contient(QStringLiteral("supra_admin")));
    QCOMPARE(attendre(kit->auth().revendications(true)).valeur(QStringLiteral("supra_admin")), Valeur(true));
    // The refreshed token is the cached one from now on.
    QCOMPARE(attendre(kit->auth().revendications()).valeur(QStringLiteral("supra_admin")), Valeur(true));
}

void TestAuthCloud::changementsDemandentUneConnexionRecente()
{
    StockageSecuriseMemoire stockage;
    auto kit = m_backend->nouveauKit(stockage);
    const QString email = m_backend->nouvelEmail();
    attendre(kit->auth().inscrire(email, QStringLiteral("secret1")));
    // Ten minutes is enough for the sign-in to no longer count as recent. The clock is shared and
    // isn't moved back, so tests that run later start from this time.
    m_backend->avancerHorloge(600);

    const auto trop = erreurCloudDe(kit->auth().changerMotDePasse(QStringLiteral("secret2")));
    QVERIFY(trop);
    QCOMPARE(trop->code(), QStringLiteral("requires-recent-login"));

    // One reauthentication covers both changes that follow, the password and then the e-mail.
    attendre(kit->auth().reauthentifier(email, QStringLiteral("secret1")));
    attendre(kit->auth().changerMotDePasse(QStringLiteral("secret2")));
    const QString nouvelle = m_backend->nouvelEmail();
    attendre(kit->auth().changerEmail(nouvelle));
    QCOMPARE(kit->auth().utilisateurActuel()->email, nouvelle);

    attendre(kit->auth().deconnecter());
    // Both changes are checked together: the new address refuses the old password and accepts the
    // new one.
    QCOMPARE(erreurCloudDe(kit->auth().connecter(nouvelle, QStringLiteral("secret1")))->code(),
             QStringLiteral("invalid-credential"));
    QVERIFY(!erreurCloudDe(kit->auth().connecter(nouvelle, QStringLiteral("secret2"))));

    const auto mauvais = erreurCloudDe(kit->auth().reauthentifier(nouvelle, QStringLiteral("secret1")));
    QVERIFY(mauvais);
    QCOMPARE(mauvais->code(), QStringLiteral("invalid-credential"));
    // A failed reauthentication must not sign out the user who is already connected.
    QCOMPARE(kit->auth().utilisateurActuel()->email, nouvelle);
}

void TestAuthCloud::telephonePuisLiaisonEmail()
{
    StockageSecuriseMemoire stockage;
    auto kit = m_backend->nouveauKit(stockage);
    const QString telephone = QStringLiteral("+237690000001");
    const QString id = attendre(kit->auth().envoyerCodeTelephone(telephone));
    const QString code = m_backend->dernierCodeSms(telephone);
    QCOMPARE(code.size(), 6);

    // The wrong code must differ from the real one, whatever was drawn: if the SMS held 000000,
    // 111111 is sent instead.
    const auto mauvais = erreurCloudDe(kit->auth().connecterParTelephone(
        id, code == QLatin1String("000000") ? QStringLiteral("111111") : QStringLiteral("000000")));
    QVERIFY(mauvais);
    QCOMPARE(mauvais->code(), QStringLiteral("invalid-verification-code"));

    // The same verification id is used again, so one wrong code must not use it up.
    const UtilisateurCloud u = attendre(kit->auth().connecterParTelephone(id, code));
    QCOMPARE(u.telephone, telephone);

    const QString email = m_backend->nouvelEmail();
    attendre(kit->auth().lierEmail(email, QStringLiteral("secret1")));
    QCOMPARE(kit->auth().utilisateurActuel()->email, email);
    attendre(kit->auth().deconnecter());
    // Signing in by e-mail must lead back to the account made by phone: linking adds a way in and
    // creates no second account.
    QCOMPARE(attendre(kit->auth().connecter(email, QStringLiteral("secret1"))).uid, u.uid);
}

void TestAuthCloud::reinitialisationEnvoyee()
{
    StockageSecuriseMemoire stockage;
    auto kit = m_backend->nouveauKit(stockage);
    const QString email = m_backend->nouvelEmail();
    attendre(kit->auth().inscrire(email, QStringLiteral("secret1")));
    QVERIFY(!erreurCloudDe(kit->auth().envoyerReinitialisation(email)));
    // An unknown address gets the same success as a known one.
    QVERIFY(!erreurCloudDe(kit->auth().envoyerReinitialisation(QStringLiteral("inconnu@essai.fr"))));
}

// Runs the tests under a QCoreApplication, whose event loop the network and the awaited tasks
// need, without a graphical platform.
QTEST_GUILESS_MAIN(TestAuthCloud)
#include "test_auth_cloud.moc"
