#include "app/presentation/widgets/elements_liste.h"

#include <QLabel>
#include <QPushButton>

#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"

QLabel* texteCentreListe(const QString& texte, const QString& nom, QWidget* parent)
{
    auto* label = new QLabel(texte, parent);
    label->setObjectName(nom);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    appliquerStyleTexte(label, AppTextStyles::texteCourant());
    return label;
}

QPushButton* boutonAjoutFlottant(const QString& nom, const QString& libelleAccessible, QWidget* parent)
{
    auto* bouton = new QPushButton(QStringLiteral("+"), parent);
    bouton->setObjectName(nom);
    bouton->setAccessibleName(libelleAccessible);
    bouton->setFixedSize(56, 56);
    bouton->setCursor(Qt::PointingHandCursor);
    bouton->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 28px;"
                       " font-size: 26px; font-weight: 700; }")
            .arg(CouleursApp::nomCss(CouleursApp::primaire), CouleursApp::nomCss(CouleursApp::surface)));
    bouton->hide();
    return bouton;
}
