/*
 * Merges the lists of several printer sources into one stream. decouvrir gives each source a
 * callback that stores the latest list of its type, and publier joins the stored lists and emits
 * the result.
 */
#include "platform/printers/decouverte_imprimantes.h"

void DecouverteImprimantes::enregistrerSource(ConnexionImprimante connexion,
                                              std::shared_ptr<SourceDecouverte> source)
{
    m_sources[connexion] = std::move(source);
}

Flux<QList<PoigneeImprimante>> DecouverteImprimantes::rapports() const
{
    return m_rapports.flux();
}

QCoro::Task<> DecouverteImprimantes::decouvrir(QList<ConnexionImprimante> connexions)
{
    std::exception_ptr echec;
    for (const ConnexionImprimante connexion : connexions) {
        const auto trouve = m_sources.find(connexion);
        if (trouve == m_sources.end()) {
            // Kept instead of thrown, so the remaining types still start; after several failures
            // the last one is rethrown.
            echec = std::make_exception_ptr(ErreurImprimante(
                QStringLiteral("Aucune recherche d'imprimantes de ce type sur cet ordinateur.")));
            continue;
        }
        // Expires when arreter replaces m_generation or this object is destroyed, so a late report
        // returns before it touches `this`.
        const std::weak_ptr<bool> generation = m_generation;
        SourceDecouverte::Rapport rapport = [this, connexion, generation](QList<PoigneeImprimante> liste) {
            if (generation.expired())
                return;
            m_trouvees[connexion] = std::move(liste);
            publier();
        };
        try {
            QCoro::Task<> demarrage = trouve->second->demarrer(std::move(rapport));
            co_await std::move(demarrage);
        } catch (const ErreurImprimante&) {
            echec = std::current_exception();
        }
    }
    if (echec)
        std::rethrow_exception(echec);
}

void DecouverteImprimantes::arreter()
{
    m_generation = std::make_shared<bool>(true);
    for (const auto& [connexion, source] : m_sources)
        source->arreter();
    // Without this, the first report of a new discovery would bring back printers of the old one.
    m_trouvees.clear();
}

void DecouverteImprimantes::publier()
{
    QList<PoigneeImprimante> toutes;
    for (const auto& [connexion, liste] : m_trouvees)
        toutes += liste;
    m_rapports.emettre(toutes);
}
