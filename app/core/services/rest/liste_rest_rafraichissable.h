/*
 * Runs one loader that returns the whole list, keeps the last good result and publishes items and
 * loading state on separate streams. Calls to refresh that overlap share the same run. A failure
 * after a first success changes only the state, so the items already shown remain.
 */
#pragma once

#include <functional>
#include <memory>

#include <QDebug>
#include <QList>

#include "app/core/services/rest/etat_listes_rest.h"
#include "app/core/services/rest/firestore_rest_lecture_service.h"
#include "app/core/services/rest/nom_type_erreur.h"
#include "platform/state/tache_partagee.h"

template <typename T> struct ResultatChargement {
    QList<T> elements;
    int limite = 0;
    bool limiteAtteinte = false;
};

// A list read whole by one loader and refreshed on demand. Made with std::make_shared.
template <typename T>
class ListeRestRafraichissable : public SourceRestRafraichissable,
                                 public std::enable_shared_from_this<ListeRestRafraichissable<T>>
{
public:
    using Chargeur = std::function<QCoro::Task<ResultatChargement<T>>()>;

    explicit ListeRestRafraichissable(Chargeur chargeur)
        : m_chargeur(std::move(chargeur))
    {
    }

    Flux<QList<T>> flux() const { return fluxDepuisCourant(m_elements, m_erreur, m_emetteur.flux()); }
    const ValeurEcoutable<EtatListeRest>& etat() const { return m_etat; }
    const std::optional<QList<T>>& elements() const { return m_elements; }

    QCoro::Task<void> actualiser() override
    {
        auto soi = this->shared_from_this();
        // A new load starts only when none is running; otherwise the caller waits for the current
        // one and gets its result, even if the data changed after that load began.
        if (!m_enVol.valide() || m_enVol.terminee())
            m_enVol = TachePartagee<bool>(charger(soi));
        const TachePartagee<bool> enCours = m_enVol;
        co_await enCours.attendre();
    }

    void fermer() override
    {
        m_ferme = true;
        m_emetteur.terminer();
        m_etat.fermer();
    }

private:
    // Static, with the list passed as a shared pointer: the coroutine's own copy keeps the list
    // alive until the load ends.
    static QCoro::Task<bool> charger(std::shared_ptr<ListeRestRafraichissable> soi)
    {
        // The former limit values are carried through the loading and failure states, since only a
        // successful load brings new ones.
        const EtatListeRest avant = soi->m_etat.valeur();
        soi->m_etat.publier({true, std::nullopt, avant.limiteAtteinte, avant.limite});
        std::exception_ptr echec;
        ResultatChargement<T> resultat;
        try {
            resultat = co_await soi->m_chargeur();
        } catch (...) {
            echec = std::current_exception();
        }
        // The list may have been closed during the wait, and its streams are then already ended.
        if (soi->m_ferme)
            co_return false;
        if (echec) {
            qDebug().noquote() << QStringLiteral("Lecture REST en échec : ") + nomTypeErreur(echec);
            // Only a list that has never loaded passes the failure to its stream; it is also kept
            // in m_erreur for those who call flux() later.
            if (!soi->m_elements) {
                soi->m_erreur = echec;
                soi->m_emetteur.echouer(echec);
            }
            soi->m_etat.publier({false, FirestoreRestLectureService::messageErreur(echec),
                                 avant.limiteAtteinte, avant.limite});
            co_return false;
        }
        soi->m_elements = resultat.elements;
        // Clears an earlier failure so that new subscribers start from the items.
        soi->m_erreur = nullptr;
        soi->m_emetteur.emettre(*soi->m_elements);
        soi->m_etat.publier({false, std::nullopt, resultat.limiteAtteinte, resultat.limite});
        co_return true;
    }

    Chargeur m_chargeur;
    std::optional<QList<T>> m_elements;
    std::exception_ptr m_erreur;
    TachePartagee<bool> m_enVol;
    Emetteur<QList<T>> m_emetteur;
    ValeurEcoutable<EtatListeRest> m_etat;
    bool m_ferme = false;
};
