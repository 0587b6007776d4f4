/*
 * Holds the chosen period with its first and last day, and announces each choice. Predefined
 * periods are computed at once, while the custom one goes through a coroutine that waits for the
 * range dialog. The period and days are updated before the signal, so slots read the new values.
 */
#include "app/presentation/widgets/champs/choix_periode.h"

#include <QCoroSignal>

#include "platform/state/tache_detachee.h"

ChoixPeriode::ChoixPeriode(PeriodePredefinie initiale, std::function<QDate()> aujourdhui, QWidget* ecran)
    : QObject(ecran)
    , m_aujourdhui(std::move(aujourdhui))
    , m_ecran(ecran)
    , m_periode(initiale)
{
    std::tie(m_debut, m_fin) = bornesPeriode(m_periode, m_aujourdhui());
}

void ChoixPeriode::appliquer(PeriodePredefinie periode)
{
    if (periode == PeriodePredefinie::personnalisee) {
        if (!m_dialogue)
            lancerDetache(choisirIntervalle(), this);
        return;
    }
    m_periode = periode;
    // Today is asked for again on each choice, so choosing the same period after midnight moves
    // its bounds.
    std::tie(m_debut, m_fin) = bornesPeriode(periode, m_aujourdhui());
    emit appliquee();
}

QCoro::Task<> ChoixPeriode::choisirIntervalle()
{
    QPointer<ChoixPeriode> moi(this);
    QPointer<DialogueIntervalleDates> dialogue =
        new DialogueIntervalleDates(m_debut, m_fin, QDate(2020, 1, 1), QDate(2100, 1, 1), m_ecran);
    m_dialogue = dialogue;
    dialogue->open();
    const int resultat = co_await qCoro(dialogue.data(), &QDialog::finished);
    // Closing the screen during the wait can destroy this object and the dialog, so both are
    // checked first.
    if (!moi || !dialogue)
        co_return;
    const QDate debut = dialogue->debut();
    const QDate fin = dialogue->fin();
    m_dialogue.clear();
    dialogue->deleteLater();
    if (resultat != QDialog::Accepted)
        co_return;
    // The custom period is recorded only once the dialog is accepted, so until then the previous
    // one stays in force.
    m_periode = PeriodePredefinie::personnalisee;
    m_debut = debut;
    m_fin = fin;
    emit appliquee();
}
