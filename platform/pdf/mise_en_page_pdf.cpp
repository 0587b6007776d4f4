/*
 * Turns trees of elements into flat lists of boxes, rules, images and text lines with final
 * positions in points, ready to paint. The two entry points at the end each build a Moteur, which
 * measures elements for a given width and then walks them again to place them, appending to the
 * page it is handed. Widths go down from parent to child, heights come back up. Both walks share
 * the same width helpers, so a change to how a kind is measured must be matched where it is
 * placed, or elements overlap and pages break in the wrong place.
 */
#include "platform/pdf/mise_en_page_pdf.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>

#include <QBuffer>
#include <QFontMetricsF>
#include <QPdfWriter>
#include <QTextLayout>

#include "platform/pdf/theme_pdf.h"

namespace
{

using Genre = ElementPdf::Genre;

// One wrapped line of text with the metrics placement needs: hauteur leads down to the next line,
// ascent gives the baseline from the line's top.
struct LigneTexte {
    QString texte;
    double largeur = 0;
    double hauteur = 0;
    double ascent = 0;
};

// Measures and places elements; text is measured at 72 dots per inch, as the PDF writer paints it.
class Moteur final
{
public:
    // The writer serves only as a paint device for font metrics: nothing is painted on it and its
    // buffer is never read. The theme is held by reference and must outlive the engine.
    explicit Moteur(const ThemePdf& theme)
        : m_theme(theme)
    {
        m_tampon.open(QIODevice::WriteOnly);
        m_reference = std::make_unique<QPdfWriter>(&m_tampon);
        m_reference->setResolution(72);
    }

    // Splits the text at line feeds, then wraps each paragraph to largeur, breaking inside a word
    // only when no word boundary will do. Measuring, placing and page splitting all call this, so
    // they get the same lines for the same width.
    QList<LigneTexte> lignesTexte(const ElementPdf& e, double largeur) const
    {
        const QFont police = m_theme.police(e.style);
        QList<LigneTexte> lignes;
        const QStringList paragraphes = e.texte.split(QLatin1Char('\n'));
        for (const QString& paragraphe : paragraphes) {
            QTextLayout mise(paragraphe, police, m_reference.get());
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            mise.setTextOption(option);
            mise.beginLayout();
            for (QTextLine ligne = mise.createLine(); ligne.isValid(); ligne = mise.createLine()) {
                // Setting the width is what makes Qt fill the line, so it must precede the reads
                // of its start and length. The floor of 1 point covers boxes whose margins leave
                // no room.
                ligne.setLineWidth(std::max(largeur, 1.0));
                const QString morceau = paragraphe.mid(ligne.textStart(), ligne.textLength());
                // A line of blanks gets an empty text but keeps its height, so placerLignes draws
                // nothing there and still moves down.
                lignes.append({morceau.trimmed().isEmpty() ? QString() : morceau, ligne.naturalTextWidth(),
                               ligne.height(), ligne.ascent()});
            }
            mise.endLayout();
            if (paragraphe.isEmpty()) {
                const QFontMetricsF m(police, m_reference.get());
                lignes.append({QString(), 0, m.height(), m.ascent()});
            }
        }
        return lignes;
    }

    // The width an element takes when nothing constrains it. A fixed box width wins outright and
    // already includes the margins. A rule counts as 0 because it stretches to whatever width it
    // is given.
    double largeurNaturelle(const ElementPdf& e) const
    {
        switch (e.genre) {
        case Genre::Texte: {
            double w = 0;
            for (const LigneTexte& l : lignesTexte(e, 1e6))
                w = std::max(w, l.largeur);
            // Rounding up to the next hundredth and adding one more keeps the text from wrapping
            // when it is laid out again at exactly this width: 50.123 becomes 50.13, then 50.14.
            return std::ceil(w * 100) / 100 + 0.01;
        }
        case Genre::Colonne: {
            double w = 0;
            for (const ElementPdf& enfant : e.enfants)
                w = std::max(w, largeurNaturelle(enfant));
            return w;
        }
        case Genre::Ligne: {
            double w = 0;
            for (const ElementPdf& enfant : e.enfants)
                w += largeurNaturelle(enfant);
            return w;
        }
        case Genre::Espace:
            return e.taille;
        case Genre::Regle:
            return 0;
        case Genre::Boite:
            if (e.largeurFixe)
                return *e.largeurFixe;
            return largeurNaturelle(e.enfants.front()) + e.marges.gauche + e.marges.droite;
        case Genre::Image:
            return e.largeur;
        case Genre::Tableau: {
            const std::vector<double> cols = largeursNaturellesColonnes(e);
            return std::accumulate(cols.begin(), cols.end(), 0.0);
        }
        }
        return 0;
    }

