/*
 * Holds one process-wide context, replaced whole by each set; reading it requires the kit and the
 * storage, while connectivite is not checked and may be null.
 */
#include "app/data/sources/contexte_application.h"

#include <stdexcept>

namespace
{
ContexteApplication& contexte()
{
    static ContexteApplication valeur;
    return valeur;
}
} // namespace

void definirContexteApplication(ContexteApplication valeur)
{
    contexte() = valeur;
}

const ContexteApplication& contexteApplication()
{
    const ContexteApplication& c = contexte();
    if (c.kit == nullptr || c.stockage == nullptr)
        throw std::logic_error("Application context used before start-up prepared it");
    return c;
}
