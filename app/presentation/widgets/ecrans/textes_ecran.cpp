#include "app/presentation/widgets/ecrans/textes_ecran.h"

#include <QColor>
#include <QLabel>

#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"

QLabel* texteEcran(const QString& texte, const QString& nom, const StyleTexte& style, QWidget* parent)
{
    auto* label = new QLabel(texte, parent);
    label->setObjectName(nom);
    label->setWordWrap(true);
    appliquerStyleTexte(label, style);
    return label;
}

QLabel* texteCentreEcran(const QString& texte, const QString& nom, QWidget* parent)
{
    QLabel* label = texteEcran(texte, nom, AppTextStyles::texteCourant(), parent);
    label->setAlignment(Qt::AlignCenter);
    return label;
}

QLabel* texteErreurCentreEcran(const QString& texte, const QString& nom, QWidget* parent)
{
    QLabel* label = texteCentreEcran(texte, nom, parent);
    appliquerStyleTexte(label, AppTextStyles::texteCourant().avecCouleur(QColor(CouleursApp::erreur)));
    return label;
}
