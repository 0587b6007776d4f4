#pragma once

#include <exception>
#include <memory>
#include <optional>

#include <QCoroSignal>
#include <QCoroTask>
#include <QObject>

// Tells the awaiters of a shared result that it has ended.
class FinResultatPartage final : public QObject
{
    Q_OBJECT

signals:
    void termine();
};

// One pending read with many awaiters: the task runs once, from construction (QCoro tasks start at once),
// and its value or its failure is kept for every awaiter, before and after it ends. Copies share the read.
template <typename T> class ResultatPartage final
{
public:
    explicit ResultatPartage(QCoro::Task<T> tache)
        : m_etat(std::make_shared<Etat>())
    {
        executer(m_etat, std::move(tache));
    }

    // The value, or the failure rethrown.
    QCoro::Task<T> attendre() const
    {
        const std::shared_ptr<Etat> etat = m_etat;
        if (!etat->fini)
            co_await qCoro(&etat->fin, &FinResultatPartage::termine);
        if (etat->erreur)
            std::rethrow_exception(etat->erreur);
        // A copy: QCoro's return_value moves from any non-const lvalue it is given.
        T copie = *etat->valeur;
        co_return copie;
    }

    bool fini() const { return m_etat->fini; }

private:
    struct Etat {
        FinResultatPartage fin;
        std::optional<T> valeur;
        std::exception_ptr erreur;
        bool fini = false;
    };

    // Never throws; left running when its task object goes.
    static QCoro::Task<> executer(std::shared_ptr<Etat> etat, QCoro::Task<T> tache)
    {
        try {
            etat->valeur.emplace(co_await std::move(tache));
        } catch (...) {
            etat->erreur = std::current_exception();
        }
        etat->fini = true;
        emit etat->fin.termine();
    }

    std::shared_ptr<Etat> m_etat;
};
