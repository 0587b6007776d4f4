/*
 * Checks, byte for byte, the ESC/POS stream built for receipts on 58 and 80 mm paper. Each test
 * drives a fresh generator through text, rows, rules or images and compares its whole buffer, or
 * the part added last, with the expected commands. The generator remembers the alignment and bold
 * state already sent, so the order of calls changes the bytes produced. Text is converted to
 * single bytes first, and column widths count those bytes.
 */
#include <QImage>
#include <QTest>

#include "platform/escpos/generateur_escpos.h"
#include "platform/escpos/texte_escpos.h"

namespace
{

// Writes commands as hexadecimal text, which also allows zero bytes that a plain C string literal
// would be cut at.
QByteArray hex(const char* octets)
{
    return QByteArray::fromHex(octets);
}

// largeur is a share of the 12 units that make up a row, not a number of characters.
ColonneEscPos gauche(const QString& texte, int largeur, bool gras = false)
{
    return {texte, largeur, AlignementEscPos::gauche, gras};
}

ColonneEscPos droite(const QString& texte, int largeur, bool gras = false)
{
    return {texte, largeur, AlignementEscPos::droite, gras};
}

} // namespace

// The expected streams combine ESC/POS commands in hexadecimal with readable text, so a change in
// the order of the commands fails as surely as a change in the text.
class TestGenerateurEscPos final : public QObject
{
    Q_OBJECT

private slots:
    void capacitesDesColonnes_data();
    void capacitesDesColonnes();
    void colonneDroiteDeDixCaracteres();
    void stylesEnvoyesSeulementQuandIlsChangent();
    void regleAvanceEtCoupe();
    void texteTropLongContinueDansSaColonne();
    void capaciteCompteLesOctetsConvertis();
    void conversionDuTexte_data();
    void conversionDuTexte();
    void imageEnBandesDe24Points();
    void imageGrisEtTransparence();
    void imageLaisseLAlignementCentre();
};

void TestGenerateurEscPos::capacitesDesColonnes_data()
{
    QTest::addColumn<int>("papier");
    QTest::addColumn<int>("largeurGauche");
    QTest::addColumn<int>("capaciteGauche");
    QTest::addColumn<int>("capaciteDroite");
    // The figures agree with 12 dots per character and 6 dots left free in each column. On 58 mm
    // paper, 32 characters make 384 dots; 8 of 12 units are 256 dots, and (256 − 6) / 12 gives 20
    // whole characters. The 80 mm rows follow from 48 characters, or 576 dots.
    QTest::newRow("58 8+4") << 58 << 8 << 20 << 10;
    QTest::newRow("58 7+5") << 58 << 7 << 18 << 12;
    QTest::newRow("58 6+6") << 58 << 6 << 15 << 15;
    QTest::newRow("80 8+4") << 80 << 8 << 31 << 15;
    QTest::newRow("80 7+5") << 80 << 7 << 27 << 19;
    QTest::newRow("80 6+6") << 80 << 6 << 23 << 23;
}

void TestGenerateurEscPos::capacitesDesColonnes()
{
    QFETCH(int, papier);
    QFETCH(int, largeurGauche);
    QFETCH(int, capaciteGauche);
    QFETCH(int, capaciteDroite);
    const GenerateurEscPos generateur(papier == 80 ? PapierEscPos::mm80 : PapierEscPos::mm58);
    QCOMPARE(generateur.capacite(0, largeurGauche), capaciteGauche);
    // The second column starts where the first one ends and takes the rest of the 12 units.
    QCOMPARE(generateur.capacite(largeurGauche, 12 - largeurGauche), capaciteDroite);
}

void TestGenerateurEscPos::colonneDroiteDeDixCaracteres()
{
    struct Cas {
        PapierEscPos papier;
        int largeurGauche;
        const char* position;
    };
    // The start of the right column depends on the paper and the length of the text, not on the
    // split, so 8+4 and 6+6 share a position. The bytes 02 01 are low byte first, 258 dots: ten
    // characters of 12 dots end at 378. On 80 mm paper it is 450, ending at 570.
    for (const Cas& cas : {Cas{PapierEscPos::mm58, 8, "1b240201"}, Cas{PapierEscPos::mm58, 6, "1b240201"},
                           Cas{PapierEscPos::mm80, 8, "1b24c201"}, Cas{PapierEscPos::mm80, 6, "1b24c201"}}) {
        GenerateurEscPos generateur(cas.papier);
        generateur.rangee({gauche(QStringLiteral("A"), cas.largeurGauche),
                           droite(QStringLiteral("1 000 FCFA"), 12 - cas.largeurGauche)});
        QCOMPARE(generateur.octets(),
                 hex("1b2400001c2e41") + hex(cas.position) + hex("1b61321c2e") + "1 000 FCFA\n");
    }
}

