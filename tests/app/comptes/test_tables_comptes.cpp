/*
 * Checks the free functions that turn service error codes into French text for sign-in, sign-up
 * and password change, then the text drawn from a caught exception and the map built for a new
 * shop. The three code tables are data-driven: a _data slot fills rows of a code and its expected
 * text, and the slot of the same name without the suffix runs once per row. The other slots build
 * their input by hand. The slots share no state, so they can run alone or in another order.
 */
#include <QTest>

#include "app/data/repositories/boutique/document_boutique.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/screens/comptes/login_screen.h"
#include "app/presentation/screens/comptes/my_profile_screen.h"
#include "app/presentation/screens/comptes/register_screen.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/values/valeur.h"

class TestTablesComptes final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a _data slot with its test by name alone, so the two must be renamed together.
    void connexion_data();
    void connexion();
    void inscription_data();
    void inscription();
    void changementMotDePasse_data();
    void changementMotDePasse();
    void descriptionEchec();
    void documentBoutique();
    void documentBoutiqueOptionnelsVides();
};

void TestTablesComptes::connexion_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("compte inconnu") << "user-not-found"
                                    << "Aucun compte trouvé pour cet email.";
    QTest::newRow("mauvais mot de passe") << "wrong-password"
                                          << "Mot de passe incorrect.";
    QTest::newRow("email invalide") << "invalid-email"
                                    << "Email invalide.";
    QTest::newRow("identifiants refusés") << "invalid-credential"
                                          << "Email ou mot de passe incorrect.";
    // This code has no sentence of its own: the result is "Erreur : " followed by the service's
    // message, which connexion() passes in as a fixed text.
    QTest::newRow("autre code") << "too-many-requests"
                                << "Erreur : message du service";
    QTest::newRow("mot de passe manquant") << "missing-password"
                                           << "Erreur : message du service";
}

void TestTablesComptes::connexion()
{
    QFETCH(QString, code);
    QFETCH(QString, attendu);
    QCOMPARE(messageErreurConnexion(code, QStringLiteral("message du service")), attendu);
}

void TestTablesComptes::inscription_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("email pris") << "email-already-in-use"
                                << "Cet email est déjà utilisé.";
    QTest::newRow("email invalide") << "invalid-email"
                                    << "Email invalide.";
    QTest::newRow("mot de passe faible") << "weak-password"
                                         << "Mot de passe trop faible (6 caractères min).";
    QTest::newRow("autre code") << "missing-password"
                                << "Erreur : message du service";
    // At sign-in this code has its own sentence, here it takes the fallback: a code known to one
    // table is not thereby known to the others.
    QTest::newRow("code de connexion") << "invalid-credential"
                                       << "Erreur : message du service";
}

void TestTablesComptes::inscription()
{
    QFETCH(QString, code);
    QFETCH(QString, attendu);
    QCOMPARE(messageErreurInscription(code, QStringLiteral("message du service")), attendu);
}

void TestTablesComptes::changementMotDePasse_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("mauvais mot de passe") << "wrong-password"
                                          << "Ancien mot de passe incorrect.";
    // Gives the same sentence as wrong-password, so the user reads one text whichever of the two
    // codes the service sends.
    QTest::newRow("identifiants refusés") << "invalid-credential"
                                          << "Ancien mot de passe incorrect.";
    QTest::newRow("mot de passe faible") << "weak-password"
                                         << "Le nouveau mot de passe est trop faible.";
    QTest::newRow("autre code") << "user-disabled"
                                << "Erreur : message du service";
}

void TestTablesComptes::changementMotDePasse()
{
    QFETCH(QString, code);
    QFETCH(QString, attendu);
    QCOMPARE(messageErreurChangementMotDePasse(code, QStringLiteral("message du service")), attendu);
}

