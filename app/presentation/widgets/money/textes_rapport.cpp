/*
 * Appends text lines, section titles and counter rows to a layout, with libelle building the
 * styled, wrapping labels for the lines and counters. The layout should already belong to a
 * widget, as that widget becomes the labels' parent.
 */
#include "app/presentation/widgets/money/textes_rapport.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>

#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"

namespace
{

QLabel* libelle(const QString& texte, bool rouge, QWidget* parent)
{
    auto* l = new QLabel(texte, parent);
    l->setWordWrap(true);
    if (rouge) {
        l->setObjectName(QStringLiteral("alerte"));
        appliquerStyleTexte(l, AppTextStyles::texteCourant().avecCouleur(QColor(CouleursApp::erreur)));
    } else {
        appliquerStyleTexte(l, AppTextStyles::texteCourant());
    }
    return l;
}

} // namespace

QLabel* ajouterTexte(QBoxLayout* disposition, const QString& texte, bool rouge)
{
    QLabel* l = libelle(texte, rouge, disposition->parentWidget());
    disposition->addWidget(l);
    return l;
}

QLabel* ajouterTitreSection(QBoxLayout* disposition, const QString& titre)
{
    auto* l = new QLabel(titre, disposition->parentWidget());
    appliquerStyleTexte(l, AppTextStyles::sousTitre());
    disposition->addWidget(l);
    return l;
}

void ajouterCompteur(QBoxLayout* disposition, const QString& texte, qint64 valeur, bool rouge)
{
    auto* ligne = new QHBoxLayout;
    // The parent comes from disposition, because ligne has no widget until it is added below.
    // Stretch 1 pushes the number to the right edge.
    ligne->addWidget(libelle(texte, false, disposition->parentWidget()), 1);
    QLabel* nombre = libelle(QString::number(valeur), rouge, disposition->parentWidget());
    // libelle turns wrapping on; a number must stay on one line.
    nombre->setWordWrap(false);
    ligne->addWidget(nombre);
    disposition->addLayout(ligne);
}
