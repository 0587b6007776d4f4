/*
 * Data-driven checks of the document colour helpers: cleaning typed text, validating a stored
 * colour, converting it to ARGB, and choosing a readable text or accent colour. A slot ending in
 * _data fills a table, and QTest then runs the slot of the same base name once per row, which
 * fetches its columns by name through QFETCH. Column names and types must therefore match between
 * the two.
 */
#include <optional>

#include <QTest>

#include "app/domain/valeurs/couleur_documents_utils.h"

using Texte = std::optional<QString>;

class TestCouleurDocuments final : public QObject
{
    Q_OBJECT

private slots:
    void normalisationDeLaSaisie_data();
    void normalisationDeLaSaisie();
    void conversionEnArgb_data();
    void conversionEnArgb();
    void texteSurCouleur_data();
    void texteSurCouleur();
    void accentLisible_data();
    void accentLisible();
};

// The palette of the billing information screen.
const quint32 palette[] = {0xFF1E3A8A, 0xFF166534, 0xFFA93226, 0xFFC2410C,
                           0xFF5B21B6, 0xFF374151, 0xFF0F766E, 0xFF000000};

void TestCouleurDocuments::normalisationDeLaSaisie_data()
{
    QTest::addColumn<QString>("saisie");
    QTest::addColumn<Texte>("attendu");
    // Surrounding spaces and a missing # are forgiven and letters come out in upper case, while a
    // wrong length, a second # or a non-hexadecimal digit gives an empty optional.
    QTest::newRow("espaces autour, sans dièse") << " 166534 " << Texte("#166534");
    QTest::newRow("minuscules") << "#1e3a8a" << Texte("#1E3A8A");
    QTest::newRow("cinq chiffres") << "#16653" << Texte();
    QTest::newRow("deux dièses") << "##166534" << Texte();
    QTest::newRow("vide") << "" << Texte();
    QTest::newRow("blanc") << "   " << Texte();
    QTest::newRow("hors hexadécimal") << "#12345G" << Texte();
}

void TestCouleurDocuments::normalisationDeLaSaisie()
{
    QFETCH(QString, saisie);
    QFETCH(Texte, attendu);
    QCOMPARE(normaliserSaisieCouleur(saisie), attendu);
}

void TestCouleurDocuments::conversionEnArgb_data()
{
    QTest::addColumn<Texte>("couleur");
    QTest::addColumn<bool>("valide");
    QTest::addColumn<quint32>("argb");
    // A rejected or absent colour converts to 0xFF1E3A8A. In the rows for #1e3a8a and 1E3A8A that
    // fallback equals the colour written, so the valide column is what shows the rejection.
    QTest::newRow("aucune") << Texte() << false << 0xFF1E3A8Au;
    QTest::newRow("valide") << Texte("#166534") << true << 0xFF166534u;
    QTest::newRow("minuscules") << Texte("#1e3a8a") << false << 0xFF1E3A8Au;
    QTest::newRow("courte") << Texte("#ABC") << false << 0xFF1E3A8Au;
    QTest::newRow("sans dièse") << Texte("1E3A8A") << false << 0xFF1E3A8Au;
    QTest::newRow("blanc") << Texte("#FFFFFF") << true << 0xFFFFFFFFu;
}

void TestCouleurDocuments::conversionEnArgb()
{
    QFETCH(Texte, couleur);
    QFETCH(bool, valide);
    QFETCH(quint32, argb);
    QCOMPARE(couleurDocumentsEstValide(couleur), valide);
    QCOMPARE(couleurDocumentsVersArgb(couleur), argb);
}

void TestCouleurDocuments::texteSurCouleur_data()
{
    QTest::addColumn<quint32>("fond");
    QTest::addColumn<quint32>("texte");
    for (const quint32 c : palette)
        QTest::addRow("palette %08X", c) << c << 0xFFFFFFFFu;
    QTest::newRow("jaune") << 0xFFF2B705u << 0xFF111827u;
    QTest::newRow("vert vif") << 0xFF16A34Au << 0xFF111827u;
    QTest::newRow("jaune pâle") << 0xFFFFFF99u << 0xFF111827u;
}

void TestCouleurDocuments::texteSurCouleur()
{
    QFETCH(quint32, fond);
    QFETCH(quint32, texte);
    QCOMPARE(couleurTexteSurCouleurArgb(fond), texte);
}

void TestCouleurDocuments::accentLisible_data()
{
    QTest::addColumn<quint32>("couleur");
    QTest::addColumn<quint32>("accent");
    QTest::addColumn<double>("contraste");
    // At 3.23 against the light grey background the orange is kept; at 2.99 the green gives way to
    // the dark 0xFF111827.
    QTest::newRow("orange gardé") << 0xFFEA580Cu << 0xFFEA580Cu << 3.23;
    QTest::newRow("vert vif remplacé") << 0xFF16A34Au << 0xFF111827u << 2.99;
    // The negative contrast tells the test to skip the ratio check for these rows, as a real ratio
    // is at least 1.
    for (const quint32 c : palette)
        QTest::addRow("palette %08X", c) << c << c << -1.0;
}

void TestCouleurDocuments::accentLisible()
{
    QFETCH(quint32, couleur);
    QFETCH(quint32, accent);
    QFETCH(double, contraste);
    QCOMPARE(couleurAccentLisibleArgb(couleur), accent);
    if (contraste > 0)
        QVERIFY(qAbs(ratioContraste(couleur, couleurFondGrisClairArgb) - contraste) < 0.01);
    // Swapping the two colours must not change the ratio.
    QCOMPARE(ratioContraste(couleur, 0xFFF3F4F6), ratioContraste(0xFFF3F4F6, couleur));
}

QTEST_APPLESS_MAIN(TestCouleurDocuments)
#include "test_couleur_documents.moc"
