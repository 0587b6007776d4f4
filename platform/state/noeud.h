#pragma once

// Internal to the state container (conteneur.h): the definitions of providers and the nodes that hold
// their values inside one Conteneur. Application code includes conteneur.h, never this file directly.

#include <any>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include <QString>

#include "platform/state/abonnement.h"

class Conteneur;
class NoeudBase;
class Ref;

struct OptionsProvider {
    // Released (its subscriptions stopped, its value forgotten) once nothing watches or listens to it.
    bool liberationAuto = false;
    // Future and stream providers: while recomputing, the loading state keeps the last data.
    bool garderDonneesAuRechargement = false;
};

// What a provider is: its name, its options and how to make its node. Immutable, shared by the handles;
// its address is the provider's identity in every container.
class DefinitionBase
{
public:
    DefinitionBase(QString nom, OptionsProvider options)
        : m_nom(std::move(nom))
        , m_options(options)
    {
    }
    virtual ~DefinitionBase() = default;

    // cle is the provider the node stands for (this definition, or the one it overrides).
    virtual std::shared_ptr<NoeudBase> creerNoeud(Conteneur& conteneur,
                                                  std::shared_ptr<const DefinitionBase> cle) const = 0;

    const QString& nom() const { return m_nom; }
    const OptionsProvider& options() const { return m_options; }

    // For a member of a family: the family and the member's argument.
    const void* famille = nullptr;
    std::any argument;

private:
    QString m_nom;
    OptionsProvider m_options;
};

// A provider's state in one container: value, dependencies both ways, listeners and what the current
// computation holds (disposal hooks, subscriptions).
class NoeudBase : public std::enable_shared_from_this<NoeudBase>
{
public:
    NoeudBase(Conteneur& conteneur, std::shared_ptr<const DefinitionBase> cle);
    NoeudBase(const NoeudBase&) = delete;
    NoeudBase& operator=(const NoeudBase&) = delete;
    virtual ~NoeudBase();

    const DefinitionBase& definition() const { return *m_cle; }
    Conteneur& conteneur() const { return m_conteneur; }
    quint64 generation() const { return m_generation; }
    quint64 sequence() const { return m_sequence; }

    // Brings the value up to date: computes it the first time, recomputes it when invalidated or when a
    // dependency changed.
    void actualiser();
    // The value must be recomputed at its next read (or at the next propagation when watched).
    void invalider();

    // Records that this node's current computation watches dep.
    void dependreDe(NoeudBase& dep);
    quint64 ajouterEcouteur(std::function<void()> rappel);
    void retirerEcouteur(quint64 id);
    // Held by the current computation; run / stopped when it is recomputed or released.
    void ajouterLiberation(std::function<void()> rappel);
    void conserver(Abonnement abonnement);
    void garderEnVie(int delta);

    bool estActif() const;
    bool estLiberable() const;
    // Runs the disposal hooks, stops the subscriptions and unlinks the node; the container forgets it.
    void liberer();
    // Runs the disposal hooks and stops the subscriptions of the current computation.
    void terminerCalcul();

protected:
    virtual void calculer(Ref& ref) = 0;
    // The value changed: notifies the listeners and marks the dependants for recomputation.
    void signalerChangement();

private:
    enum class Etat { Neuf, Propre, AVerifier, Sale };

    void recalculer();
    void marquerSale();
    void marquerAVerifier();

    Conteneur& m_conteneur;
    std::shared_ptr<const DefinitionBase> m_cle;
    quint64 m_sequence = 0;
    quint64 m_generation = 0;
    Etat m_etat = Etat::Neuf;
    bool m_enCalcul = false;
    int m_gardes = 0;
    std::set<NoeudBase*> m_dependances;
    std::set<NoeudBase*> m_dependants;
    std::map<quint64, std::function<void()>> m_ecouteurs;
    quint64 m_prochainEcouteur = 0;
    std::vector<std::function<void()>> m_liberations;
    std::vector<Abonnement> m_abonnements;
};

// Node of a provider whose value has the type V.
template <typename V> class NoeudT : public NoeudBase
{
public:
    using NoeudBase::NoeudBase;

    // Up-to-date value; rethrows the computation's exception.
    V valeur()
    {
        actualiser();
        if (m_erreur) {
            std::rethrow_exception(m_erreur);
        }
        return *m_valeur;
    }
    // The value held now, without computing (none when not computed or failed).
    const std::optional<V>& valeurCourante() const { return m_valeur; }

protected:
    void definir(V v)
    {
        bool change = !m_valeur.has_value() || m_erreur;
        if (!change) {
            if constexpr (requires(const V& a, const V& b) { a == b; }) {
                change = !(*m_valeur == v);
            } else {
                change = true;
            }
        }
        m_valeur = std::move(v);
        m_erreur = nullptr;
        if (change) {
            signalerChangement();
        }
    }
    void definirErreur(std::exception_ptr e)
    {
        m_valeur.reset();
        m_erreur = std::move(e);
        signalerChangement();
    }

    std::optional<V> m_valeur;
    std::exception_ptr m_erreur;
};
