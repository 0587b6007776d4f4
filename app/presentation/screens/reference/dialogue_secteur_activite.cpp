/*
 * Edits the name and status of one activity sector. The sector given to the constructor only sets
 * the texts and starting values and is not kept, so the caller must remember which one it is
 * editing. The confirm button goes through valider(), and the results are then read from the
 * widgets.
 */
#include "app/presentation/screens/reference/dialogue_secteur_activite.h"

#include <QComboBox>
#include <QLabel>
#include <QVBoxLayout>

#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"

DialogueSecteurActivite::DialogueSecteurActivite(const std::optional<AppSecteurActivite>& secteur,
                                                 QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dialogueSecteur"));
    setWindowTitle(secteur ? QStringLiteral("Modifier le secteur") : QStringLiteral("Nouveau secteur"));
    auto* disposition = new QVBoxLayout(this);

    ajouterTitreDialogue(this, disposition);

    m_nom = new AppTextField(QStringLiteral("Nom"), this);
    m_nom->setObjectName(QStringLiteral("nom"));
    m_nom->definirIndication(QStringLiteral("Ex : Commerce général"));
    if (secteur)
        m_nom->definirTexte(secteur->nom);
    disposition->addWidget(m_nom);

    disposition->addWidget(
        champChoix(QStringLiteral("Statut"), QStringLiteral("statut"), entreesStatut(), &m_statut, this));
    // Index 1 must be the inactive entry of entreesStatut(); a creation starts on index 0, the
    // active one.
    m_statut->setCurrentIndex(secteur && !secteur->actif ? 1 : 0);

    m_erreur = libelleErreur(QStringLiteral("erreurDialogue"), this);
    disposition->addWidget(m_erreur);

    ajouterBoutonsDialogue(this, disposition,
                           secteur ? QStringLiteral("Enregistrer") : QStringLiteral("Créer"),
                           [this] { valider(); });
}

QString DialogueSecteurActivite::nom() const
{
    return m_nom->texte().trimmed();
}

QString DialogueSecteurActivite::statut() const
{
    return statutChoisi(m_statut);
}

void DialogueSecteurActivite::valider()
{
    // Tested through nom(), so a name of spaces only counts as empty and the dialog stays open.
    if (nom().isEmpty()) {
        m_erreur->setText(QStringLiteral("Le nom est requis."));
        m_erreur->show();
        return;
    }
    accept();
}
