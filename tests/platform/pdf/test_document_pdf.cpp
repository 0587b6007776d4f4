/*
 * Lays out small documents with the PDF builder and checks the result at two levels. Most tests
 * stop at miseEnPage(), which gives the placed texts, boxes and images of each page in points, so
 * positions can be compared as numbers without reading a PDF. One test goes on to enregistrer()
 * and searches the produced bytes for page, font and metadata entries. Each document is built from
 * the same two-font theme, filled with ajouterPage() or ajouterFlux(), then laid out or saved.
 */
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTest>

#include "platform/pdf/document_pdf.h"
#include "tests/platform/attente_erreur.h"

namespace
{

ThemePdf theme()
{
    // TALVO_SOURCE_DIR is joined to the literal at compile time, so the fonts are found whatever
    // directory the test runs from.
    const QString dossier = QStringLiteral(TALVO_SOURCE_DIR "/resources/fonts/");
    return ThemePdf::depuisFichiers(dossier + "Poppins-Regular.ttf", dossier + "Poppins-Bold.ttf");
}

// The "Article" prefix is what the table test counts to prove that no row is lost or doubled, so
// both must change together.
ElementsPdf rangee(int n)
{
    return {cellulePdf(textePdf(QStringLiteral("Article %1").arg(n), {8}), 6),
            cellulePdf(textePdf(QString::number(n), {8}), 6)};
}

// The character after "/Type /Page" is part of each pattern: without it, the page tree's "/Type
// /Pages" would be counted as a page too.
int nombrePages(const QByteArray& pdf)
{
    return static_cast<int>(pdf.count("/Type /Page\n") + pdf.count("/Type /Page ") +
                            pdf.count("/Type /Page/"));
}

} // namespace

class TestDocumentPdf final : public QObject
{
    Q_OBJECT

private slots:
    void tableauSurPlusieursPages();
    void rouleauSelonLeContenu();
    void texteReplieDansUneCellule();
    void boiteAuContenuEtImageAjustee();
    void texteTropLongCoupeEntreLignes();
    void fichierSansMetadonneesAvecDeuxPolices();
    void policeIntrouvable();
};

// A header and 120 rows must flow over at least two pages, with each row present once and the
// header not repeated.
void TestDocumentPdf::tableauSurPlusieursPages()
{
    std::vector<ElementsPdf> lignes{
        {cellulePdf(textePdf("Désignation", {8, true}), 6), cellulePdf(textePdf("Qté", {8, true}), 6)}};
    for (int n = 1; n <= 120; ++n)
        lignes.push_back(rangee(n));
    DocumentPdf doc(theme());
    doc.ajouterFlux(FormatPage{},
                    {textePdf("FACTURE", {16, true}), espacePdf(20),
                     tableauPdf({2.5, 1}, lignes, true, QColor("#1E3A8A"), QColor("#F3F4F6"), 0.5)});
    const QList<PageMiseEnPage> pages = doc.miseEnPage();
    QVERIFY(pages.size() >= 2);
    int articles = 0;
    int entetes = 0;
    for (const PageMiseEnPage& page : pages) {
        QCOMPARE(page.taille, QSizeF(595.28, 841.89));
        for (const TextePlace& t : page.textes) {
            // Inside the margins: no row is cut by the page's end.
            QVERIFY2(t.rect.bottom() <= 841.89 - 32 + 0.01, qPrintable(t.texte));
            QVERIFY(t.rect.top() >= 32 - 0.01);
            articles += t.texte.startsWith("Article") ? 1 : 0;
            entetes += t.texte == "Désignation" ? 1 : 0;
        }
    }
    QCOMPARE(articles, 120);
    QCOMPARE(entetes, 1);
    // The header's fill is on the first page only.
    QCOMPARE(pages.first().boites.size(), 1);
    QCOMPARE(pages.first().boites.first().fond, std::optional<QColor>(QColor("#1E3A8A")));
    QVERIFY(pages.last().boites.isEmpty());
}

