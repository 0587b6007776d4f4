/*
 * Builds one centred label in the body text style, wrapped so that a long message breaks over
 * several lines in a narrow area.
 */
#include "app/presentation/widgets/elements_liste.h"

#include <QLabel>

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
