/*
 * Keeps one reachable or unreachable state, fed by the reports of answers and failures. Only a
 * real change of state goes further: it starts or stops the probe timer, then notifies the
 * listeners. The probe's own outcome has to come back through the same two reports, since the
 * timer only launches it.
 */
#include "platform/cloud/joignabilite.h"

#include <QDebug>

Joignabilite::Joignabilite(QObject* parent)
    : QObject(parent)
{
    // The probe is read at each tick, so it can be set or replaced after construction; without
    // one, the tick does nothing.
    connect(&m_minuterie, &QTimer::timeout, this, [this] {
        if (m_sonde) {
            m_sonde();
        }
    });
}

Flux<bool> Joignabilite::flux() const
{
    // The stream can be listened to after this object is gone: the guarded pointer then skips the
    // initial value.
    QPointer<const Joignabilite> moi(this);
    Flux<bool> changements = m_changements.flux();
    return Flux<bool>([moi, changements](Flux<bool>::Observateur o) {
        if (moi) {
            o.valeur(moi->m_joignable);
        }
        return changements.ecouter(o.valeur, o.erreur, o.fin);
    });
}

void Joignabilite::signalerReponse()
{
    changer(true);
}

void Joignabilite::signalerEchec()
{
    changer(false);
}

void Joignabilite::definirSonde(std::function<void()> sonde, int intervalleSondeMs)
{
    m_sonde = std::move(sonde);
    m_minuterie.setInterval(intervalleSondeMs);
}

void Joignabilite::changer(bool joignable)
{
    // Repeated reports stop here. Three failures in a row emit false once and do not restart the
    // timer, which would push the next probe back each time.
    if (joignable == m_joignable) {
        return;
    }
    // The state is stored before the emission, so a listener that calls joignable() reads the new
    // value.
    m_joignable = joignable;
    if (joignable) {
        m_minuterie.stop();
        qInfo() << "Kit : le serveur répond de nouveau.";
    } else {
        m_minuterie.start();
        qWarning() << "Kit : le serveur ne répond pas.";
    }
    m_changements.emettre(joignable);
}
