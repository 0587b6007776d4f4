/*
 * Checks the functions behind the readable catalogue link, the reading of its settings map and the
 * rule that shows the on-site entry. A shop name goes through suggestionDepuisNom, which gives a
 * usable link or an empty text, and a typed link goes through erreurFormatLien, which gives
 * nothing when it is valid. Both are driven by tables whose rows sit at the limits of 3 and 40
 * characters. The remaining tests compare plain values and need no application object.
 */
#include <QTest>

#include "app/domain/catalogue/lien_catalogue_public.h"
#include "app/domain/entities/app_catalogue_reglages.h"
#include "app/domain/entities/app_type_compte.h"
#include "platform/values/valeur.h"

// The readable link of the public catalogue: suggestion, check, and the settings record.
class TestLienCataloguePublic final : public QObject
{
    Q_OBJECT

private slots:
    void suggestion_data();
    void suggestion();
    void verification_data();
    void verification();
    void reglages();
    void entreeSurPlace();
};

void TestLienCataloguePublic::suggestion_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("lien");
    // The spaces around the dropped & must collapse into one dash, since a doubled dash is refused
    // by the check further down.
    QTest::newRow("accents et symboles") << "Épicerie Chez Zoé & Fils"
                                         << "epicerie-chez-zoe-fils";
    // Each ligature becomes two letters, so a name can grow before it is cut to length.
    QTest::newRow("ligatures") << "Œuvre Æther"
                               << "oeuvre-aether";
    QTest::newRow("symboles seuls") << "&&"
                                    << "";
    // Trimming and dropping the symbol leaves "ab". Two characters are too short for a valid link,
    // so nothing is suggested.
    QTest::newRow("moins de 3") << "  Ab! "
                                << "";
    // 45 characters whose 40th is a dash.
    QTest::newRow("45 caractères coupés sans tiret final")
        << QString(39, QLatin1Char('a')) + QStringLiteral(" bbbbb") << QString(39, QLatin1Char('a'));
    QTest::newRow("autres lettres gardées puis remplacées") << "Ñandú Ÿ Çà"
                                                            << "nandu-y-ca";
}

void TestLienCataloguePublic::suggestion()
{
    QFETCH(QString, nom);
    QFETCH(QString, lien);
    QCOMPARE(suggestionDepuisNom(nom), lien);
    // The comparison above has passed at this point, so bounding the expected text bounds the
    // suggestion too.
    QVERIFY(lien.size() <= 40);
}

void TestLienCataloguePublic::verification_data()
{
    QTest::addColumn<QString>("saisie");
    QTest::addColumn<bool>("valide");
    QTest::newRow("3 caractères") << "abc" << true;
    // The limits are inclusive: 3 and 40 pass, 2 and 41 fail.
    QTest::newRow("40 caractères") << QString(40, QLatin1Char('a')) << true;
    QTest::newRow("2 caractères") << "ab" << false;
    QTest::newRow("41 caractères") << QString(41, QLatin1Char('a')) << false;
    QTest::newRow("tiret au début") << "-abc" << false;
    QTest::newRow("tiret à la fin") << "abc-" << false;
    QTest::newRow("tiret doublé") << "ab--cd" << false;
    QTest::newRow("accent") << "café" << false;
    QTest::newRow("souligné") << "ma_boutique" << false;
    // The check normalises first, so capitals and outer spaces are not errors, while the accent
    // and the underscore above are.
    QTest::newRow("majuscules et espaces normalisés") << "  Ma-Boutique " << true;
}

void TestLienCataloguePublic::verification()
{
    QFETCH(QString, saisie);
    QFETCH(bool, valide);
    const std::optional<QString> erreur = erreurFormatLien(saisie);
    QCOMPARE(!erreur.has_value(), valide);
    // A single sentence covers the different faults. When there is no error there is no text to
    // compare.
    if (erreur)
        QCOMPARE(*erreur, QStringLiteral("Lien invalide : 3 à 40 caractères, lettres minuscules sans accent, "
                                         "chiffres et tirets (jamais au début, à la fin ni doublés)."));
    // The check returns no cleaned value, so a caller has to normalise the text itself to obtain
    // the link that was judged.
    QCOMPARE(normaliserLien(QStringLiteral("  Ma-Boutique ")), QStringLiteral("ma-boutique"));
}

// A flag only from the boolean true, a text only when non-empty; no document gives the defaults.
void TestLienCataloguePublic::reglages()
{
    QCOMPARE(AppCatalogueReglages::depuisFirestore(std::nullopt), AppCatalogueReglages());
    // "true" as text and the number 1 are both refused as flags, so the features they would switch
    // on stay off.
    const AppCatalogueReglages r =
        AppCatalogueReglages::depuisFirestore(Carte{{"actif", true},
                                                    {"demandes_actives", "true"},
                                                    {"vitrine_limite_atteinte", 1},
                                                    {"whatsapp_actif", true},
                                                    {"lien_lisible", ""},
                                                    {"whatsapp_numero", "237699"}});
    QVERIFY(r.actif);
    QVERIFY(!r.demandesActives);
    QVERIFY(!r.vitrineLimiteAtteinte);
    QVERIFY(r.whatsappActif);
    QCOMPARE(r.lienLisible, std::nullopt);
    QCOMPARE(r.whatsappNumero, std::optional<QString>(QStringLiteral("237699")));
    QCOMPARE(AppCatalogueReglages::depuisFirestore(Carte{{"lien_lisible", 12}}).lienLisible, std::nullopt);
}

void TestLienCataloguePublic::entreeSurPlace()
{
    // Both conditions are needed. An unknown account type is treated like an employee, not like
    // the owner.
    QVERIFY(peutVoirEntreeSurPlace(true, AppTypeCompte::proprietaire));
    QVERIFY(!peutVoirEntreeSurPlace(false, AppTypeCompte::proprietaire));
    QVERIFY(!peutVoirEntreeSurPlace(true, AppTypeCompte::employe));
    QVERIFY(!peutVoirEntreeSurPlace(true, std::nullopt));
}

QTEST_APPLESS_MAIN(TestLienCataloguePublic)
#include "test_lien_catalogue_public.moc"
