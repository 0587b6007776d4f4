#pragma once

#include <functional>
#include <map>
#include <memory>

#include <QCoroTask>
#include <QList>

#include "platform/printers/transport_imprimante.h"
#include "platform/state/flux.h"

// One way of finding printers (USB, Bluetooth LE). A running source reports its whole current list
// through the callback it was started with.
class SourceDecouverte
{
public:
    using Rapport = std::function<void(QList<PoigneeImprimante>)>;
    virtual ~SourceDecouverte() = default;
    // Returns once the search runs, or throws ErreurImprimante when this kind cannot be searched here.
    virtual QCoro::Task<> demarrer(Rapport rapport) = 0;
    virtual void arreter() = 0;
};

// Finds printers of the asked connection types. Each report is the full list found so far by every
// running source, in the order of the types (USB first), and replaces the previous one.
class DecouverteImprimantes final
{
public:
    DecouverteImprimantes() = default;
    DecouverteImprimantes(const DecouverteImprimantes&) = delete;
    DecouverteImprimantes& operator=(const DecouverteImprimantes&) = delete;

    void enregistrerSource(ConnexionImprimante connexion, std::shared_ptr<SourceDecouverte> source);

    Flux<QList<PoigneeImprimante>> rapports() const;
    // Throws ErreurImprimante when one of the types cannot be searched (the others still run).
    QCoro::Task<> decouvrir(QList<ConnexionImprimante> connexions);
    // Ends every discovery under way.
    void arreter();

private:
    void publier();

    std::map<ConnexionImprimante, std::shared_ptr<SourceDecouverte>> m_sources;
    std::map<ConnexionImprimante, QList<PoigneeImprimante>> m_trouvees;
    std::shared_ptr<bool> m_generation = std::make_shared<bool>(true); // replaced by arreter()
    Emetteur<QList<PoigneeImprimante>> m_rapports;
};
