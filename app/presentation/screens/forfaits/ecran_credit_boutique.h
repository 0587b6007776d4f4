#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

#include <QCoroTask>
#include <QPointer>
#include <QString>

#include "app/presentation/screens/reseau/textes_credit_boutique.h"
#include "platform/state/vue_observatrice.h"

class ForfaitRepository;
class QVBoxLayout;

// The frame of the active shop's plan and wallet screens: the title bar over the loading page until the
// screen is ready, then a scrolled page (named nomDefilement) that keeps its scroll across rebuilds; the
// busy state and the error of the writes to the plan repository.
class EcranCreditBoutique : public VueObservatrice
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(EcranCreditBoutique)

public:
    ~EcranCreditBoutique() override;

protected:
    EcranCreditBoutique(Conteneur& conteneur,
                        const QString& nomEcran,
                        const QString& titre,
                        const QString& nomDefilement,
                        QWidget* parent);

    virtual bool pret() const = 0;
    virtual QWidget* contenu(QWidget* parent) = 0;

    // Rebuilds the page.
    void afficher();

    template <typename R> struct ReussiteDe {
        using Type = std::function<void(const R&)>;
    };
    template <typename R> using Reussite = typename ReussiteDe<R>::Type;

    // Runs ecrire with the busy state shown, unless one runs already; its failure becomes the error
    // (texteEchec when it has no text of its own), else reussite runs; the page is rebuilt after.
    template <typename R>
    QCoro::Task<> executer(std::function<QCoro::Task<R>(std::shared_ptr<ForfaitRepository>)> ecrire,
                           QString texteEchec,
                           Reussite<R> reussite);

    std::shared_ptr<ForfaitRepository> depotForfaits() const;

    bool m_occupe = false;
    std::optional<QString> m_erreur;

private:
    template <typename R> struct ResultatDe {
        using Type = std::optional<R>;
    };

    QString m_nomDefilement;
    QVBoxLayout* m_colonne = nullptr;
    QPointer<QWidget> m_corps;
};

template <> struct EcranCreditBoutique::ReussiteDe<void> {
    using Type = std::function<void()>;
};
template <> struct EcranCreditBoutique::ResultatDe<void> {
    using Type = bool;
};

template <typename R>
QCoro::Task<>
EcranCreditBoutique::executer(std::function<QCoro::Task<R>(std::shared_ptr<ForfaitRepository>)> ecrire,
                              QString texteEchec,
                              Reussite<R> reussite)
{
    if (m_occupe)
        co_return;
    QPointer<EcranCreditBoutique> moi(this);
    m_occupe = true;
    afficher();
    typename ResultatDe<R>::Type resultat{};
    std::optional<QString> erreur;
    try {
        QCoro::Task<R> ecriture = ecrire(depotForfaits());
        if constexpr (std::is_void_v<R>) {
            co_await std::move(ecriture);
            resultat = true;
        } else {
            resultat = co_await std::move(ecriture);
        }
    } catch (...) {
        erreur = TextesCreditBoutique::messageEchec(std::current_exception(), texteEchec);
    }
    if (!moi)
        co_return;
    m_occupe = false;
    if (erreur) {
        m_erreur = erreur;
    } else {
        if constexpr (std::is_void_v<R>)
            reussite();
        else
            reussite(*resultat);
    }
    afficher();
}
