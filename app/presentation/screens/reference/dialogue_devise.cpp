/*
 * Presents the form that creates or edits a currency and keeps the answers for its caller, without
 * saving anything itself. The optional currency passed to the constructor selects the mode: it
 * fills the fields and locks the code, while its absence gives defaults. The main button runs
 * valider, which shows an error and stays open or accepts the dialog. The accessors then turn the
 * state of the widgets into the values to save.
 */
#include "app/presentation/screens/reference/dialogue_devise.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"

namespace
{

// The decimals as typed, none when the trimmed text is not an integer.
std::optional<int> decimalesSaisies(const QString& texte)
{
    // " 2 " gives 2, while "2,5", "abc" and an empty text give none.
    bool ok = false;
    const int decimales = texte.trimmed().toInt(&ok);
    return ok ? std::optional<int>(decimales) : std::nullopt;
}

} // namespace

DialogueDevise::DialogueDevise(const std::optional<AppDevise>& devise, QWidget* parent)
    : QDialog(parent)
    , m_devise(devise)
{
    setObjectName(QStringLiteral("dialogueDevise"));
    setWindowTitle(devise ? QStringLiteral("Modifier la devise") : QStringLiteral("Nouvelle devise"));
    auto* disposition = new QVBoxLayout(this);
    ajouterTitreDialogue(this, disposition);

    m_code = champTexte(QStringLiteral("code"), QStringLiteral("Code (ISO, ex : XAF)"),
                        QStringLiteral("Ex : XAF"), devise ? devise->code : QString(), this);
    // The code tells which currency a modification applies to, so it can be typed only at
    // creation.
    m_code->setEnabled(!devise);
    disposition->addWidget(m_code);
    m_nom = champTexte(QStringLiteral("nom"), QStringLiteral("Nom"), QStringLiteral("Ex : Franc CFA (BEAC)"),
                       devise ? devise->nom : QString(), this);
    disposition->addWidget(m_nom);
    m_symbole = champTexte(QStringLiteral("symbole"), QStringLiteral("Symbole"), QStringLiteral("Ex : FCFA"),
                           devise ? devise->symbole : QString(), this);
    disposition->addWidget(m_symbole);
    disposition->addWidget(champChoix(QStringLiteral("Position du symbole"), QStringLiteral("position"),
                                      {{QStringLiteral("Avant le montant"), QStringLiteral("avant")},
                                       {QStringLiteral("Après le montant"), QStringLiteral("apres")}},
                                      &m_position, this));
    // The indexes follow the order of the entries just above. A new currency, or a stored position
    // other than "avant", selects "apres".
    m_position->setCurrentIndex(devise && devise->positionSymbole == QLatin1String("avant") ? 0 : 1);
    m_decimales =
        champTexte(QStringLiteral("decimales"), QStringLiteral("Décimales"), QStringLiteral("0 ou 2"),
                   devise ? QString::number(devise->decimales) : QStringLiteral("0"), this);
    disposition->addWidget(m_decimales);
    m_separateur = champTexte(QStringLiteral("separateur"), QStringLiteral("Séparateur de milliers"),
                              QStringLiteral("Ex : espace ou virgule"),
                              devise ? devise->separateurMilliers : QStringLiteral(" "), this);
    disposition->addWidget(m_separateur);
    disposition->addWidget(
        champChoix(QStringLiteral("Statut"), QStringLiteral("statut"), entreesStatut(), &m_statut, this));
    // Relies on the order of entreesStatut(): index 1 for an existing inactive currency, 0 in the
    // other cases, a new currency included.
    m_statut->setCurrentIndex(devise && !devise->actif ? 1 : 0);

    m_erreur = libelleErreur(QStringLiteral("erreurDialogue"), this);
    disposition->addWidget(m_erreur);
    ajouterBoutonsDialogue(this, disposition,
                           devise ? QStringLiteral("Enregistrer") : QStringLiteral("Créer"),
                           [this] { valider(); });
}

QString DialogueDevise::code() const
{
    // An existing currency returns its stored code untouched, without the upper-casing; at
    // creation, " xaf " becomes "XAF".
    return m_devise ? m_devise->code : m_code->texte().trimmed().toUpper();
}

QString DialogueDevise::nom() const
{
    return m_nom->texte().trimmed();
}

QString DialogueDevise::symbole() const
{
    return m_symbole->texte().trimmed();
}

int DialogueDevise::decimales() const
{
    // Text that is not an integer counts as 0 decimals.
    return decimalesSaisies(m_decimales->texte()).value_or(0);
}

QString DialogueDevise::separateurMilliers() const
{
    // Not trimmed, unlike the other texts: a single space is a legitimate separator, and the
    // default one, which trimming would turn into an empty string.
    return m_separateur->texte();
}

QString DialogueDevise::positionSymbole() const
{
    const QString valeur = m_position->currentData().toString();
    // Covers a combo box without a current entry, whose data is empty, with the same default as
    // the constructor.
    return valeur.isEmpty() ? QStringLiteral("apres") : valeur;
}

QString DialogueDevise::statut() const
{
    return statutChoisi(m_statut);
}

void DialogueDevise::valider()
{
    std::optional<QString> erreur;
    const std::optional<int> saisies = decimalesSaisies(m_decimales->texte());
    // Only the first failing rule is reported, the required fields before the range. For the
    // decimals, 0 and 6 pass while -1 and 7 are refused.
    if (m_code->texte().trimmed().isEmpty() || nom().isEmpty())
        erreur = QStringLiteral("Code et nom requis.");
    else if (saisies && (*saisies < 0 || *saisies > 6))
        erreur = QStringLiteral("Les décimales doivent être comprises entre 0 et 6.");
    // On an error the dialog stays open with the input intact, so the accessors are read after
    // acceptance only for values that passed these checks.
    if (erreur) {
        m_erreur->setText(*erreur);
        m_erreur->show();
        return;
    }
    accept();
}
