/*
 * Reads network actors and movements from in-memory maps, without a backend, and checks the fields
 * that result. One rule runs through the records: a missing field takes a default, while a field
 * present with the wrong type throws ErreurValeur. The label functions are separate from the
 * records and turn a type code into a text. Cases with several inputs are split into a slot of
 * rows and a slot that runs once per row.
 */
#include <QTest>

#include "app/data/models/reseau/app_acteur_reseau.h"
#include "app/data/models/reseau/app_mouvements_reseau.h"
#include "app/domain/reseau/libelles_mouvements.h"
#include "platform/values/erreur.h"
#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"

// The network actor and movement records read from their documents, and the movement labels.
class TestRecordsReseau final : public QObject
{
    Q_OBJECT

private slots:
    void acteurSansChamp();
    void positionEtType_data();
    void positionEtType();
    void acteurMalType_data();
    void acteurMalType();
    void acteurComplet();
    void montantDuMouvementDeCredit_data();
    void montantDuMouvementDeCredit();
    void mouvementWallet();
    void libelles();
};

void TestRecordsReseau::acteurSansChamp()
{
    // With an empty map the document's id also serves as uid. The type stays empty although the
    // position falls back to "dealer", so the two fields do not share a default.
    const AppActeurReseau a = AppActeurReseau::depuisFirestore(QStringLiteral("r1"), Carte());
    QCOMPARE(a.id, QStringLiteral("r1"));
    QCOMPARE(a.type, QString());
    QCOMPARE(a.position, QStringLiteral("dealer"));
    QCOMPARE(a.libellePosition(), QStringLiteral("Dealer"));
    QCOMPARE(a.typeEnfant(), std::nullopt);
    QCOMPARE(a.uid, QStringLiteral("r1"));
    QCOMPARE(a.statut, QStringLiteral("actif"));
    QVERIFY(a.walletEnc.identique(Nombre(0)));
    QVERIFY(a.boutiquesIds.isEmpty());
    QCOMPARE(a.parentId, std::nullopt);
    QVERIFY(!a.seuilRetraitAtteint);
    QCOMPARE(a.dateCreation, std::nullopt);
}

void TestRecordsReseau::positionEtType_data()
{
    QTest::addColumn<Carte>("donnees");
    QTest::addColumn<QString>("libelle");
    // An empty enfant stands for no child type, as positionEtType() turns a missing one into an
    // empty text.
    QTest::addColumn<QString>("enfant");
    // The label follows the position and the child type follows the type: this actor is shown as
    // "Super-dealer", yet has no child type because its type is still "dealer".
    QTest::newRow("dealer promu super-dealer")
        << Carte{{"type", "dealer"}, {"position", "superdealer"}} << "Super-dealer"
        << "";
    // Without a position the type fills in, so the label is "Super-dealer" and, the type being the
    // same, the child type is "dealer".
    QTest::newRow("super-dealer sans position") << Carte{{"type", "superdealer"}} << "Super-dealer"
                                                << "dealer";
    QTest::newRow("distributeur") << Carte{{"type", "distributeur"}} << "Distributeur"
                                  << "superdealer";
    // An unknown position is shown as stored, not rejected or replaced by a default.
    QTest::newRow("position inconnue") << Carte{{"type", "dealer"}, {"position", "grossiste"}} << "grossiste"
                                       << "";
}

void TestRecordsReseau::positionEtType()
{
    QFETCH(Carte, donnees);
    QFETCH(QString, libelle);
    QFETCH(QString, enfant);
    const AppActeurReseau a = AppActeurReseau::depuisFirestore(QStringLiteral("r"), donnees);
    QCOMPARE(a.libellePosition(), libelle);
    QCOMPARE(a.typeEnfant().value_or(QString()), enfant);
}

void TestRecordsReseau::acteurMalType_data()
{
    QTest::addColumn<Carte>("donnees");
    // Texts are not converted: "100" is no wallet amount and "oui" is no boolean. The date must be
    // a Horodatage, so a date written as text is refused too.
    QTest::newRow("wallet en texte") << Carte{{"wallet_enc", "100"}};
    QTest::newRow("nom en nombre") << Carte{{"nom", 5}};
    QTest::newRow("seuil en texte") << Carte{{"seuil_retrait_atteint", "oui"}};
    QTest::newRow("date en texte") << Carte{{"date_creation", "2026-01-01"}};
}

void TestRecordsReseau::acteurMalType()
{
    QFETCH(Carte, donnees);
    QVERIFY_THROWS_EXCEPTION(ErreurValeur, AppActeurReseau::depuisFirestore(QStringLiteral("r"), donnees));
}

