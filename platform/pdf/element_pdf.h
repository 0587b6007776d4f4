#pragma once

#include <optional>
#include <vector>

#include <QColor>
#include <QImage>
#include <QString>

// The page elements of the PDF document builder: a tree of plain values, laid out by
// mise_en_page_pdf and painted by document_pdf.

enum class AlignementTexte { Gauche, Centre, Droite };
enum class AxePrincipal { Debut, Ecarte }; // row children packed at the start, or pushed apart
enum class AxeSecondaire { Debut, Centre, Fin };

struct StyleTextePdf {
    double taille = 10;
    bool gras = false;
    bool italique = false; // the regular face slanted: no italic face ships
    QColor couleur = Qt::black;
    AlignementTexte alignement = AlignementTexte::Gauche;
};

struct MargesPdf {
    double haut = 0;
    double droite = 0;
    double bas = 0;
    double gauche = 0;
    static MargesPdf partout(double m) { return {m, m, m, m}; }
};

struct ElementPdf;
using ElementsPdf = std::vector<ElementPdf>;

struct ElementPdf {
    enum class Genre { Texte, Colonne, Ligne, Espace, Regle, Boite, Image, Tableau };
    Genre genre = Genre::Espace;

    QString texte; // Texte
    StyleTextePdf style;

    ElementsPdf enfants; // Colonne, Ligne; Boite: one child
    AxePrincipal principal = AxePrincipal::Debut;
    AxeSecondaire secondaire = AxeSecondaire::Debut;
    bool extensible = false; // in a row: takes the free width

    double taille = 0; // Espace: height in a column, width in a row

    double epaisseur = 1; // Regle; Tableau: its lines
    QColor couleur = Qt::black;

    std::optional<QColor> fond; // Boite; Tableau: the header row's fill
    std::optional<QColor> bordure;
    double largeurBordure = 0;
    double rayon = 0;
    MargesPdf marges;                  // Boite: inner space
    bool pleineLargeur = true;         // Boite: false makes it as wide as its content
    std::optional<double> largeurFixe; // Boite: fixed width
    bool aDroite = false;              // placed at the right edge of its column

    QImage image; // Image: fitted into largeur × hauteur, centred
    double largeur = 0;
    double hauteur = 0;

    std::vector<double> largeursColonnes; // Tableau: relative widths; empty: from the contents
    std::vector<ElementsPdf> lignes;      // Tableau: rows of cells
    bool avecEnTete = false;              // the first row is the header (not repeated)
};

ElementPdf textePdf(QString texte, StyleTextePdf style = {});
ElementPdf colonnePdf(ElementsPdf enfants, AxeSecondaire secondaire = AxeSecondaire::Debut);
ElementPdf lignePdf(ElementsPdf enfants,
                    AxePrincipal principal = AxePrincipal::Debut,
                    AxeSecondaire secondaire = AxeSecondaire::Debut);
ElementPdf espacePdf(double taille);
ElementPdf reglePdf(double epaisseur, QColor couleur = Qt::black);
ElementPdf imagePdf(QImage image, double largeur, double hauteur);
// A box around one child.
ElementPdf boitePdf(ElementPdf enfant, ElementPdf options);
// A column of the given width at the right edge.
ElementPdf aDroitePdf(double largeur, ElementPdf enfant);
ElementPdf extensiblePdf(ElementPdf element);
// Cells with their inner margins; the header row's fill none for no fill.
ElementPdf tableauPdf(std::vector<double> largeursColonnes,
                      std::vector<ElementsPdf> lignes,
                      bool avecEnTete,
                      std::optional<QColor> fondEnTete,
                      QColor couleurBordure,
                      double epaisseurBordure);
// A table cell: the element with inner margins.
ElementPdf cellulePdf(ElementPdf contenu, double marge);
