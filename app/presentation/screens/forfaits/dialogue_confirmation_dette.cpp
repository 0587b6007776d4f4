/*
 * Shows a message, runs the caller's asynchronous action on confirmation and closes as accepted
 * only if that action ends without an exception. confirmer() drives the run through two members,
 * m_enCours and m_erreur, and actualiser() turns them into the state of the label, the indicator
 * and the buttons. After a failure the dialog stays open, so the same action can be started again.
 */
#include "app/presentation/screens/forfaits/dialogue_confirmation_dette.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QVBoxLayout>

#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/state/tache_detachee.h"
#include "platform/values/texte_erreur.h"

DialogueConfirmationDette::DialogueConfirmationDette(const QString& message, Action action, QWidget* parent)
    : QDialog(parent)
    , m_action(std::move(action))
{
    setObjectName(QStringLiteral("dialogueConfirmationDette"));
    setWindowTitle(QStringLiteral("Confirmer l'envoi en dette"));
    setModal(true);
    auto* disposition = new QVBoxLayout(this);
    ajouterTitreDialogue(this, disposition);
    disposition->addWidget(
        texteEcran(message, QStringLiteral("texteConfirmation"), AppTextStyles::texteCourant(), this));
    m_texteErreur = libelleErreur(QStringLiteral("erreurConfirmation"), this);
    disposition->addWidget(m_texteErreur);
    m_indicateur = indicateurProgression(this, QStringLiteral("indicateurConfirmation"));
    disposition->addWidget(m_indicateur, 0, Qt::AlignHCenter);
    auto* boutons = new QHBoxLayout;
    boutons->addStretch(1);
    m_annuler = new SecondaryButton(QStringLiteral("Annuler"), {}, this);
    m_annuler->setObjectName(QStringLiteral("annuler"));
    boutons->addWidget(m_annuler);
    m_confirmer = new PrimaryButton(QStringLiteral("Confirmer"), {}, this);
    m_confirmer->setObjectName(QStringLiteral("confirmer"));
    boutons->addWidget(m_confirmer);
    disposition->addLayout(boutons);
    setMinimumWidth(440);
    actualiser();
}

void DialogueConfirmationDette::reject()
{
    // Qt also routes the window's close button through reject(), so this one test covers that
    // button, Esc and "Annuler" during a run.
    if (!m_enCours)
        QDialog::reject();
}

QCoro::Task<> DialogueConfirmationDette::confirmer()
{
    if (m_enCours)
        co_return;
    m_enCours = true;
    m_erreur.reset();
    actualiser();
    QPointer<DialogueConfirmationDette> moi(this);
    // The copy lives in the coroutine's frame, so the callable and what it captured last until the
    // action ends, even if the dialog is destroyed meanwhile.
    const Action action = m_action;
    std::optional<QString> erreur;
    try {
        co_await action();
    } catch (...) {
        erreur = texteErreur(std::current_exception());
    }
    // The dialog may have been destroyed during the wait; from here on members are used, so this
    // test must come first.
    if (!moi)
        co_return;
    m_enCours = false;
    if (!erreur) {
        accept();
        co_return;
    }
    m_erreur = erreur;
    actualiser();
}

void DialogueConfirmationDette::actualiser()
{
    m_texteErreur->setText(m_erreur.value_or(QString()));
    m_texteErreur->setVisible(m_erreur.has_value());
    m_indicateur->setVisible(m_enCours);
    m_confirmer->setText(m_erreur ? QStringLiteral("Réessayer") : QStringLiteral("Confirmer"));
    // Both buttons lose their action during a run and get it back only on a later call, so a
    // failed run must reset m_enCours before calling this method or the dialog could no longer be
    // used.
    if (m_enCours) {
        m_annuler->definirAction({});
        m_confirmer->definirAction({});
        return;
    }
    m_annuler->definirAction([this] { reject(); });
    m_confirmer->definirAction([this] { lancerDetache(confirmer(), this); });
}
