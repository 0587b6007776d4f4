/*
 * Builds the nodes of the element tree as plain values: each function sets the kind and the fields
 * that kind uses, and leaves the others at their defaults. Nothing is measured or checked here, so
 * sizes are only interpreted at layout. Children are moved into their parent, which then owns
 * them.
 */
#include "platform/pdf/element_pdf.h"

ElementPdf textePdf(QString texte, StyleTextePdf style)
{
    ElementPdf e;
    e.genre = ElementPdf::Genre::Texte;
    e.texte = std::move(texte);
    e.style = style;
    return e;
}

ElementPdf colonnePdf(ElementsPdf enfants, AxeSecondaire secondaire)
{
    ElementPdf e;
    e.genre = ElementPdf::Genre::Colonne;
    e.enfants = std::move(enfants);
    e.secondaire = secondaire;
    return e;
}

ElementPdf lignePdf(ElementsPdf enfants, AxePrincipal principal, AxeSecondaire secondaire)
{
    ElementPdf e;
    e.genre = ElementPdf::Genre::Ligne;
    e.enfants = std::move(enfants);
    e.principal = principal;
    e.secondaire = secondaire;
    return e;
}

ElementPdf espacePdf(double taille)
{
    ElementPdf e;
    e.genre = ElementPdf::Genre::Espace;
    e.taille = taille;
    return e;
}

ElementPdf reglePdf(double epaisseur, QColor couleur)
{
    ElementPdf e;
    e.genre = ElementPdf::Genre::Regle;
    e.epaisseur = epaisseur;
    e.couleur = couleur;
    return e;
}

ElementPdf imagePdf(QImage image, double largeur, double hauteur)
{
    ElementPdf e;
    e.genre = ElementPdf::Genre::Image;
    e.image = std::move(image);
    e.largeur = largeur;
    e.hauteur = hauteur;
    return e;
}

// The options are an element used as a carrier of box settings: fill, border, margins and widths
// are kept, while its kind and children are overwritten.
ElementPdf boitePdf(ElementPdf enfant, ElementPdf options)
{
    options.genre = ElementPdf::Genre::Boite;
    options.enfants = {std::move(enfant)};
    return options;
}

// The flag takes effect when the parent is a column or a page flow; a row places its children
// without reading it.
ElementPdf aDroitePdf(double largeur, ElementPdf enfant)
{
    ElementPdf options;
    options.largeurFixe = largeur;
    options.aDroite = true;
    options.pleineLargeur = false;
    return boitePdf(std::move(enfant), std::move(options));
}

// Several extensible children of one row share its free width equally.
ElementPdf extensiblePdf(ElementPdf element)
{
    element.extensible = true;
    return element;
}

ElementPdf tableauPdf(std::vector<double> largeursColonnes,
                      std::vector<ElementsPdf> lignes,
                      bool avecEnTete,
                      std::optional<QColor> fondEnTete,
                      QColor couleurBordure,
                      double epaisseurBordure)
{
    ElementPdf e;
    e.genre = ElementPdf::Genre::Tableau;
    e.largeursColonnes = std::move(largeursColonnes);
    e.lignes = std::move(lignes);
    e.avecEnTete = avecEnTete;
    // The table reuses general fields: fond fills the header row only, couleur and epaisseur
    // describe the lines, and a thickness of 0 draws none.
    e.fond = fondEnTete;
    e.couleur = couleurBordure;
    e.epaisseur = epaisseurBordure;
    return e;
}

ElementPdf cellulePdf(ElementPdf contenu, double marge)
{
    ElementPdf options;
    // A margin of 4 makes the cell 8 points wider and 8 points taller than its content.
    options.marges = MargesPdf::partout(marge);
    return boitePdf(std::move(contenu), std::move(options));
}
