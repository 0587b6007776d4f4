#pragma once

#include <exception>
#include <optional>

#include <QString>
#include <qcoro/qcorotask.h>

#include "platform/state/flux.h"

struct EtatListePaginee {
    bool enCours = false;
    std::optional<QString> erreur;
    bool peutVoirPlus = false;
    bool plafondAtteint = false;
    int plafond = 200;
    bool operator==(const EtatListePaginee&) const = default;
};

struct EtatListeRest {
    bool enCours = false;
    std::optional<QString> erreur;
    bool limiteAtteinte = false;
    int limite = 0;
    bool operator==(const EtatListeRest&) const = default;
};

// A value that views watch: a new listener gets the current value first, then every change.
template <typename T> class ValeurEcoutable
{
public:
    const T& valeur() const { return m_valeur; }
    void publier(T valeur)
    {
        m_valeur = std::move(valeur);
        m_emetteur.emettre(m_valeur);
    }
    Flux<T> flux() const
    {
        const T courante = m_valeur;
        const Flux<T> suite = m_emetteur.flux();
        return Flux<T>([courante, suite](typename Flux<T>::Observateur o) {
            o.valeur(courante);
            return suite.ecouter(o.valeur, o.erreur, o.fin);
        });
    }
    void fermer() { m_emetteur.terminer(); }

private:
    T m_valeur{};
    Emetteur<T> m_emetteur;
};

// Base of the list holders kept by the registry.
// The current items (or the stored error) first, then every later publication.
template <typename T>
Flux<QList<T>>
fluxDepuisCourant(std::optional<QList<T>> elements, std::exception_ptr erreur, Flux<QList<T>> suite)
{
    return Flux<QList<T>>([elements, erreur, suite](typename Flux<QList<T>>::Observateur o) {
        if (elements)
            o.valeur(*elements);
        else if (erreur)
            o.erreur(erreur);
        return suite.ecouter(o.valeur, o.erreur, o.fin);
    });
}

class SourceListeRest
{
public:
    virtual ~SourceListeRest() = default;
    virtual void fermer() = 0;
};

// The kinds of holders the registry can act on without knowing their item type.
class SourceRestRafraichissable : public SourceListeRest
{
public:
    virtual QCoro::Task<void> actualiser() = 0;
};

class SourceRestPaginee : public SourceListeRest
{
public:
    virtual QCoro::Task<void> ajouterDocument(QString id) = 0;
};
