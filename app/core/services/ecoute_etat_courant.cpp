/*
 * Keeps the latest backend result of each query the finance calculation needs, one listener per
 * query plus one for the shop document. The constructor starts them all, and their callbacks fill
 * or empty the stored results that the getters hand out. An empty result means that the caller
 * must read for itself.
 */
#include "app/core/services/ecoute_etat_courant.h"

#include "app/core/services/contexte_calcul_finance.h"
#include "platform/cloud/base_documents.h"

namespace
{

// Shares the map with the collections, under a key that differs from the five collection names.
const QString cleArticles = QStringLiteral("articles physiques");

} // namespace

EcouteEtatCourant::EcouteEtatCourant(BaseDocuments& documents, const QString& boutiqueId)
    : m_boutiqueId(boutiqueId)
{
    for (const QString& nom : {QStringLiteral("charges"), QStringLiteral("stocks"), QStringLiteral("clients"),
                               QStringLiteral("fournisseurs"), QStringLiteral("objectifs")})
        suivre(documents, nom, ContexteCalculFinance::requeteCollection(boutiqueId, nom));
    suivre(documents, cleArticles, ContexteCalculFinance::requeteArticlesPhysiques(boutiqueId));
    m_ecoutes.push_back(documents.ecouter(documents.document(QStringLiteral("boutiques/") + boutiqueId))
                            .ecouter(
                                [this](const InstantaneDocument& d) {
                                    // A snapshot from the cache also discards the earlier
                                    // confirmed one, which may be out of date by now.
                                    if (d.metadonnees().depuisCache)
                                        m_boutique.reset();
                                    else
                                        m_boutique = d;
                                },
                                [this](std::exception_ptr) { m_boutique.reset(); }));
}

void EcouteEtatCourant::suivre(BaseDocuments& documents, const QString& cle, const RequeteCloud& requete)
{
    m_ecoutes.push_back(documents.ecouter(requete).ecouter(
        [this, cle](const InstantaneRequete& r) {
            if (r.metadonnees.depuisCache)
                m_requetes[cle].reset();
            else
                m_requetes[cle] = std::make_shared<const InstantaneRequete>(r);
        },
        [this, cle](std::exception_ptr) { m_requetes[cle].reset(); }));
}

RequetePartagee EcouteEtatCourant::collection(const QString& nom) const
{
    const auto it = m_requetes.find(nom);
    // An unknown name, a query without a first result and one that was emptied all give null.
    return it == m_requetes.end() ? nullptr : it->second;
}

RequetePartagee EcouteEtatCourant::articlesPhysiques() const
{
    return collection(cleArticles);
}

std::optional<InstantaneDocument> EcouteEtatCourant::boutique() const
{
    return m_boutique;
}