void TestRecordsReseau::acteurComplet()
{
    // uid differs from the document's id "r", which shows that a stored uid wins over the
    // fallback. The wallet keeps its decimals.
    const AppActeurReseau a = AppActeurReseau::depuisFirestore(
        QStringLiteral("r"), Carte{{"uid", "u1"},
                                   {"parent_id", "p"},
                                   {"boutiques_ids", Liste{Valeur("b1"), Valeur("b2")}},
                                   {"wallet_enc", 12.5},
                                   {"solde_credits_talvo_enc", 300},
                                   {"statut", "inactif"},
                                   {"seuil_retrait_atteint", true},
                                   {"date_creation", Horodatage(1767225600, 0)}});
    QCOMPARE(a.uid, QStringLiteral("u1"));
    QCOMPARE(a.parentId, std::optional<QString>(QStringLiteral("p")));
    QCOMPARE(a.boutiquesIds, (QStringList{QStringLiteral("b1"), QStringLiteral("b2")}));
    QVERIFY(a.walletEnc.identique(Nombre(12.5)));
    QVERIFY(a.soldeCreditsTalvoEnc.identique(Nombre(300)));
    QCOMPARE(a.statut, QStringLiteral("inactif"));
    QVERIFY(a.seuilRetraitAtteint);
    // 1767225600 seconds is 1 January 2026 at midnight UTC; comparing seconds keeps the check free
    // of the local time zone.
    QCOMPARE(a.dateCreation->toSecsSinceEpoch(), 1767225600);
}

void TestRecordsReseau::montantDuMouvementDeCredit_data()
{
    QTest::addColumn<Carte>("donnees");
    QTest::addColumn<qint64>("montant");
    QTest::newRow("total_enc seul") << Carte{{"total_enc", 500}} << qint64(500);
    // The choice between the keys rests on presence, not on value: a montant of 0 is kept and does
    // not give way to the 500 of total_enc.
    QTest::newRow("montant 0 et total_enc") << Carte{{"montant", 0}, {"total_enc", 500}} << qint64(0);
    QTest::newRow("montant_enc seul") << Carte{{"montant_enc", -20}} << qint64(-20);
    // With none of the amount keys the movement is still read, and its amount is 0.
    QTest::newRow("aucun montant") << Carte{{"type", "x"}} << qint64(0);
}

void TestRecordsReseau::montantDuMouvementDeCredit()
{
    QFETCH(Carte, donnees);
    QFETCH(qint64, montant);
    QVERIFY(AppMouvementCreditTalvoReseau::depuisFirestore(QStringLiteral("m"), donnees)
                .montant.identique(Nombre(montant)));
}

void TestRecordsReseau::mouvementWallet()
{
    const AppMouvementWallet m = AppMouvementWallet::depuisFirestore(
        QStringLiteral("m"), Carte{{"type", "retrait"}, {"montant_enc", -300}});
    // The map has no statut, so "valide" is the default. The amount of a withdrawal keeps its
    // minus sign.
    QCOMPARE(m.statut, QStringLiteral("valide"));
    QVERIFY(m.montant.identique(Nombre(-300)));
    QCOMPARE(m.date, std::nullopt);
    // The amount "3" as a text throws instead of being parsed, and a numeric source does the same
    // for credit movements.
    QVERIFY_THROWS_EXCEPTION(
        ErreurValeur, AppMouvementWallet::depuisFirestore(QStringLiteral("m"), Carte{{"montant_enc", "3"}}));
    QVERIFY_THROWS_EXCEPTION(ErreurValeur, AppMouvementCreditTalvoReseau::depuisFirestore(
                                               QStringLiteral("m"), Carte{{"source", 3}}));
}

void TestRecordsReseau::libelles()
{
    QCOMPARE(libelleTypeMouvementWallet(QStringLiteral("retrait")), QStringLiteral("Retrait"));
    QCOMPARE(libelleTypeMouvementWallet(QStringLiteral("prelevement_dette")),
             QStringLiteral("Prélèvement pour rembourser une dette"));
    // A code without a label is returned unchanged, so a new type of movement shows its raw code
    // instead of an empty text. The credit labels follow the same rule.
    QCOMPARE(libelleTypeMouvementWallet(QStringLiteral("conversion_wallet")),
             QStringLiteral("conversion_wallet"));
    QCOMPARE(libelleTypeMouvementCredit(QStringLiteral("recharge_en_dette")),
             QStringLiteral("Crédit reçu en dette"));
    QCOMPARE(libelleTypeMouvementCredit(QStringLiteral("transfert_entrant")),
             QStringLiteral("transfert_entrant"));
}

// Creates a core application without a GUI, which is enough for records and texts; widgets could
// not be tested here.
QTEST_GUILESS_MAIN(TestRecordsReseau)
#include "test_records_reseau.moc"
