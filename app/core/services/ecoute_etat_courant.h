#pragma once

#include <map>
#include <optional>
#include <vector>

#include <QString>

#include "platform/cloud/instantanes.h"
#include "platform/state/abonnement.h"

class BaseDocuments;
class RequeteCloud;

// The shop's current state that ContexteCalculFinance reads whole (expenses, physical articles, stocks,
// clients, suppliers, objectives and the shop document), followed by listeners while it lives: a context
// given it takes their last result instead of reading the backend. A result is kept only while its listener
// is current with the backend; before its first result, cut off, or refused, there is none and the context
// reads the backend. The document database must outlive it.
class EcouteEtatCourant final
{
public:
    EcouteEtatCourant(BaseDocuments& documents, const QString& boutiqueId);
    EcouteEtatCourant(const EcouteEtatCourant&) = delete;
    EcouteEtatCourant& operator=(const EcouteEtatCourant&) = delete;

    const QString& boutiqueId() const { return m_boutiqueId; }
    // A collection of the shop ("charges", "stocks", "clients", "fournisseurs", "objectifs").
    RequetePartagee collection(const QString& nom) const;
    RequetePartagee articlesPhysiques() const;
    std::optional<InstantaneDocument> boutique() const;

private:
    void suivre(BaseDocuments& documents, const QString& cle, const RequeteCloud& requete);

    QString m_boutiqueId;
    std::map<QString, RequetePartagee> m_requetes; // by collection name
    std::optional<InstantaneDocument> m_boutique;
    std::vector<Abonnement> m_ecoutes; // last: stopped before the results go
};
