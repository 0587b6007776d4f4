/*
 * Lets the user pick one record from a list that may still be loading when the dialog opens. The
 * dialog is built first with a progress line, then a detached coroutine awaits the list and fills
 * the layout while the caller waits for the dialog to close. Both sides share the choice through a
 * shared pointer, and guarded pointers tell the filling side whether the dialog still exists.
 */
#include <memory>

#include <QDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/presentation/screens/demandes/panneau_traitement.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/dialogues.h"

namespace
{

// Puts the loaded list, or the failure or empty text, in place of the progress line.
QCoro::Task<> remplir(QPointer<QDialog> dialogue,
                      QPointer<QVBoxLayout> contenu,
                      QCoro::Task<QList<EntreeRattachable>> liste,
                      QString texteEchec,
                      QString texteVide,
                      std::shared_ptr<std::optional<EntreeRattachable>> choix)
{
    // Stays unset when the load throws, which keeps a failed load apart from a list that loaded
    // with no entries.
    std::optional<QList<EntreeRattachable>> entrees;
    try {
        entrees = co_await std::move(liste);
    } catch (const std::exception&) {
    }
    // The user may close the dialog while the list is loading; its widgets must not be touched
    // once they are gone.
    if (!dialogue || !contenu)
        co_return;
    delete dialogue->findChild<QLabel*>(QStringLiteral("chargementRattachable"));
    if (!entrees || entrees->isEmpty()) {
        contenu->addWidget(lignePanneau(entrees ? texteVide : texteEchec, dialogue,
                                        AppTextStyles::texteCourant(), QStringLiteral("texteRattachable")));
        co_return;
    }
    for (const EntreeRattachable& entree : *entrees) {
        QPushButton* b = boutonTextePanneau(entree.titre + QStringLiteral("\n") + entree.sousTitre,
                                            QStringLiteral("entreeRattachable"), dialogue);
        b->setStyleSheet(QStringLiteral("text-align: left;"));
        // The entry is captured by copy because the list ends with this coroutine, before the
        // click. The choice is stored before accept(), since closing the dialog lets the waiting
        // side read it.
        QObject::connect(b, &QPushButton::clicked, dialogue, [dialogue, choix, entree] {
            *choix = entree;
            dialogue->accept();
        });
        contenu->addWidget(b);
    }
}

} // namespace

QCoro::Task<std::optional<EntreeRattachable>> choisirRattachable(QWidget* parent,
                                                                 QString titre,
                                                                 QCoro::Task<QList<EntreeRattachable>> liste,
                                                                 QString texteEchec,
                                                                 QString texteVide)
{
    QPointer<QDialog> dialogue = new QDialog(parent);
    dialogue->setObjectName(QStringLiteral("dialogueRattachable"));
    dialogue->setWindowTitle(titre);
    dialogue->setFixedWidth(360);
    auto* colonne = new QVBoxLayout(dialogue);
    colonne->addWidget(lignePanneau(titre, dialogue, AppTextStyles::sousTitre()));
    auto* contenu = new QVBoxLayout;
    contenu->addWidget(lignePanneau(QStringLiteral("Chargement..."), dialogue, AppTextStyles::texteLeger(),
                                    QStringLiteral("chargementRattachable")));
    colonne->addLayout(contenu);
    QPushButton* fermer =
        boutonTextePanneau(QStringLiteral("Fermer"), QStringLiteral("fermerRattachable"), dialogue);
    QObject::connect(fermer, &QPushButton::clicked, dialogue, &QDialog::reject);
    colonne->addWidget(fermer, 0, Qt::AlignRight);
    auto choix = std::make_shared<std::optional<EntreeRattachable>>();
    // Started without being awaited here, so that a slow list doesn't delay the opening of the
    // dialog.
    lancerDetache(
        remplir(dialogue, contenu, std::move(liste), std::move(texteEchec), std::move(texteVide), choix),
        dialogue);
    const int resultat = co_await ouvrirEtAttendre(dialogue);
    if (dialogue)
        dialogue->deleteLater();
    // Only an entry's button accepts the dialog; "Fermer" rejects it and gives no choice.
    if (resultat != QDialog::Accepted)
        co_return std::nullopt;
    co_return *choix;
}
