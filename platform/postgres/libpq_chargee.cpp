/*
 * Loads libpq at run time and fills a table of function pointers, built on the first call to
 * libpq() and shared afterwards.
 */
#include "platform/postgres/libpq_chargee.h"

#include <QLibrary>

#include "platform/postgres/erreur_postgres.h"

namespace
{

Libpq charger()
{
    // Destroying a QLibrary does not unload it, so the pointers stay valid after this returns.
    QLibrary bibliotheque(QStringLiteral("pq"), 5);
    if (!bibliotheque.load())
        throw ErreurPostgres({}, QStringLiteral("libpq introuvable : %1").arg(bibliotheque.errorString()));
    Libpq fonctions;
    const auto resoudre = [&bibliotheque]<typename F>(F& fonction, const char* nom) {
        fonction = reinterpret_cast<F>(bibliotheque.resolve(nom));
        if (!fonction)
            throw ErreurPostgres({}, QStringLiteral("libpq sans la fonction %1.").arg(QLatin1String(nom)));
    };
// Expands to one lookup per listed function, such as resoudre(fonctions.PQclear, "PQclear").
#define TALVO_RESOUDRE_LIBPQ(nom) resoudre(fonctions.nom, #nom);
    TALVO_FONCTIONS_LIBPQ(TALVO_RESOUDRE_LIBPQ)
#undef TALVO_RESOUDRE_LIBPQ
    return fonctions;
}

} // namespace

const Libpq& libpq()
{
    static const Libpq fonctions = charger();
    return fonctions;
}