void TestGenerateurEscPos::stylesEnvoyesSeulementQuandIlsChangent()
{
    GenerateurEscPos generateur(PapierEscPos::mm58);
    generateur.texte(QStringLiteral("a"));
    generateur.texte(QStringLiteral("b"), AlignementEscPos::centre, true);
    generateur.texte(QStringLiteral("c"), AlignementEscPos::centre);
    generateur.texte(QStringLiteral("d"), AlignementEscPos::centre);
    generateur.rangee({gauche(QStringLiteral("e"), 6, true), droite(QString(), 6, true)});
    // "a" needs no style because the generator starts left-aligned and not bold. "b" sends
    // centring and bold, "c" just the end of bold, and "d" nothing. The row then goes back to the
    // left and to bold. Its empty right cell still sets its position, 378, and its alignment, but
    // does not repeat bold.
    QCOMPARE(generateur.octets(), hex("1b2400001c2e") + "a\n" + hex("1b2400001b61311b45011c2e") + "b\n" +
                                      hex("1b2400001b45001c2e") + "c\n" + hex("1b2400001c2e") + "d\n" +
                                      hex("1b2400001b61301b45011c2e") + "e" + hex("1b247a011b61321c2e") +
                                      "\n");
}

void TestGenerateurEscPos::regleAvanceEtCoupe()
{
    GenerateurEscPos petit(PapierEscPos::mm58);
    petit.regle();
    // The rule fills the line: 32 dashes on 58 mm paper and 48 on 80 mm.
    QCOMPARE(petit.octets(), hex("1b2400001c2e") + QByteArray(32, '-') + "\n");
    QCOMPARE(petit.caracteresParLigne(), 32);

    GenerateurEscPos grand(PapierEscPos::mm80);
    grand.regle();
    grand.avance(2);
    grand.couper();
    // avance(2) is a single feed command with its count, while couper sends five line feeds before
    // the cut command.
    QCOMPARE(grand.octets(),
             hex("1b2400001c2e") + QByteArray(48, '-') + "\n" + hex("1b6402") + hex("0a0a0a0a0a1d5630"));
}

void TestGenerateurEscPos::texteTropLongContinueDansSaColonne()
{
    GenerateurEscPos generateur(PapierEscPos::mm58);
    generateur.rangee(
        {gauche(QStringLiteral("2 x 1 500 FCFA (-200 FCFA)"), 8), droite(QStringLiteral("2 800 FCFA"), 4)});
    // The left column holds 20 bytes, so the text is cut right after "(-200" and the rest, with
    // its leading space, goes on a second line. That line must return to left alignment, and its
    // right cell is empty but still positioned at 378.
    QCOMPARE(generateur.octets(), hex("1b2400001c2e") + "2 x 1 500 FCFA (-200" + hex("1b2402011b61321c2e") +
                                      "2 800 FCFA\n" + hex("1b2400001b61301c2e") + " FCFA)" +
                                      hex("1b247a011b61321c2e0a"));

    // A right column longer than its capacity continues too; the left one stays empty.
    GenerateurEscPos droiteLongue(PapierEscPos::mm58);
    droiteLongue.rangee(
        {gauche(QStringLiteral("TOTAL"), 6, true), droite(QStringLiteral("1234567890123456"), 6, true)});
    // 16 digits do not fit in 15, so the last one wraps. The first part starts at 378 − 15 × 12 =
    // 198 (c6 00) and the lone "6" at 366 (6e 01). Bold is sent once, since it stays on across
    // both lines.
    QCOMPARE(droiteLongue.octets(), hex("1b2400001b45011c2e") + "TOTAL" + hex("1b24c6001b61321c2e") +
                                        "123456789012345\n" + hex("1b2400001b61301c2e") +
                                        hex("1b246e011b61321c2e") + "6\n");
}

void TestGenerateurEscPos::capaciteCompteLesOctetsConvertis()
{
    GenerateurEscPos generateur(PapierEscPos::mm58);
    // The euro sign turns 8 characters into 10 bytes, and the position must use the converted
    // length: 378 − 10 × 12 = 258. Counting characters would give 282 and push the text past the
    // edge.
    generateur.rangee({gauche(QStringLiteral("A"), 8), droite(QStringLiteral("12 000 €"), 4)});
    // "12 000 EUR" is 10 bytes: it fills the column exactly.
    QCOMPARE(generateur.octets(), hex("1b2400001c2e41") + hex("1b2402011b61321c2e") + "12 000 EUR\n");
}