    // Gives the height needed at the width the parent grants. Nothing is stored between calls:
    // placer asks again for rows and boxes, and must pass the same width to get the same answer.
    double hauteur(const ElementPdf& e, double largeur) const
    {
        switch (e.genre) {
        case Genre::Texte: {
            double h = 0;
            for (const LigneTexte& l : lignesTexte(e, largeur))
                h += l.hauteur;
            return h;
        }
        case Genre::Colonne: {
            double h = 0;
            for (const ElementPdf& enfant : e.enfants)
                h += hauteurDansColonne(enfant, largeur);
            return h;
        }
        case Genre::Ligne: {
            const std::vector<double> ws = largeursLigne(e, largeur);
            double h = 0;
            // A spacer's taille is a width inside a row, so it adds no height here; placer makes
            // the same exception.
            for (std::size_t i = 0; i < e.enfants.size(); ++i)
                h = std::max(h, e.enfants[i].genre == Genre::Espace ? 0.0 : hauteur(e.enfants[i], ws[i]));
            return h;
        }
        case Genre::Espace:
            return e.taille;
        case Genre::Regle:
            return e.epaisseur;
        case Genre::Boite:
            return hauteur(e.enfants.front(), largeurInterieure(e, largeur)) + e.marges.haut + e.marges.bas;
        case Genre::Image:
            return e.hauteur;
        case Genre::Tableau: {
            const std::vector<double> cols = colonnes(e, largeur);
            double h = 0;
            for (std::size_t r = 0; r < e.lignes.size(); ++r)
                h += hauteurRangee(e, r, cols);
            return h;
        }
        }
        return 0;
    }

    // Here x and y are the element's top-left corner. The bottom of the page is not checked: page
    // breaks are decided by mettreEnPages before it calls in.
    void placer(const ElementPdf& e, double x, double y, double largeur, PageMiseEnPage& page) const
    {
        switch (e.genre) {
        case Genre::Texte:
            placerLignes(e, lignesTexte(e, largeur), x, y, largeur, page);
            return;
        case Genre::Colonne:
            for (const ElementPdf& enfant : e.enfants)
                y += placerDansColonne(enfant, e.secondaire, x, y, largeur, page);
            return;
        case Genre::Ligne: {
            const std::vector<double> ws = largeursLigne(e, largeur);
            const double total = std::accumulate(ws.begin(), ws.end(), 0.0);
            const double h = hauteur(e, largeur);
            const bool avecExtensible = std::any_of(e.enfants.begin(), e.enfants.end(),
                                                    [](const ElementPdf& c) { return c.extensible; });
            // The leftover width is split between the gaps: three children totalling 380 in a row
            // of 500 get 120 / 2 = 60 between them. An extensible child already takes the
            // leftover, and a single child has no gap to divide by, so both cases give 0.
            const double ecart =
                e.principal == AxePrincipal::Ecarte && e.enfants.size() > 1 && !avecExtensible
                    ? std::max(0.0, largeur - total) / static_cast<double>(e.enfants.size() - 1)
                    : 0;
            for (std::size_t i = 0; i < e.enfants.size(); ++i) {
                const ElementPdf& enfant = e.enfants[i];
                const double hc = enfant.genre == Genre::Espace ? 0 : hauteur(enfant, ws[i]);
                double dy = 0;
                if (e.secondaire == AxeSecondaire::Centre)
                    dy = (h - hc) / 2;
                else if (e.secondaire == AxeSecondaire::Fin)
                    dy = h - hc;
                if (enfant.genre != Genre::Espace)
                    placer(enfant, x, y + dy, ws[i], page);
                x += ws[i] + ecart;
            }
            return;
        }
        case Genre::Espace:
            return;
        case Genre::Regle:
            page.regles.append({QRectF(x, y, largeur, e.epaisseur), e.couleur});
            return;
        case Genre::Boite: {
            const double h = hauteur(e, largeur);
            // The box is recorded before its child because boxes are painted in list order: a
            // filled box nested inside must come later to stay visible.
            if (e.fond || e.bordure)
                page.boites.append({QRectF(x, y, largeur, h), e.fond, e.bordure, e.largeurBordure, e.rayon});
            placer(e.enfants.front(), x + e.marges.gauche, y + e.marges.haut, largeurInterieure(e, largeur),
                   page);
            return;
        }
        case Genre::Image: {
            // Nothing is drawn for a null image, but hauteur still reserves its frame.
            if (e.image.isNull() || e.image.width() <= 0 || e.image.height() <= 0)
                return;
            // The image keeps its proportions and is centred in its frame, itself cut to the
            // available width. An image of 200 × 100 in a frame of 80 × 80 scales by min(0.4, 0.8)
            // = 0.4 to 80 × 40 and moves down by 20.
            const double boite = std::min(e.largeur, largeur);
            const double echelle = std::min(boite / e.image.width(), e.hauteur / e.image.height());
            const double w = e.image.width() * echelle;
            const double h = e.image.height() * echelle;
            page.images.append({QRectF(x + (boite - w) / 2, y + (e.hauteur - h) / 2, w, h), e.image});
            return;
        }
        case Genre::Tableau: {
            const std::vector<double> cols = colonnes(e, largeur);
            for (std::size_t r = 0; r < e.lignes.size(); ++r)
                y += placerRangee(e, r, cols, x, y, page, r == 0, r + 1 == e.lignes.size());
            return;
        }
        }
    }

