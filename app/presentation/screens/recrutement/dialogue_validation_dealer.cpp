/*
 * Asks which active actor, if one, becomes the parent of a candidate being accepted as dealer. The
 * constructor fills the drop-down with label and id pairs, so the id travels as item data, and
 * parentChoisi reads it back once the dialog is accepted.
 */
#include "app/presentation/screens/recrutement/dialogue_validation_dealer.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

#include "app/core/repositories/recrutement/candidats_reseau_repository.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"

DialogueValidationDealer::DialogueValidationDealer(const QString& nom,
                                                   const std::optional<QString>& code,
                                                   const QString& suggestion,
                                                   const QList<AppActeurActif>& acteurs,
                                                   const std::optional<QString>& parentPreselectionne,
                                                   QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dialogueValidationDealer"));
    setWindowTitle(QStringLiteral("Valider ") + nom + QStringLiteral(" en Dealer"));
    setMinimumWidth(420);
    auto* disposition = new QVBoxLayout(this);
    ajouterTitreDialogue(this, disposition);
    if (code)
        disposition->addWidget(texteEcran(
            QStringLiteral("Code saisi à la candidature : ") + *code + QStringLiteral(" — ") + suggestion,
            QStringLiteral("ligneCodeSaisi"), AppTextStyles::texteCourant(), this));
    // The empty choice must stay at index 0, since parentChoisi takes index 0 to mean no parent.
    QList<std::pair<QString, QString>> entrees{{QStringLiteral("Aucun (dealer sans parrain)"), QString()}};
    for (const AppActeurActif& a : acteurs)
        entrees.append({a.libelle(), a.id});
    disposition->addWidget(champChoix(QStringLiteral("Parent (optionnel)"), QStringLiteral("choixParent"),
                                      entrees, &m_parent, this));
    // An id missing from the list makes findData return -1, which clears the selection;
    // parentChoisi then answers none, as it does for the first entry.
    if (parentPreselectionne)
        m_parent->setCurrentIndex(m_parent->findData(*parentPreselectionne));
    ajouterBoutonsDialogue(this, disposition, QStringLiteral("Valider en Dealer"), [this] { accept(); });
}

std::optional<QString> DialogueValidationDealer::parentChoisi() const
{
    const QString id = m_parent->currentData().toString();
    // Covers both the first entry (0) and no selection (-1); the empty-id test also turns away an
    // actor listed without an id.
    if (m_parent->currentIndex() <= 0 || id.isEmpty())
        return std::nullopt;
    return id;
}
