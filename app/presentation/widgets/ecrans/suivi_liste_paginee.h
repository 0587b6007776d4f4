#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QHBoxLayout>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTimer>

#include "app/core/services/rest/liste_rest_paginee.h"
#include "app/presentation/widgets/ecrans/boutons_actualiser_liste.h"
#include "app/presentation/widgets/ecrans/pied_voir_plus.h"
#include "platform/state/abonnement.h"
#include "platform/state/tache_detachee.h"

// What a screen follows of a paginated REST list: one list per key, its first page read once the
// screen's frame is painted, a refresh button in the title bar, the rows received and the read error
// while nothing was received. A stream that failed says nothing more: after a later successful read it
// is followed again. `afficher` is called on every change.
template <typename T> class SuiviListePaginee
{
public:
    using Fabrique = std::function<std::shared_ptr<ListeRestPaginee<T>>()>;

    SuiviListePaginee(QWidget* ecran, QString nomActualiser, std::function<void()> afficher)
        : m_ecran(ecran)
        , m_nomActualiser(std::move(nomActualiser))
        , m_afficher(std::move(afficher))
    {
    }
    ~SuiviListePaginee() { fermer(); }
    SuiviListePaginee(const SuiviListePaginee&) = delete;
    SuiviListePaginee& operator=(const SuiviListePaginee&) = delete;

    // Installs the list `fabrique` makes unless the one of `cle` is already followed; true when a new
    // list was installed.
    bool installer(const QString& cle, QHBoxLayout* barre, const Fabrique& fabrique)
    {
        if (m_liste && cle == m_cle)
            return false;
        std::shared_ptr<ListeRestPaginee<T>> nouvelle = fabrique();
        fermer();
        m_liste = nouvelle;
        m_cle = cle;
        suivre();
        m_actualiser = new BoutonActualiserPagine(m_liste, barre->parentWidget());
        m_actualiser->setObjectName(m_nomActualiser);
        barre->addWidget(m_actualiser);
        QTimer::singleShot(0, m_ecran, [this, nouvelle] {
            if (m_liste == nouvelle)
                lancerDetache(nouvelle->actualiser(), m_ecran);
        });
        return true;
    }

    void fermer()
    {
        m_suivi.annuler();
        m_suiviEtat.annuler();
        if (m_liste)
            m_liste->fermer();
        m_liste.reset();
        m_cle.clear();
        m_recues.reset();
        m_erreurLecture.reset();
        if (m_actualiser)
            m_actualiser->deleteLater();
        m_actualiser.clear();
    }

    // "Voir plus" below the installed list.
    PiedVoirPlus* piedVoirPlus(QWidget* parent) const
    {
        const std::shared_ptr<ListeRestPaginee<T>> liste = m_liste;
        return new PiedVoirPlus(
            liste->etat().flux(), [liste] { lancerDetache(liste->voirPlus()); }, parent);
    }

    const std::shared_ptr<ListeRestPaginee<T>>& liste() const { return m_liste; }
    const std::optional<QList<T>>& recues() const { return m_recues; }
    const std::optional<QString>& erreurLecture() const { return m_erreurLecture; }

private:
    void suivre()
    {
        m_suivi = m_liste->flux().ecouter(
            [this](const QList<T>& elements) {
                m_recues = elements;
                m_erreurLecture.reset();
                m_afficher();
            },
            [this](std::exception_ptr echec) {
                if (!m_recues)
                    m_erreurLecture = FirestoreRestLectureService::messageErreur(echec);
                m_afficher();
            });
        m_suiviEtat = m_liste->etat().flux().ecouter([this](const EtatListePaginee& etat) {
            if (m_erreurLecture && !etat.enCours && !etat.erreur)
                suivre();
        });
    }

    QWidget* m_ecran;
    QString m_nomActualiser;
    std::function<void()> m_afficher;
    std::shared_ptr<ListeRestPaginee<T>> m_liste;
    QString m_cle;
    Abonnement m_suivi;
    Abonnement m_suiviEtat;
    std::optional<QList<T>> m_recues;
    std::optional<QString> m_erreurLecture;
    QPointer<QWidget> m_actualiser;
};
