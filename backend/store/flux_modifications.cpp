/*
 * Hands each commit to the subscribers in the order of their subscription numbers, on the caller's
 * thread.
 */
#include "backend/store/flux_modifications.h"

#include <exception>

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcFlux, "talvo.backend.flux")

int FluxModifications::abonner(Abonne abonne)
{
    const int n = m_prochain++;
    m_abonnes.emplace(n, std::move(abonne));
    return n;
}

void FluxModifications::desabonner(int numero)
{
    m_abonnes.erase(numero);
}

void FluxModifications::publier(const ValidationPubliee& validation)
{
    // A commit that changed nothing still took a rank in the store, so subscribers may see numero
    // go from 4 to 6.
    if (validation.modifications.isEmpty())
        return;
    // A copy, so that a subscriber may subscribe or unsubscribe while being called.
    const std::map<int, Abonne> abonnes = m_abonnes;
    for (const auto& [n, abonne] : abonnes) {
        // Skips a subscriber removed earlier in this same round, which the copy still holds.
        if (!m_abonnes.contains(n))
            continue;
        try {
            abonne(validation);
        } catch (const std::exception& e) {
            qCWarning(lcFlux) << "abonné" << n << "en échec :" << e.what();
        } catch (...) {
            qCWarning(lcFlux) << "abonné" << n << "en échec";
        }
    }
}