void TestDocumentPdf::rouleauSelonLeContenu()
{
    // A page without a height takes it from its content, as on a paper roll. The same builder is
    // run with two line counts so the heights can be compared.
    auto rouleau = [](int lignes) {
        ElementsPdf contenu;
        for (int n = 0; n < lignes; ++n)
            contenu.push_back(textePdf(QStringLiteral("Ligne %1").arg(n), {9}));
        DocumentPdf doc(theme());
        doc.ajouterPage(FormatPage{226.77, std::nullopt, MargesPdf::partout(22.68)}, colonnePdf(contenu));
        return doc.miseEnPage();
    };
    const QList<PageMiseEnPage> court = rouleau(10);
    const QList<PageMiseEnPage> long_ = rouleau(40);
    QCOMPARE(court.size(), 1);
    QCOMPARE(long_.size(), 1);
    QCOMPARE(court.first().taille.width(), 226.77);
    // The two margins add 45.36 to both heights, so 40 lines exceed three times 10 lines only if a
    // line is taller than about 9.07 points (10 lines > 90.72), rounding aside.
    QVERIFY(long_.first().taille.height() > court.first().taille.height() * 3);
    // The height is rounded up to a whole point. Rounding down could push the last line into the
    // bottom margin.
    QCOMPARE(long_.first().taille.height(), std::ceil(long_.first().taille.height()));
    QVERIFY(long_.first().textes.last().rect.bottom() <= long_.first().taille.height() - 22.68);
}

// Weights 1 and 3 give the first column a quarter of the width between the margins: (595.28 - 64)
// / 4 = 132.82, less 6 of padding on each side, so 120.82 for the text.
void TestDocumentPdf::texteReplieDansUneCellule()
{
    const QString longue =
        QStringLiteral("Un article au nom particulièrement long pour une seule ligne de tableau");
    DocumentPdf doc(theme());
    doc.ajouterFlux(
        FormatPage{},
        {tableauPdf({1, 3}, {{cellulePdf(textePdf(longue, {8}), 6), cellulePdf(textePdf("x", {8}), 6)}},
                    false, std::nullopt, Qt::gray, 0.5)});
    const PageMiseEnPage page = doc.miseEnPage().first();
    QStringList morceaux;
    double largeurMax = 0;
    for (const TextePlace& t : page.textes)
        if (t.texte != "x") {
            // Each wrapped line is a separate placed text. Trimming drops a space left at the
            // break, so joining with single spaces must give the original sentence back, with no
            // word cut.
            morceaux.append(t.texte.trimmed());
            largeurMax = std::max(largeurMax, t.rect.width());
        }
    QVERIFY(morceaux.size() >= 3);
    QCOMPARE(morceaux.join(' '), longue);
    QVERIFY(largeurMax <= (595.28 - 64) / 4 - 12 + 0.01);
}

// With pleineLargeur off, the box is as wide as its text plus 10 of margin on each side.
void TestDocumentPdf::boiteAuContenuEtImageAjustee()
{
    ElementPdf options;
    options.fond = QColor("#F3F4F6");
    options.rayon = 4;
    options.marges = MargesPdf::partout(10);
    options.pleineLargeur = false;
    QImage large(300, 100, QImage::Format_RGB32);
    large.fill(Qt::red);
    DocumentPdf doc(theme());
    doc.ajouterPage(FormatPage{},
                    colonnePdf({boitePdf(textePdf("Client", {9, true}), options), imagePdf(large, 70, 70)}));
    const PageMiseEnPage page = doc.miseEnPage().first();
    QCOMPARE(page.boites.size(), 1);
    const QRectF boite = page.boites.first().rect;
    QVERIFY(boite.width() < 100);
    QVERIFY(qAbs(boite.width() - page.textes.first().rect.width() - 20) < 0.02);
    QCOMPARE(page.images.size(), 1);
    const QRectF image = page.images.first().rect;
    QCOMPARE(image.width(), 70.0);
    QCOMPARE(image.height(), 70.0 / 3);
    // The 300 x 100 image keeps its ratio in the 70 x 70 frame and becomes 70 x 23.33. The
    // remaining 46.67 of height is split evenly, so the image starts 23.33 below the box.
    QCOMPARE(image.top(), boite.bottom() + (70 - 70.0 / 3) / 2);
}

