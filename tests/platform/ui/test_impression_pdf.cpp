/*
 * Sends generated PDFs through imprimerPdf() and inspects the file it produces. Each test names
 * the output with prevoirImprimanteFichier() before printing. Two pages in must give two pages
 * out, while bytes that are not a PDF must raise ErreurImpression and leave no file behind.
 */
#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTest>

#include "platform/ui/impression_pdf.h"
#include "tests/platform/attente_erreur.h"

namespace
{

// An A4 PDF of that many pages, each with its number written on it.
QByteArray pdfDePages(int pages)
{
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    QPdfWriter ecrivain(&tampon);
    ecrivain.setPageSize(QPageSize(QPageSize::A4));
    QPainter peintre(&ecrivain);
    for (int page = 1; page <= pages; ++page) {
        if (page > 1)
            ecrivain.newPage();
        peintre.drawText(QPointF(500, 500), QStringLiteral("Page %1").arg(page));
    }
    // Ending the painter finishes the document; octets returned before that would be an incomplete
    // PDF.
    peintre.end();
    return octets;
}

int pagesDuFichier(const QString& chemin)
{
    QPdfDocument document;
    document.load(chemin);
    // -1 covers a missing or unreadable file, so a failed load cannot pass for a page count.
    return document.status() == QPdfDocument::Status::Ready ? document.pageCount() : -1;
}

} // namespace

// Printing a ready PDF, through the seam that prints to a PDF file without a dialog.
class TestImpressionPdf final : public QObject
{
    Q_OBJECT

private slots:
    void imprimeToutesLesPages();
    void refuseCeQuiNEstPasUnPdf();
};

void TestImpressionPdf::imprimeToutesLesPages()
{
    QTemporaryDir dossier;
    const QString sortie = dossier.filePath(QStringLiteral("imprime.pdf"));
    prevoirImprimanteFichier(sortie);
    QWidget parent;
    QVERIFY(attendre(imprimerPdf(&parent, pdfDePages(2), QStringLiteral("Facture"))));
    QCOMPARE(pagesDuFichier(sortie), 2);
}

void TestImpressionPdf::refuseCeQuiNEstPasUnPdf()
{
    QTemporaryDir dossier;
    const QString sortie = dossier.filePath(QStringLiteral("rien.pdf"));
    prevoirImprimanteFichier(sortie);
    QWidget parent;
    QVERIFY_THROWS_EXCEPTION(ErreurImpression,
                             attendre(imprimerPdf(&parent, QByteArray("pas un pdf"), QStringLiteral("x"))));
    QVERIFY(!QFile::exists(sortie));
}

QTEST_MAIN(TestImpressionPdf)
#include "test_impression_pdf.moc"