    double hauteurDansColonne(const ElementPdf& enfant, double largeur) const
    {
        return hauteur(enfant, largeurDansColonne(enfant, largeur));
    }

    // Places a child of a column (narrow children by the column's cross alignment); gives its height.
    double placerDansColonne(const ElementPdf& enfant,
                             AxeSecondaire secondaire,
                             double x,
                             double y,
                             double largeur,
                             PageMiseEnPage& page) const
    {
        // Elements that fill the column get dx = 0 whatever the alignment; only images and boxes
        // narrower than the column move. The child's own aDroite takes precedence over the
        // column's alignment.
        const double w = largeurDansColonne(enfant, largeur);
        double dx = 0;
        if (enfant.aDroite || secondaire == AxeSecondaire::Fin)
            dx = largeur - w;
        else if (secondaire == AxeSecondaire::Centre)
            dx = (largeur - w) / 2;
        placer(enfant, x + dx, y, w, page);
        return hauteur(enfant, w);
    }

    // Takes lines that are already wrapped, so mettreEnPages can hand them over one at a time. The
    // width serves only for alignment: a centred line of 60 in 100 starts 20 in.
    void placerLignes(const ElementPdf& e,
                      const QList<LigneTexte>& lignes,
                      double x,
                      double y,
                      double largeur,
                      PageMiseEnPage& page) const
    {
        for (const LigneTexte& l : lignes) {
            double dx = 0;
            if (e.style.alignement == AlignementTexte::Centre)
                dx = (largeur - l.largeur) / 2;
            else if (e.style.alignement == AlignementTexte::Droite)
                dx = largeur - l.largeur;
            if (!l.texte.isEmpty())
                page.textes.append({l.texte, e.style, QRectF(x + dx, y, l.largeur, l.hauteur), y + l.ascent});
            y += l.hauteur;
        }
    }

    // Given widths are shares that fill the whole width: 1 and 3 over 400 give 100 and 300.
    // Otherwise the natural widths are used and only shrunk, never stretched: 300 and 200 in 250
    // become 150 and 100.
    std::vector<double> colonnes(const ElementPdf& t, double largeur) const
    {
        std::vector<double> cols;
        if (!t.largeursColonnes.empty()) {
            const double somme = std::accumulate(t.largeursColonnes.begin(), t.largeursColonnes.end(), 0.0);
            for (double r : t.largeursColonnes)
                cols.push_back(largeur * r / somme);
            return cols;
        }
        cols = largeursNaturellesColonnes(t);
        const double somme = std::accumulate(cols.begin(), cols.end(), 0.0);
        if (somme > largeur)
            for (double& c : cols)
                c *= largeur / somme;
        return cols;
    }

