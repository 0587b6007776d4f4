/*
 * Shows a modal message and returns which button ended it. The caller awaits afficherAvis, whose
 * click handlers record the button's name and accept the dialog, which resumes the coroutine.
 */
#include "app/presentation/widgets/boutique/dialogue_avis.h"

#include <memory>

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/ui/dialogues.h"

namespace
{
// QDialog routes Esc and a window close through reject; with an empty override neither ends the
// dialog, leaving accept as the way out.
class DialogueAvis final : public QDialog
{
public:
    using QDialog::QDialog;

    void reject() override {}
};
} // namespace

QCoro::Task<QString> afficherAvis(QWidget* parent, OptionsAvis options)
{
    QPointer<QDialog> dialogue = new DialogueAvis(parent);
    dialogue->setObjectName(options.nom);
    dialogue->setWindowTitle(options.titre);
    dialogue->setWindowFlag(Qt::WindowCloseButtonHint, false);
    auto* colonne = new QVBoxLayout(dialogue);
    if (!options.titre.isEmpty())
        colonne->addWidget(
            texteEcran(options.titre, QStringLiteral("titreAvis"), AppTextStyles::sousTitre(), dialogue));
    colonne->addWidget(
        texteEcran(options.texte, QStringLiteral("texteAvis"), AppTextStyles::texteCourant(), dialogue));
    // Held jointly by the coroutine and the handlers, so it outlives the dialog; it stays empty if
    // no button was pressed.
    auto choix = std::make_shared<QString>();
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    for (qsizetype i = 0; i < options.boutons.size(); ++i) {
        const auto& [nom, libelle] = options.boutons.at(i);
        auto* bouton = new QPushButton(libelle, dialogue);
        bouton->setObjectName(nom);
        // With three buttons, the one at index 2 answers Enter.
        bouton->setDefault(i == options.boutons.size() - 1);
        QObject::connect(bouton, &QPushButton::clicked, dialogue, [d = dialogue.data(), choix, nom = nom] {
            *choix = nom;
            d->accept();
        });
        boutons->addWidget(bouton);
    }
    colonne->addLayout(boutons);
    co_await ouvrirEtAttendre(dialogue);
    // Null here when the parent was destroyed during the wait and took the dialog with it.
    if (dialogue)
        dialogue->deleteLater();
    co_return *choix;
}
