/*
 * Turns the text of an article into a column of labels, one for each line, with estEtape deciding
 * which are bold.
 */
#include "app/presentation/widgets/informations/contenu_article.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/core/models/app_article_aide.h"
#include "app/presentation/theme/app_text_styles.h"

ContenuArticle::ContenuArticle(const QString& contenu, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("contenuArticle"));
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(4);
    // split keeps empty parts: "a\n\nb" gives three labels, the middle one empty.
    for (const QString& ligne : contenu.split(QLatin1Char('\n'))) {
        auto* paragraphe = new QLabel(ligne, this);
        paragraphe->setObjectName(QStringLiteral("paragraphe"));
        // Shows markup characters as typed; the default format would guess rich text.
        paragraphe->setTextFormat(Qt::PlainText);
        paragraphe->setWordWrap(true);
        const bool etape = estEtape(ligne);
        paragraphe->setProperty("etape", etape);
        appliquerStyleTexte(paragraphe,
                            AppTextStyles::texteCourant().avecGraisse(etape ? QFont::Bold : QFont::Normal));
        colonne->addWidget(paragraphe);
    }
    // Takes the spare height, so the paragraphs stay together at the top.
    colonne->addStretch(1);
}
