#include "app/core/utils/texte/recherche_differee.h"

RechercheDifferee::RechercheDifferee(QObject* parent, int delaiMs)
    : QObject(parent)
{
    m_attente.setSingleShot(true);
    m_attente.setInterval(delaiMs);
    connect(&m_attente, &QTimer::timeout, this, &RechercheDifferee::echue);
}

void RechercheDifferee::relancer()
{
    m_attente.start();
}

void RechercheDifferee::annuler()
{
    m_attente.stop();
}

bool RechercheDifferee::enAttente() const
{
    return m_attente.isActive();
}

quint64 RechercheDifferee::nouvelleRequete()
{
    return ++m_compteur;
}

bool RechercheDifferee::estCourante(quint64 numero) const
{
    return numero == m_compteur;
}