    // The tallest cell sets the row's height. Cells beyond the last column are left out, under the
    // same loop condition as in placerRangee.
    double hauteurRangee(const ElementPdf& t, std::size_t r, const std::vector<double>& cols) const
    {
        double h = 0;
        for (std::size_t c = 0; c < t.lignes[r].size() && c < cols.size(); ++c)
            h = std::max(h, hauteur(t.lignes[r][c], cols[c]));
        return h;
    }

    // Places one row with its lines: the top one for the first row placed on a page, the bottom one
    // always, and the column lines over its height. Gives its height.
    double placerRangee(const ElementPdf& t,
                        std::size_t r,
                        const std::vector<double>& cols,
                        double x,
                        double y,
                        PageMiseEnPage& page,
                        bool premiereDeLaPage,
                        bool /*derniere*/) const
    {
        const double h = hauteurRangee(t, r, cols);
        const double largeur = std::accumulate(cols.begin(), cols.end(), 0.0);
        // The test is on r rather than premiereDeLaPage, so the fill does not return on later
        // pages. It is recorded before the cells so that a cell's own fill is painted over it.
        if (r == 0 && t.avecEnTete && t.fond)
            page.boites.append({QRectF(x, y, largeur, h), t.fond, std::nullopt, 0, 0});
        double cx = x;
        for (std::size_t c = 0; c < t.lignes[r].size() && c < cols.size(); ++c) {
            placer(t.lignes[r][c], cx, y, cols[c], page);
            cx += cols[c];
        }
        // Lines are centred on the cell edges, so the bottom line of one row also serves as the
        // top of the next. The horizontal ones run half a thickness past each side to close the
        // corners: with a thickness of 1 and x = 32 they start at 31.5.
        if (t.epaisseur > 0) {
            const double demi = t.epaisseur / 2;
            if (premiereDeLaPage)
                page.regles.append(
                    {QRectF(x - demi, y - demi, largeur + t.epaisseur, t.epaisseur), t.couleur});
            page.regles.append(
                {QRectF(x - demi, y + h - demi, largeur + t.epaisseur, t.epaisseur), t.couleur});
            double lx = x;
            // There is one more line than columns, and they are drawn even where a short row has
            // no cell.
            for (std::size_t c = 0; c <= cols.size(); ++c) {
                page.regles.append({QRectF(lx - demi, y, t.epaisseur, h), t.couleur});
                if (c < cols.size())
                    lx += cols[c];
            }
        }
        return h;
    }

private:
    // Rows may differ in length: the longest sets the number of columns, and each column is as
    // wide as its widest cell.
    std::vector<double> largeursNaturellesColonnes(const ElementPdf& t) const
    {
        std::vector<double> cols;
        for (const ElementsPdf& rangee : t.lignes) {
            if (cols.size() < rangee.size())
                cols.resize(rangee.size(), 0);
            for (std::size_t c = 0; c < rangee.size(); ++c)
                cols[c] = std::max(cols[c], largeurNaturelle(rangee[c]));
        }
        return cols;
    }

    // Only images and boxes with a fixed or content width can be narrower than their column, and
    // they are capped at its width; the rest take all of it.
    double largeurDansColonne(const ElementPdf& e, double largeur) const
    {
        if (e.genre == Genre::Boite && (e.largeurFixe || !e.pleineLargeur))
            return std::min(largeurNaturelle(e), largeur);
        if (e.genre == Genre::Image)
            return std::min(e.largeur, largeur);
        return largeur;
    }

    static double largeurInterieure(const ElementPdf& boite, double largeur)
    {
        return std::max(0.0, largeur - boite.marges.gauche - boite.marges.droite);
    }

    // Children that are not extensible get their natural width, and the extensible ones share the
    // rest: 120 taken out of 500 leaves 190 for each of two. When the natural widths exceed the
    // row they shrink in proportion, 300 in 200 by a factor of 2/3, and the extensible children
    // get 0.
    std::vector<double> largeursLigne(const ElementPdf& ligne, double largeur) const
    {
        std::vector<double> ws(ligne.enfants.size(), 0);
        double fixe = 0;
        int extensibles = 0;
        for (std::size_t i = 0; i < ligne.enfants.size(); ++i) {
            if (ligne.enfants[i].extensible) {
                ++extensibles;
                continue;
            }
            ws[i] = largeurNaturelle(ligne.enfants[i]);
            fixe += ws[i];
        }
        if (fixe > largeur && fixe > 0) {
            for (std::size_t i = 0; i < ws.size(); ++i)
                ws[i] *= largeur / fixe;
            fixe = largeur;
        }
        for (std::size_t i = 0; i < ligne.enfants.size(); ++i)
            if (ligne.enfants[i].extensible)
                ws[i] = (largeur - fixe) / extensibles;
        return ws;
    }

