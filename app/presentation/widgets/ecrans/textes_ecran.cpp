/*
 * Builds the text labels of screens in layers: texteEcran makes the base label, and the centred,
 * error and coloured forms call it, directly or through one another, then change one aspect of the
 * result. pageListeVide chooses between such a label alone and a loading page that holds one under
 * a progress indicator.
 */
#include "app/presentation/widgets/ecrans/textes_ecran.h"

#include <QColor>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"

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

QWidget* pageListeVide(const QString& texte, const QString& nom, bool historiqueEnCours, QWidget* parent)
{
    if (!historiqueEnCours)
        return texteCentreEcran(texte, nom, parent);
    // While the history loads, the returned widget is a container and not the label, but nom stays
    // on the text inside it, so a look-up by that name finds a label in both states. The equal
    // stretches above and below keep the pair in the middle.
    auto* attente = new QWidget(parent);
    auto* colonne = new QVBoxLayout(attente);
    colonne->addStretch(1);
    colonne->addWidget(indicateurProgression(attente, QStringLiteral("indicateurHistorique")), 0,
                       Qt::AlignHCenter);
    colonne->addWidget(
        texteCentreEcran(QStringLiteral("Chargement de l'historique en cours..."), nom, attente));
    colonne->addStretch(1);
    return attente;
}

QLabel* texteCouleur(const QString& contenu,
                     const QString& nom,
                     QWidget* parent,
                     const StyleTexte& style,
                     std::optional<QRgb> couleur)
{
    QLabel* l = texteEcran(contenu, nom, style, parent);
    if (couleur)
        l->setStyleSheet(QStringLiteral("color: %1;").arg(CouleursApp::nomCss(*couleur)));
    return l;
}