// One text element of 120 lines, taller than a page, is split between lines, and the rest starts
// exactly at the top margin of the next page.
void TestDocumentPdf::texteTropLongCoupeEntreLignes()
{
    QStringList paragraphes;
    for (int n = 0; n < 120; ++n)
        paragraphes.append(QStringLiteral("Paragraphe %1").arg(n));
    DocumentPdf doc(theme());
    doc.ajouterFlux(FormatPage{}, {textePdf(paragraphes.join('\n'), {10})});
    const QList<PageMiseEnPage> pages = doc.miseEnPage();
    QVERIFY(pages.size() >= 2);
    // The sum covers up to three pages. A larger font or more lines could need a fourth, and the
    // count would then fall short.
    QCOMPARE(pages[0].textes.size() + pages[1].textes.size() +
                 (pages.size() > 2 ? pages[2].textes.size() : 0),
             120);
    QCOMPARE(pages[1].textes.first().rect.top(), 32.0);
}

void TestDocumentPdf::fichierSansMetadonneesAvecDeuxPolices()
{
    DocumentPdf doc(theme());
    doc.ajouterFlux(FormatPage{}, {textePdf("Régulier"), textePdf("Gras", {10, true}),
                                   textePdf("Penché", {10, false, true})});
    // A second flow starts on a new page even though the first leaves room, hence the two pages
    // expected.
    doc.ajouterFlux(FormatPage{}, {textePdf("Deuxième page")});
    const QByteArray pdf = attendre(doc.enregistrer());
    // The file is written before the checks on its content, so a failed one still leaves a PDF to
    // open.
    QFile sortie(QStringLiteral(TALVO_BINARY_DIR "/essai_document.pdf"));
    QVERIFY(sortie.open(QIODevice::WriteOnly));
    sortie.write(pdf);
    sortie.close();
    QVERIFY(pdf.startsWith("%PDF-"));
    QCOMPARE(nombrePages(pdf), 2);
    // Qt writes an empty title and its producer line; nothing else of the document's own.
    QCOMPARE(pdf.count("/Title"), pdf.count("/Title ()"));
    // Two embedded fonts for three styles: the slanted text adds no font file of its own.
    QCOMPARE(pdf.count("/FontFile2"), 2);
    QVERIFY(!pdf.contains("/Author"));
    QCOMPARE(pdf.count("/MediaBox [0 0 595.000000 842.000000]"), 2);
    QSet<QByteArray> polices;
    // The optional group skips the subset prefix, capitals and a plus sign, that may precede an
    // embedded font's name.
    const QRegularExpression motif(QStringLiteral("/BaseFont /([A-Z]+\\+)?([A-Za-z-]+)"));
    for (auto it = motif.globalMatch(QString::fromLatin1(pdf)); it.hasNext();)
        polices.insert(it.next().captured(2).toLatin1());
    QCOMPARE(polices, (QSet<QByteArray>{"Poppins-Regular", "Poppins-Bold"}));
}

void TestDocumentPdf::policeIntrouvable()
{
    QVERIFY_THROWS_EXCEPTION(ErreurPdf, ThemePdf::depuisFichiers("/absent/Regular.ttf", "/absent/Bold.ttf"));
}

// Loading fonts and measuring text need a GUI application, which this macro creates.
QTEST_MAIN(TestDocumentPdf)
#include "test_document_pdf.moc"
