#pragma once

#include <QObject>
#include <QTimer>

// A search typed in a field: a wait restarted on every change, and a request counter that tells
// whether an answer still belongs to the latest search (answers may come back in any order).
class RechercheDifferee : public QObject
{
    Q_OBJECT

public:
    explicit RechercheDifferee(QObject* parent = nullptr, int delaiMs = 400);

    // Starts the wait again; `echue` follows once it runs out without another change.
    void relancer();
    void annuler();
    bool enAttente() const;

    // Numbers a new request; its answer is kept only while `estCourante` holds for that number.
    quint64 nouvelleRequete();
    bool estCourante(quint64 numero) const;

Q_SIGNALS:
    void echue();

private:
    QTimer m_attente;
    quint64 m_compteur = 0;
};
