#include "backend/index_composites_declares.h"

namespace
{

IndexComposite::Champ asc(const char* champ)
{
    return {{QString::fromLatin1(champ)}, false};
}

IndexComposite::Champ desc(const char* champ)
{
    return {{QString::fromLatin1(champ)}, true};
}

IndexComposite index(const char* collection, QList<IndexComposite::Champ> champs)
{
    return {QString::fromLatin1(collection), false, std::move(champs)};
}

} // namespace

QList<IndexComposite> indexCompositesDeclares()
{
    return {
        // One employee's sales, newest first, paged by date.
        index("ventes", {asc("employe_id"), desc("date")}),
        // A client's sales with something left to pay.
        index("ventes", {asc("client_id"), asc("solde_restant")}),
        // An employee's open cash session.
        index("sessions_caisse", {asc("employe_id"), asc("statut")}),
        // Closed sessions over a period, of the shop or of one employee, newest first.
        index("sessions_caisse", {asc("statut"), desc("date_cloture")}),
        index("sessions_caisse", {asc("statut"), asc("employe_id"), desc("date_cloture")}),
        // A client's available credit notes, oldest first.
        index("avoirs", {asc("client_id"), asc("statut"), asc("date_creation")}),
        // Catalogue requests of one status, newest first.
        index("demandes_catalogue", {asc("statut"), desc("date_creation")}),
    };
}