    const ThemePdf& m_theme;
    // Declared before the writer so that it is destroyed after it: the writer keeps a pointer to
    // this buffer.
    QBuffer m_tampon;
    std::unique_ptr<QPdfWriter> m_reference;
};

double largeurContenu(const FormatPage& format)
{
    return format.largeur - format.marges.gauche - format.marges.droite;
}

} // namespace

// On a roll the height comes from the content: 100.3 points with margins of 32 above and below
// make 164.3, rounded up to 165. A fixed height is used as it is, without comparing it to the
// content.
PageMiseEnPage mettreEnPage(const ThemePdf& theme, const FormatPage& format, const ElementPdf& contenu)
{
    const Moteur moteur(theme);
    PageMiseEnPage page;
    const double largeur = largeurContenu(format);
    const double hauteur =
        format.hauteur ? *format.hauteur
                       : std::ceil(moteur.hauteur(contenu, largeur) + format.marges.haut + format.marges.bas);
    page.taille = QSizeF(format.largeur, hauteur);
    moteur.placer(contenu, format.marges.gauche, format.marges.haut, largeur, page);
    return page;
}

// Fills pages with a single cursor, y, the next free position on the last page. Each element is
// first tried whole in the space left; tables and texts taller than a page have their own ways of
// splitting, and the others move to a new page.
QList<PageMiseEnPage>
mettreEnPages(const ThemePdf& theme, const FormatPage& format, const ElementsPdf& contenu)
{
    const Moteur moteur(theme);
    const double largeur = largeurContenu(format);
    const double haut = format.marges.haut;
    const double bas = format.hauteur.value_or(1e9) - format.marges.bas;
    const double x = format.marges.gauche;
    QList<PageMiseEnPage> pages;
    double y = haut;
    auto nouvellePage = [&] {
        pages.append(PageMiseEnPage{QSizeF(format.largeur, format.hauteur.value_or(0)), {}, {}, {}, {}});
        y = haut;
    };
    nouvellePage();

    for (const ElementPdf& e : contenu) {
        const double h = moteur.hauteurDansColonne(e, largeur);
        if (y + h <= bas) {
            y += moteur.placerDansColonne(e, AxeSecondaire::Debut, x, y, largeur, pages.back());
            continue;
        }
        // A table that does not fit starts in the space left on the current page instead of moving
        // as a whole. Column widths are computed once for all rows, so they stay aligned across
        // pages.
        if (e.genre == Genre::Tableau) {
            const std::vector<double> cols = moteur.colonnes(e, largeur);
            bool premiere = true;
            for (std::size_t r = 0; r < e.lignes.size(); ++r) {
                const double hr = moteur.hauteurRangee(e, r, cols);
                // The test y > haut prevents a blank page: a row taller than a page is placed at
                // the top and runs past the bottom. After a break, premiere makes the row draw its
                // top line again.
                if (y + hr > bas && y > haut) {
                    nouvellePage();
                    premiere = true;
                }
                y += moteur.placerRangee(e, r, cols, x, y, pages.back(), premiere, r + 1 == e.lignes.size());
                premiere = false;
            }
            continue;
        }
        // Only a text taller than an empty page is split; a shorter one moves whole to the next
        // page. With the default format the limit is 841.89 - 64 = 777.89 points.
        if (e.genre == Genre::Texte && h > bas - haut) {
            for (const LigneTexte& ligne : moteur.lignesTexte(e, largeur)) {
                if (y + ligne.hauteur > bas && y > haut)
                    nouvellePage();
                moteur.placerLignes(e, {ligne}, x, y, largeur, pages.back());
                y += ligne.hauteur;
            }
            continue;
        }
        // An element too tall for any page still goes at the top of one and overflows it, which
        // leaves y past the bottom.
        if (y > haut)
            nouvellePage();
        y += moteur.placerDansColonne(e, AxeSecondaire::Debut, x, y, largeur, pages.back());
    }
    return pages;
}
