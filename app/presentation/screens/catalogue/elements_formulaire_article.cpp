/*
 * Supplies the wording and the styled labels of the article form. The text functions only build
 * strings; the label functions return a new QLabel, already styled, that belongs to the parent
 * given.
 */
#include "app/presentation/screens/catalogue/elements_formulaire_article.h"

#include <QLabel>

#include "app/presentation/theme/app_text_styles.h"

// The type is compared exactly with "service" and "combinaison"; any other value, an empty one
// included, gets the article title.
QString titreFormulaireArticle(const QString& type, bool enModification)
{
    if (type == QLatin1String("service"))
        return enModification ? QStringLiteral("Modifier le service") : QStringLiteral("Nouveau service");
    if (type == QLatin1String("combinaison"))
        return enModification ? QStringLiteral("Modifier la combinaison")
                              : QStringLiteral("Nouvelle combinaison");
    return enModification ? QStringLiteral("Modifier l'article") : QStringLiteral("Nouvel article");
}

QString libelleEmplacement(const QString& site, const QString& warehouse, const QString& locationNum)
{
    // Parts are joined as they are: "A", "B" and "3" give "A / B / 3", and an empty part still
    // keeps its separators.
    return site + QStringLiteral(" / ") + warehouse + QStringLiteral(" / ") + locationNum;
}

QLabel* titreSection(const QString& texte, QWidget* parent)
{
    auto* label = new QLabel(texte, parent);
    appliquerStyleTexte(label, AppTextStyles::sousTitre());
    return label;
}

QLabel* texteFormulaire(const QString& texte, const QString& nom, QWidget* parent, bool italique)
{
    auto* label = new QLabel(texte, parent);
    label->setObjectName(nom);
    label->setWordWrap(true);
    appliquerStyleTexte(label, AppTextStyles::texteCourant());
    if (italique)
        label->setStyleSheet(QStringLiteral("font-style: italic;"));
    return label;
}