void TestTablesComptes::descriptionEchec()
{
    // The leading :: is required: inside the class the plain name finds the slot, which takes no
    // argument and hides the free function. An Erreur gets "Exception: " before its message.
    QCOMPARE(
        ::descriptionEchec(std::make_exception_ptr(Erreur(QStringLiteral("Aucun utilisateur connecté.")))),
        QStringLiteral("Exception: Aucun utilisateur connecté."));
    // A permission refusal: the kit's French text alone.
    const QString refus = QStringLiteral("Accès refusé : vous n'avez pas le droit de lire ces données.");
    QCOMPARE(
        ::descriptionEchec(std::make_exception_ptr(ErreurCloud(QStringLiteral("permission-denied"), refus))),
        refus);
    // Same exception type as the refusal above with another code, and the prefix is back:
    // permission-denied drops it, not the ErreurCloud type.
    QCOMPARE(::descriptionEchec(std::make_exception_ptr(
                 ErreurCloud(QStringLiteral("not-found"), QStringLiteral("Introuvable.")))),
             QStringLiteral("Exception: Introuvable."));
    // An exception from the standard library gives its what() text without a prefix.
    QCOMPARE(::descriptionEchec(std::make_exception_ptr(std::runtime_error("panne"))),
             QStringLiteral("panne"));
}

void TestTablesComptes::documentBoutique()
{
    NouvelleBoutique b;
    b.nom = QStringLiteral("  Chez Awa  ");
    b.secteurId = QStringLiteral("s1");
    b.deviseCode = QStringLiteral("XAF");
    b.langue = QStringLiteral("fr");
    b.paysNom = QStringLiteral("Cameroun");
    b.paysCode = QStringLiteral("CM");
    b.proprietaireUid = QStringLiteral("u1");
    b.region = QStringLiteral(" Littoral ");
    b.ville = QStringLiteral("Douala");
    b.adressePrecise = QStringLiteral(" Akwa, rue 3 ");
    const Carte doc = documentCreationBoutique(b);
    // Lists are compared in order, so this fixes the sequence of the keys as well as their names;
    // moving a field in the builder fails here.
    QCOMPARE(doc.cles(), (QStringList{"nom_enc", "secteur_id", "devise_code", "langue", "pays", "pays_code",
                                      "region", "ville", "adresse_precise", "proprietaire_uid", "membres_ids",
                                      "auteur_id", "date_creation"}));
    QCOMPARE(doc.valeur(QStringLiteral("nom_enc")), Valeur(QStringLiteral("Chez Awa")));
    QCOMPARE(doc.valeur(QStringLiteral("region")), Valeur(QStringLiteral("Littoral")));
    QCOMPARE(doc.valeur(QStringLiteral("adresse_precise")), Valeur(QStringLiteral("Akwa, rue 3")));
    // The single owner id "u1" feeds three fields: proprietaire_uid, auteur_id and this list,
    // where the owner is the first and only member.
    QCOMPARE(doc.valeur(QStringLiteral("membres_ids")), Valeur(Liste{Valeur(QStringLiteral("u1"))}));
    QCOMPARE(doc.valeur(QStringLiteral("auteur_id")), Valeur(QStringLiteral("u1")));
    // The date is a marker for the server's time, not a local clock reading, so the comparison is
    // exact whenever the test runs.
    QCOMPARE(doc.valeur(QStringLiteral("date_creation")), Valeur(Sentinelle::heureServeur()));
}

void TestTablesComptes::documentBoutiqueOptionnelsVides()
{
    NouvelleBoutique b;
    b.nom = QStringLiteral("B");
    b.proprietaireUid = QStringLiteral("u1");
    // Three ways of having no value, one per optional field: only spaces, no optional at all, and
    // a null string.
    b.region = QStringLiteral("   ");
    b.ville = std::nullopt;
    b.adressePrecise = QString();
    const Carte doc = documentCreationBoutique(b);
    for (const char* champ : {"region", "ville", "adresse_precise"}) {
        // The key must be present and its value null, so presence is tested apart from the value.
        // The field name is the failure message, since the loop hides which one failed.
        QVERIFY2(doc.contient(QString::fromLatin1(champ)), champ);
        QVERIFY2(doc.valeur(QString::fromLatin1(champ)).estNul(), champ);
    }
}

// No application object is created, which is enough as long as the slots build no widget and need
// no event loop.
QTEST_APPLESS_MAIN(TestTablesComptes)
#include "test_tables_comptes.moc"
