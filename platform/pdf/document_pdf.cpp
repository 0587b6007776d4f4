/*
 * Collects the parts of a document in order and turns them into PDF bytes in two stages. The
 * layout stage converts each part to pages of positioned boxes, rules, images and text lines; the
 * painting stage draws those pages and takes no layout decision of its own. Saving runs both
 * stages on a worker thread over a copy of the document. A separate helper decodes image bytes for
 * use in the elements.
 */
#include "platform/pdf/document_pdf.h"

#include <QBuffer>
#include <QCoroFuture>
#include <QImageReader>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QtConcurrent>

DocumentPdf::DocumentPdf(ThemePdf theme)
    : m_theme(std::move(theme))
{
}

void DocumentPdf::ajouterPage(FormatPage format, ElementPdf contenu)
{
    // The list holds exactly one element and flux is false, which lets miseEnPage take front()
    // without a check.
    m_parties.append({format, {std::move(contenu)}, false});
}

void DocumentPdf::ajouterFlux(FormatPage format, ElementsPdf contenu)
{
    m_parties.append({format, std::move(contenu), true});
}

QList<PageMiseEnPage> DocumentPdf::miseEnPage() const
{
    QList<PageMiseEnPage> pages;
    for (const Partie& partie : m_parties) {
        if (partie.flux)
            pages += mettreEnPages(m_theme, partie.format, partie.contenu);
        else
            pages.append(mettreEnPage(m_theme, partie.format, partie.contenu.front()));
    }
    return pages;
}

QCoro::Task<QByteArray> DocumentPdf::enregistrer() const
{
    // The copy is taken before the co_await, so the worker never reads this object, which may
    // change or go away while the caller waits.
    const DocumentPdf copie = *this;
    QFuture<QByteArray> travail =
        QtConcurrent::run([copie] { return peindre(copie.miseEnPage(), copie.m_theme); });
    QByteArray octets = co_await travail;
    co_return octets;
}

QByteArray DocumentPdf::peindre(const QList<PageMiseEnPage>& pages, const ThemePdf& theme)
{
    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    QPdfWriter ecrivain(&tampon);
    // At 72 dots per inch one painter unit is one point, the unit of the layout and the resolution
    // its text was measured at.
    ecrivain.setResolution(72);
    ecrivain.setCreator(QString());
    auto format = [](const PageMiseEnPage& page) {
        return QPageSize(page.taille, QPageSize::Point, QString(), QPageSize::ExactMatch);
    };
    if (!pages.isEmpty())
        ecrivain.setPageSize(format(pages.front()));
    // The positions already include the format's margins, so the writer must add none.
    ecrivain.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter peintre;
    if (!peintre.begin(&ecrivain))
        throw ErreurPdf(QStringLiteral("Le document PDF ne peut pas être écrit."));
    peintre.setRenderHint(QPainter::Antialiasing);
    for (qsizetype i = 0; i < pages.size(); ++i) {
        const PageMiseEnPage& page = pages[i];
        if (i > 0) {
            // The size applies to the page that newPage starts, so it has to be set first.
            ecrivain.setPageSize(format(page));
            ecrivain.newPage();
        }
        // Painting goes by kind, not by tree order: boxes, then rules, images and text, so a fill
        // never covers text.
        for (const BoitePlacee& b : page.boites) {
            QPainterPath chemin;
            chemin.addRoundedRect(b.rect, b.rayon, b.rayon);
            if (b.fond)
                peintre.fillPath(chemin, *b.fond);
            // Qt draws a pen of width 0 as a hairline, hence the test on the width.
            if (b.bordure && b.largeurBordure > 0)
                peintre.strokePath(chemin, QPen(*b.bordure, b.largeurBordure));
        }
        for (const ReglePlacee& r : page.regles)
            peintre.fillRect(r.rect, r.couleur);
        for (const ImagePlacee& image : page.images)
            peintre.drawImage(image.rect, image.image);
        for (const TextePlace& t : page.textes) {
            peintre.setFont(theme.police(t.style));
            peintre.setPen(t.style.couleur);
            peintre.drawText(QPointF(t.rect.x(), t.ligneDeBase), t.texte);
        }
    }
    // Ending the painter completes the file in the buffer, so it must come before the bytes are
    // returned.
    peintre.end();
    return octets;
}

std::optional<QImage> lireImagePdf(const QByteArray& octets)
{
    QBuffer tampon;
    // The data must be set before opening: QBuffer ignores setData once it is open.
    tampon.setData(octets);
    tampon.open(QIODevice::ReadOnly);
    QImageReader lecteur(&tampon);
    lecteur.setAutoTransform(true);
    QImage image = lecteur.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}
