/*
 * Opens a time picker without blocking and hands the result to a callback. The dialogue deletes
 * itself on closing, so the caller has nothing to keep or release.
 */
#include "app/presentation/widgets/dialogues/dialogue_heure.h"

#include <QDialog>
#include <QLocale>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "app/presentation/widgets/dialogues/elements_dialogue.h"

void choisirHeure(QWidget* parent, const QTime& initiale, std::function<void(const QTime&)> choisie)
{
    auto* dialogue = new QDialog(parent);
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->setObjectName(QStringLiteral("dialogueHeure"));
    auto* colonne = new QVBoxLayout(dialogue);
    auto* heure = new QTimeEdit(initiale, dialogue);
    heure->setObjectName(QStringLiteral("choixHeure"));
    heure->setDisplayFormat(QLocale::system().timeFormat(QLocale::ShortFormat));
    colonne->addWidget(heure);
    // The time is read while the field surely exists, and the dialogue is closed before choisie
    // runs, so the callback may open another one.
    ajouterBoutonsDialogue(dialogue, colonne, QStringLiteral("OK"), [dialogue, heure, choisie] {
        const QTime t = heure->time();
        dialogue->accept();
        // Drops the seconds: 14:05:37 is passed on as 14:05:00.
        choisie(QTime(t.hour(), t.minute()));
    });
    dialogue->open();
}
