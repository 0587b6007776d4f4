/*
 * Declares a batch that gathers document writes through chained calls and leaves the commit itself
 * to an injected function, so it needs no knowledge of the transport.
 */
#pragma once

#include <functional>
#include <vector>

#include <QCoroTask>

#include "platform/cloud/ecriture_cloud.h"

class RefDocument;

// Writes collected then committed together, atomically (an empty batch is committed too).
class LotEcritures final
{
public:
    using Validation = std::function<QCoro::Task<>(std::vector<EcritureCloud>)>;

    explicit LotEcritures(Validation validation);

    LotEcritures& definir(const RefDocument& document, Carte champs);
    LotEcritures& fusionner(const RefDocument& document, Carte champs);
    LotEcritures& mettreAJour(const RefDocument& document, Carte champs);
    LotEcritures& supprimer(const RefDocument& document);

    const std::vector<EcritureCloud>& ecritures() const { return m_ecritures; }
    // The batch must stay alive until the task ends, since the awaited function is stored in it.
    QCoro::Task<> valider();

private:
    Validation m_validation;
    std::vector<EcritureCloud> m_ecritures;
};
