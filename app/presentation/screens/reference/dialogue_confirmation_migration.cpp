/*
 * Asks for a typed word before a migration is applied, and reports the decision only through the
 * dialog's result: it writes nothing itself, and the two counts are just displayed. The same test,
 * confirmationMigrationValide, governs both the state of the button and the final acceptance.
 */
#include "app/presentation/screens/reference/dialogue_confirmation_migration.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/domain/pays/confirmation_migration_pays.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/app_text_field.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/money/textes_rapport.h"

DialogueConfirmationMigration::DialogueConfirmationMigration(qint64 boutiques,
                                                             qint64 acteurs,
                                                             QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("dialogueConfirmation"));
    setWindowTitle(QStringLiteral("Appliquer la migration"));
    auto* disposition = new QVBoxLayout(this);
    ajouterTitreDialogue(this, disposition);
    // Counts of 3 and 12 give the lines "3 boutique(s)" and "12 acteur(s) du réseau".
    ajouterTexte(disposition, QStringLiteral("Le champ pays_code va être écrit sur :\n• ") +
                                  QString::number(boutiques) + QStringLiteral(" boutique(s)\n• ") +
                                  QString::number(acteurs) + QStringLiteral(" acteur(s) du réseau"))
        ->setObjectName(QStringLiteral("resumeEcritures"));
    ajouterTexte(disposition,
                 QStringLiteral("Aucun autre champ n'est modifié (ni le nom du pays, ni la date de "
                                "modification). Cette action écrit sur des comptes réels."));
    ajouterTexte(disposition, QStringLiteral("Tapez MIGRER pour confirmer."));
    m_confirmation = champTexte(QStringLiteral("confirmation"), QStringLiteral("Confirmation"),
                                QStringLiteral("MIGRER"), QString(), this);
    disposition->addWidget(m_confirmation);
    // The text is tested again on acceptance, so accept() does not rely on the button state alone.
    ajouterBoutonsDialogue(this, disposition, QStringLiteral("Appliquer"), [this] {
        if (confirmationMigrationValide(m_confirmation->texte()))
            accept();
    });
    // The button is created by the call above and found by its object name, so this lookup must
    // stay after it; a different name would give a null pointer, dereferenced on the next line.
    m_appliquer = findChild<BoutonApp*>(QStringLiteral("valider"));
    // textChanged fires only on a change, so the initial state has to be set by hand.
    m_appliquer->setEnabled(false);
    connect(m_confirmation->saisie(), &QLineEdit::textChanged, this,
            [this](const QString& texte) { m_appliquer->setEnabled(confirmationMigrationValide(texte)); });
}
