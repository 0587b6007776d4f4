/*
 * Turns PDF bytes into printed pages by rendering each page to an image and painting it on a
 * QPrinter. The document is loaded and checked first. The printer is then set up either from a
 * planned output file or by a print dialog that the coroutine awaits, and both ways end in the
 * same page-drawing helper. The planned file is shared by the whole process and used up by the
 * next print whose document loads.
 */
#include "platform/ui/impression_pdf.h"

#include <algorithm>
#include <optional>

#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>

#include "platform/ui/dialogues.h"

namespace
{

std::optional<QString> imprimanteFichierPrevue;

// Draws pages [premiere, derniere] (1-based) of the document on the printer, each fitted to the page.
void dessinerPages(QPdfDocument& document, QPrinter& imprimante, int premiere, int derniere)
{
    // A painter that leaves this function through an exception is ended by its destructor, while
    // the caller's printer still exists.
    QPainter peintre;
    if (!peintre.begin(&imprimante))
        throw ErreurImpression(QStringLiteral("L'imprimante n'a pas pu démarrer l'impression."));
    const QRect cible = imprimante.pageLayout().paintRectPixels(imprimante.resolution());
    for (int page = premiere; page <= derniere; ++page) {
        // begin() already opened the first sheet, so a new one is requested only from the second
        // page on; asking earlier would put out a blank sheet.
        if (page > premiere && !imprimante.newPage())
            throw ErreurImpression(QStringLiteral("L'imprimante a refusé une nouvelle page."));
        // Page numbers are 1-based here but 0-based in QPdfDocument.
        const QSizeF taillePoints = document.pagePointSize(page - 1);
        // A point is 1/72 inch: 595 points at 1200 dpi make about 9917 pixels. The size is then
        // enlarged or reduced to fit the printable area without distortion.
        const QSize taille = (taillePoints * imprimante.resolution() / 72.0)
                                 .toSize()
                                 .scaled(cible.size(), Qt::KeepAspectRatio);
        // Rendered at 300 dpi at most, then scaled by the printer: enough for text, bounded in memory.
        const qreal echelle = std::min(1.0, 300.0 / imprimante.resolution());
        // At 1200 dpi echelle is 0.25, so a target of 8000 x 11000 pixels is rendered as 2000 x
        // 2750; at 300 dpi or less it stays 1. drawImage stretches the result back to the full
        // target.
        const QImage image = document.render(page - 1, (QSizeF(taille) * echelle).toSize());
        if (image.isNull())
            throw ErreurImpression(
                QStringLiteral("La page %1 du document n'a pas pu être préparée.").arg(page));
        peintre.drawImage(QRect(QPoint(0, 0), taille), image);
    }
    peintre.end();
}

} // namespace

void prevoirImprimanteFichier(const QString& cheminPdf)
{
    imprimanteFichierPrevue = cheminPdf;
}

QCoro::Task<bool> imprimerPdf(QWidget* parent, QByteArray pdf, QString titre)
{
    // The buffer reads from pdf, a by-value parameter that lives in the coroutine's frame across
    // the await. It is declared before document so that it is destroyed after it.
    QBuffer tampon(&pdf);
    tampon.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&tampon);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1)
        throw ErreurImpression(QStringLiteral("Le document à imprimer est illisible."));

    QPrinter imprimante(QPrinter::HighResolution);
    imprimante.setDocName(titre);
    // Taking the planned file also clears it, so the print after this one shows the dialog again.
    if (const std::optional<QString> fichier = std::exchange(imprimanteFichierPrevue, std::nullopt)) {
        imprimante.setOutputFormat(QPrinter::PdfFormat);
        imprimante.setOutputFileName(*fichier);
        dessinerPages(document, imprimante, 1, document.pageCount());
        co_return true;
    }

    // The parent may be destroyed while the dialog is open; the QPointer then turns null and
    // nothing is printed.
    QPointer<QWidget> hote(parent);
    auto* dialogue = new QPrintDialog(&imprimante, parent);
    // The dialog deletes itself once closed, so the user's choices are read from imprimante, which
    // it was given, and not from the dialog.
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->setMinMax(1, document.pageCount());
    dialogue->setWindowTitle(QStringLiteral("Imprimer"));
    const int reponse = co_await ouvrirEtAttendre(dialogue);
    if (!hote || reponse != QDialog::Accepted)
        co_return false;
    int premiere = 1;
    int derniere = document.pageCount();
    // Without a page range the whole document prints. A range is clamped to the document: 3 to 99
    // in a 10-page PDF prints 3 to 10.
    if (imprimante.printRange() == QPrinter::PageRange) {
        premiere = std::max(1, imprimante.fromPage());
        derniere = std::min(document.pageCount(), imprimante.toPage());
    }
    dessinerPages(document, imprimante, premiere, derniere);
    co_return true;
}
