/*
 * Holds the shared text styles and applies one to a widget. appliquerStyleTexte writes the style's
 * name in the "styleTexte" property and adds inline CSS only when the style differs from the
 * shared one of that name. avecCouleur and avecGraisse keep the name of their base, so that
 * comparison is what tells a variant apart.
 */
#include "app/presentation/theme/app_text_styles.h"

#include <QStyle>
#include <QWidget>

#include "app/presentation/theme/couleurs_app.h"

namespace
{

// Null for a name not listed; such a style is then applied as inline CSS.
const StyleTexte* styleParNom(const QString& nom)
{
    for (const StyleTexte* style :
         {&AppTextStyles::titreGrand(), &AppTextStyles::titre(), &AppTextStyles::sousTitre(),
          &AppTextStyles::texteCourant(), &AppTextStyles::texteLeger(), &AppTextStyles::bouton()}) {
        if (style->nom == nom) {
            return style;
        }
    }
    return nullptr;
}

} // namespace

QFont StyleTexte::police() const
{
    QFont f(QStringLiteral("Poppins"));
    f.setPixelSize(taille);
    f.setWeight(graisse);
    return f;
}

QString StyleTexte::declarationsCss() const
{
    QString css = QStringLiteral("font-family: \"Poppins\"; font-size: %1px; font-weight: %2;")
                      .arg(taille)
                      .arg(static_cast<int>(graisse));
    // Without a colour the declaration is left out, so the widget's colour comes from elsewhere.
    // HexArgb keeps the transparency.
    if (couleur) {
        css += QStringLiteral(" color: %1;").arg(couleur->name(QColor::HexArgb));
    }
    return css;
}

StyleTexte StyleTexte::avecCouleur(const QColor& autre) const
{
    StyleTexte variante = *this;
    variante.couleur = autre;
    return variante;
}

StyleTexte StyleTexte::avecGraisse(QFont::Weight autre) const
{
    StyleTexte variante = *this;
    variante.graisse = autre;
    return variante;
}

namespace AppTextStyles
{

const StyleTexte& titreGrand()
{
    static const StyleTexte s{QStringLiteral("titreGrand"), 32, QFont::Bold, QColor(CouleursApp::texte)};
    return s;
}

const StyleTexte& titre()
{
    static const StyleTexte s{QStringLiteral("titre"), 24, QFont::Bold, QColor(CouleursApp::texte)};
    return s;
}

const StyleTexte& sousTitre()
{
    static const StyleTexte s{QStringLiteral("sousTitre"), 16, QFont::Medium, QColor(CouleursApp::texte)};
    return s;
}

const StyleTexte& texteCourant()
{
    static const StyleTexte s{QStringLiteral("texteCourant"), 14, QFont::Normal, QColor(CouleursApp::texte)};
    return s;
}

const StyleTexte& texteLeger()
{
    static const StyleTexte s{QStringLiteral("texteLeger"), 12, QFont::Normal, QColor(CouleursApp::texte)};
    return s;
}

const StyleTexte& bouton()
{
    static const StyleTexte s{QStringLiteral("bouton"), 16, QFont::Medium, std::nullopt};
    return s;
}

} // namespace AppTextStyles

void appliquerStyleTexte(QWidget* widget, const StyleTexte& style)
{
    const StyleTexte* partage = styleParNom(style.nom);
    widget->setProperty("styleTexte", style.nom);
    // texteCourant made bold finds its base but differs in weight, so it gets inline CSS. The
    // empty text for an unchanged style also clears what an earlier variant left.
    widget->setStyleSheet(partage && *partage == style ? QString() : style.declarationsCss());
    // A widget not yet shown is polished when it is, with its properties of then.
    if (widget->testAttribute(Qt::WA_WState_Polished)) {
        // Qt does not reevaluate property selectors when a property changes; polishing again makes
        // the new name count.
        widget->style()->unpolish(widget);
        widget->style()->polish(widget);
    }
}
