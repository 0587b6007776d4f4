/*
 * Builds the common top of a form field, a styled title in a column layout, to which the caller
 * adds its inputs.
 */
#include "app/presentation/widgets/champs/libelle_champ.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/presentation/theme/app_text_styles.h"

// The field must not have a layout yet, and titre must point to a valid pointer; the field owns
// the label returned through it.
QVBoxLayout* dispositionChamp(QWidget* champ, const QString& libelle, QLabel** titre)
{
    auto* disposition = new QVBoxLayout(champ);
    disposition->setContentsMargins(0, 0, 0, 0);
    disposition->setSpacing(6);

    auto* etiquette = new QLabel(libelle, champ);
    etiquette->setObjectName(QStringLiteral("libelle"));
    appliquerStyleTexte(etiquette, AppTextStyles::sousTitre());
    disposition->addWidget(etiquette);
    *titre = etiquette;
    return disposition;
}
