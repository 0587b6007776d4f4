#include "app/data/repositories/champs_audit.h"

#include "app/core/session/appareil_id_service.h"
#include "platform/values/valeur.h"

void ajouterChampsAudit(Carte& champs, const QString& auteurId)
{
    champs.inserer(QStringLiteral("appareil_id"), AppareilIdService::identifiantOuInconnu());
    champs.inserer(QStringLiteral("auteur_id"), auteurId);
    champs.inserer(QStringLiteral("modif_timestamp"), Sentinelle::heureServeur());
}
