#pragma once

#include <optional>

#include <QByteArray>
#include <QCoroTask>
#include <QList>

#include "platform/pdf/mise_en_page_pdf.h"
#include "platform/pdf/theme_pdf.h"

// A PDF document: pages and multi-page flows added in order, laid out and painted when saved. No
// title, author, subject or keywords are written.
class DocumentPdf final
{
public:
    explicit DocumentPdf(ThemePdf theme);

    void ajouterPage(FormatPage format, ElementPdf contenu);
    void ajouterFlux(FormatPage format, ElementsPdf contenu);

    // The laid-out pages, as they will be painted.
    QList<PageMiseEnPage> miseEnPage() const;
    // Lays out and paints on a worker thread; throws ErreurPdf when the file cannot be written.
    QCoro::Task<QByteArray> enregistrer() const;

    static QByteArray peindre(const QList<PageMiseEnPage>& pages, const ThemePdf& theme);

private:
    struct Partie {
        FormatPage format;
        ElementsPdf contenu;
        bool flux = false;
    };
    ThemePdf m_theme;
    QList<Partie> m_parties;
};

// An image for the builder from PNG or JPEG bytes, a JPEG's orientation applied; none when unreadable.
std::optional<QImage> lireImagePdf(const QByteArray& octets);
