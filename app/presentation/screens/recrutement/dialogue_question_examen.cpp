/*
 * Edits an exam question in a dialog, either an existing one, whose values fill the fields, or a
 * new one with default values. The constructor builds the fields, valider() refuses to accept the
 * dialog while a text is missing, and saisie() builds a new question from the fields. The radio
 * buttons' ids are the positions of the options, which ties the checked answer to its text from
 * the filling to the reading.
 */
#include "app/presentation/screens/recrutement/dialogue_question_examen.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/domain/entities/themes_examen_dealer.h"
#include "app/domain/finance/calcul_tva.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"

namespace
{
constexpr int nombreOptions = 4;

// The position of the first option holding the correct answer's id; 0 when none does.
int positionBonneReponse(const AppQuestionExamen& question)
{
    for (int i = 0; i < question.options.size(); ++i)
        if (question.options[i].id == question.bonneReponseId)
            return i;
    return 0;
}
} // namespace

DialogueQuestionExamen::DialogueQuestionExamen(const std::optional<AppQuestionExamen>& existant,
                                               QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dialogueQuestionExamen"));
    setWindowTitle(existant ? QStringLiteral("Modifier la question") : QStringLiteral("Nouvelle question"));
    resize(600, 640);
    auto* colonne = new QVBoxLayout(this);
    colonne->setSpacing(8);
    ajouterTitreDialogue(this, colonne);

    QList<std::pair<QString, QString>> themes;
    for (const QString& t : themesExamenDealer())
        themes.append({t, t});
    // A theme written by an import outside the nine stays as it is unless another is chosen.
    if (existant && !themesExamenDealer().contains(existant->theme))
        themes.append({existant->theme, existant->theme});
    colonne->addWidget(
        champChoix(QStringLiteral("Thème"), QStringLiteral("choixTheme"), themes, &m_theme, this));
    m_theme->setCurrentIndex(
        qMax(0, m_theme->findData(existant ? existant->theme : themesExamenDealer().first())));

    m_enonce = champTexte(QStringLiteral("enonce"), QStringLiteral("Énoncé"), QString(),
                          existant ? existant->enonce : QString(), this);
    colonne->addWidget(m_enonce);
    auto* titreOptions = new QLabel(QStringLiteral("Options (cochez la bonne réponse)"), this);
    appliquerStyleTexte(titreOptions, AppTextStyles::texteCourant());
    colonne->addWidget(titreOptions);
    m_bonneReponse = new QButtonGroup(this);
    for (int i = 0; i < nombreOptions; ++i) {
        auto* ligne = new QHBoxLayout;
        auto* bouton = new QRadioButton(this);
        bouton->setObjectName(QStringLiteral("bonne_%1").arg(i));
        m_bonneReponse->addButton(bouton, i);
        ligne->addWidget(bouton, 0, Qt::AlignBottom);
        // An existing question with fewer than four options leaves the remaining fields empty, and
        // valider() then asks for them.
        const QString texte =
            existant && i < existant->options.size() ? existant->options[i].texte : QString();
        auto* option = champTexte(QStringLiteral("option_%1").arg(i),
                                  QStringLiteral("Option ") + QChar(u'A' + i), QString(), texte, this);
        m_options.append(option);
        ligne->addWidget(option, 1);
        colonne->addLayout(ligne);
    }
    m_bonneReponse->button(existant ? positionBonneReponse(*existant) : 0)->setChecked(true);
    m_points = champTexte(QStringLiteral("points"), QStringLiteral("Points"), QString(),
                          existant ? existant->points.texte() : QStringLiteral("1"), this);
    colonne->addWidget(m_points);
    // A new question has no such box, so m_actif stays null and saisie() takes the question as
    // active.
    if (existant) {
        m_actif = new QCheckBox(QStringLiteral("Active"), this);
        m_actif->setObjectName(QStringLiteral("actif"));
        m_actif->setChecked(existant->actif);
        colonne->addWidget(m_actif);
    }
    m_erreur = libelleErreur(QStringLiteral("erreurDialogue"), this);
    colonne->addWidget(m_erreur);
    colonne->addStretch(1);
    ajouterBoutonsDialogue(this, colonne, QStringLiteral("Enregistrer"), [this] { valider(); });
}

AppQuestionExamen DialogueQuestionExamen::saisie() const
{
    AppQuestionExamen q;
    q.theme = m_theme->currentData().toString();
    q.enonce = m_enonce->texte().trimmed();
    // Ids are renumbered "0" to "3" by position, whatever the existing question used. If its
    // correct answer had the id "b" in second place, the result has bonneReponseId "1", matching
    // the second option, so the pair stays consistent.
    for (int i = 0; i < nombreOptions; ++i)
        q.options.append({QString::number(i), m_options[i]->texte().trimmed()});
    // checkedId() is -1 when no button is checked, which gives option 0.
    q.bonneReponseId = QString::number(qMax(0, m_bonneReponse->checkedId()));
    // valider() does not check this field: a text that cannot be read as a number counts as 1
    // point here.
    q.points = lireNombrePoint(m_points->texte()).value_or(Nombre(qint64(1)));
    q.actif = !m_actif || m_actif->isChecked();
    return q;
}

void DialogueQuestionExamen::valider()
{
    // Spaces alone count as empty, in line with the trimming in saisie(). One missing text is
    // enough to keep the dialog open, with what was typed still in place.
    bool complet = !m_enonce->texte().trimmed().isEmpty();
    for (const AppTextField* option : m_options)
        complet = complet && !option->texte().trimmed().isEmpty();
    if (!complet) {
        m_erreur->setText(QStringLiteral("Énoncé et les 4 options sont obligatoires."));
        m_erreur->show();
        return;
    }
    accept();
}
