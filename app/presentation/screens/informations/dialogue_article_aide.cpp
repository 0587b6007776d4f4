/*
 * Builds the form that creates or edits a help article and turns it back into a record to save.
 * The constructor copies the article into the widgets and keeps no link to it; saisie and actif
 * then read the widgets, except for the audience, which lives in m_public and follows the
 * selector. valider stands between the confirm button and accept, so a dialog it accepts has a
 * title and a body. Storing the result is left to the caller.
 */
#include "app/presentation/screens/informations/dialogue_article_aide.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/core/utils/forfaits/public_cible_utils.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/informations/selecteur_public_cible.h"

DialogueArticleAide::DialogueArticleAide(const std::optional<AppArticleAide>& article, QWidget* parent)
    : QDialog(parent)
    , m_public(normaliserPublicCible(article ? article->publicCible : QStringList()))
{
    setObjectName(QStringLiteral("dialogueArticleAide"));
    setWindowTitle(article ? QStringLiteral("Modifier l'article") : QStringLiteral("Nouvel article"));
    resize(600, 700);
    auto* disposition = new QVBoxLayout(this);
    ajouterTitreDialogue(this, disposition);
    auto* defilement = new QScrollArea(this);
    defilement->setWidgetResizable(true);
    defilement->setFrameShape(QFrame::NoFrame);
    auto* contenu = new QWidget(defilement);
    auto* colonne = new QVBoxLayout(contenu);
    colonne->setContentsMargins(0, 0, 8, 0);
    colonne->setSpacing(8);
    m_titre = champTexte(QStringLiteral("titre"), QStringLiteral("Titre"), QString(),
                         article ? article->titre : QString(), contenu);
    colonne->addWidget(m_titre);

    QList<std::pair<QString, QString>> categories;
    for (const QString& c : categoriesAide())
        categories.append({c, c});
    // A category that is not in categoriesAide is added for this article alone. Without it
    // findData below would give -1, the first category would be selected and saving would change
    // the article's category.
    if (article && !categoriesAide().contains(article->categorie))
        categories.append({article->categorie, article->categorie});
    colonne->addWidget(champChoix(QStringLiteral("Catégorie"), QStringLiteral("choixCategorie"), categories,
                                  &m_categorie, contenu));
    m_categorie->setCurrentIndex(
        qMax(0, m_categorie->findData(article ? article->categorie : categoriesAide().first())));
    m_motsCles =
        champTexte(QStringLiteral("motsCles"), QStringLiteral("Mots-clés (séparés par des virgules)"),
                   QString(), article ? article->motsCles.join(QStringLiteral(", ")) : QString(), contenu);
    colonne->addWidget(m_motsCles);
    m_ordre = champTexte(QStringLiteral("ordre"), QStringLiteral("Ordre d'affichage"), QString(),
                         article ? article->ordre.texte() : QStringLiteral("0"), contenu);
    colonne->addWidget(m_ordre);
    // m_selecteur is read when the callback runs, not when it is built. m_public must be updated
    // there because saisie returns it rather than asking the selector.
    m_selecteur = new SelecteurPublicCible(
        m_public,
        [this](QStringList selection) {
            m_public = selection;
            m_selecteur->afficher(selection);
        },
        contenu);
    colonne->addWidget(m_selecteur);
    auto* titreContenu = new QLabel(QStringLiteral("Contenu"), contenu);
    appliquerStyleTexte(titreContenu, AppTextStyles::texteCourant());
    colonne->addWidget(titreContenu);
    m_contenu = new QPlainTextEdit(article ? article->contenu : QString(), contenu);
    m_contenu->setObjectName(QStringLiteral("contenu"));
    m_contenu->setPlaceholderText(QStringLiteral("Texte complet, étapes numérotées (1. ... 2. ...)"));
    // Ten text lines plus 16 pixels: with a line spacing of 18 the field is 196 high.
    m_contenu->setFixedHeight(m_contenu->fontMetrics().lineSpacing() * 10 + 16);
    colonne->addWidget(m_contenu);
    // m_actif stays null for a new article, which actif reads as active.
    if (article) {
        m_actif = new QCheckBox(QStringLiteral("Actif (visible côté utilisateur)"), contenu);
        m_actif->setObjectName(QStringLiteral("actif"));
        m_actif->setChecked(article->actif);
        colonne->addWidget(m_actif);
    }
    m_erreur = libelleErreur(QStringLiteral("erreurDialogue"), contenu);
    colonne->addWidget(m_erreur);
    colonne->addStretch(1);
    // QScrollArea wants the layout in place before setWidget; one added afterwards would leave the
    // content invisible.
    defilement->setWidget(contenu);
    disposition->addWidget(defilement, 1);
    ajouterBoutonsDialogue(this, disposition, QStringLiteral("Enregistrer"), [this] { valider(); });
}

SaisieArticleAide DialogueArticleAide::saisie() const
{
    // Values go to SaisieArticleAide by position: category, body and title are all QString, so two
    // swapped ones would still compile.
    return {m_categorie->currentData().toString(),
            m_contenu->toPlainText().trimmed(),
            lireMotsCles(m_motsCles->texte()),
            lireOrdre(m_ordre->texte()),
            m_public,
            m_titre->texte().trimmed()};
}

bool DialogueArticleAide::actif() const
{
    return !m_actif || m_actif->isChecked();
}

void DialogueArticleAide::valider()
{
    // Trimmed as in saisie, so a title of three spaces is refused instead of being returned empty.
    // The other fields are not checked.
    if (m_titre->texte().trimmed().isEmpty() || m_contenu->toPlainText().trimmed().isEmpty()) {
        m_erreur->setText(QStringLiteral("Titre et contenu obligatoires."));
        m_erreur->show();
        return;
    }
    accept();
}