void TestGenerateurEscPos::conversionDuTexte_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QByteArray>("octets");
    // The curly apostrophe becomes a plain one, while "é" keeps its Latin-1 byte e9.
    QTest::newRow("apostrophe") << QStringLiteral("l’été") << hex("6c27e974e9");
    QTest::newRow("accent aigu") << QStringLiteral("´") << hex("27");
    // The two guillemets are treated differently: the opening one keeps its byte ab, and the
    // closing one becomes a straight quote.
    QTest::newRow("guillemets") << QStringLiteral("«»") << hex("ab22");
    QTest::newRow("puce") << QStringLiteral("•") << hex("2e");
    QTest::newRow("e accent") << QStringLiteral("é") << hex("e9");
    QTest::newRow("euro") << QStringLiteral("12 000,00 €") << QByteArray("12 000,00 EUR");
    QTest::newRow("tirets") << QStringLiteral("a—b–c") << QByteArray("a-b-c");
    QTest::newRow("guillemets courbes") << QStringLiteral("“„”‘‚") << QByteArray("\"\"\"''");
    QTest::newRow("points") << QStringLiteral("…") << QByteArray("...");
    // Three kinds of special space, the narrow no-break space among them, all become an ordinary
    // space.
    QTest::newRow("espaces fines") << QStringLiteral("1\u20072\u20093\u202F4") << QByteArray("1 2 3 4");
    // A character without an equivalent gives one "?". The emoji takes two UTF-16 units but must
    // give one mark, not two.
    QTest::newRow("autres") << QStringLiteral("Ω😀x") << QByteArray("??x");
}

void TestGenerateurEscPos::conversionDuTexte()
{
    QFETCH(QString, texte);
    QFETCH(QByteArray, octets);
    QCOMPARE(texteEscPos(texte), octets);
}

void TestGenerateurEscPos::imageEnBandesDe24Points()
{
    // 30 rows need two bands of 24, the second filled up with blank rows. The width of 200 appears
    // in each band header as c8 00.
    QImage logo(200, 30, QImage::Format_RGB32);
    logo.fill(Qt::white);
    logo.setPixel(0, 0, qRgb(0, 0, 0));
    GenerateurEscPos generateur(PapierEscPos::mm58);
    generateur.image(logo);
    const QByteArray& o = generateur.octets();
    // 8 bytes of setup, two bands of 5 + 200 × 3 + 1 = 606 bytes, and 2 bytes to close make 1222.
    QCOMPARE(o.size(), 1222);
    QByteArray bande1(600, '\0');
    // Each column takes three bytes from top to bottom, and the highest bit of the first is the
    // top row, so one black pixel in the corner gives 80.
    bande1[0] = '\x80';
    // Line spacing is set to zero before the bands so that they touch, and ESC 2 restores the
    // default afterwards.
    QCOMPARE(o, hex("1b61311c2e1b3300") + hex("1b2a21c800") + bande1 + "\n" + hex("1b2a21c800") +
                    QByteArray(600, '\0') + "\n" + hex("1b32"));
}

void TestGenerateurEscPos::imageGrisEtTransparence()
{
    // Column 0: grey 127 at row 0, grey 128 at row 1; column 1: transparent black; column 2: black at row 23.
    QImage logo(3, 24, QImage::Format_ARGB32);
    logo.fill(qRgba(255, 255, 255, 255));
    logo.setPixel(0, 0, qRgba(127, 127, 127, 255));
    logo.setPixel(0, 1, qRgba(128, 128, 128, 255));
    for (int y = 0; y < 24; ++y)
        logo.setPixel(1, y, qRgba(0, 0, 0, 0));
    logo.setPixel(2, 23, qRgba(0, 0, 0, 255));
    GenerateurEscPos generateur(PapierEscPos::mm58);
    generateur.image(logo);
    // Grey 127 prints and 128 does not, so the first column is 80 00 00. The transparent black
    // column stays blank, which means alpha is taken into account before the colour. Row 23 is the
    // lowest bit of the third byte, hence 00 00 01.
    QCOMPARE(generateur.octets(), hex("1b61311c2e1b3300") + hex("1b2a210300") +
                                      hex("800000"
                                          "000000"
                                          "000001") +
                                      "\n" + hex("1b32"));
}

void TestGenerateurEscPos::imageLaisseLAlignementCentre()
{
    QImage logo(8, 1, QImage::Format_RGB32);
    logo.fill(Qt::white);
    GenerateurEscPos generateur(PapierEscPos::mm58);
    generateur.image(logo);
    // Marks the end of the image commands so that the bytes of the text can be checked alone.
    const qsizetype apresImage = generateur.octets().size();
    generateur.texte(QStringLiteral("Chez Awa"), AlignementEscPos::centre, true);
    // The image has already centred the printer, and the generator must remember it: the title
    // sends bold but no alignment command.
    QCOMPARE(generateur.octets().mid(apresImage), hex("1b2400001b45011c2e") + "Chez Awa\n");
}

QTEST_GUILESS_MAIN(TestGenerateurEscPos)
#include "test_generateur_escpos.moc"
