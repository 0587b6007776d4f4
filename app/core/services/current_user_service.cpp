/*
 * Stamps server-time markers for the signed-in user. The account type of the profile picks the
 * target: one document merged directly, the employee records of the profile's shops written
 * through one batch, a server function, or nothing. Both public methods name the field they stamp
 * and pass it down, so one helper builds the merged map for them all. The object keeps a reference
 * to the database and no state between calls.
 */
#include "app/core/services/current_user_service.h"

#include "app/core/services/appel_fonction_serveur.h"
#include "app/data/models/session/app_user_profile.h"
#include "platform/cloud/base_documents.h"

namespace
{

// A map with one field whose value is the server-time sentinel, so the stamp does not depend on
// this computer's clock.
Carte heureServeurDans(const QString& champ)
{
    Carte champs;
    champs.inserer(champ, Sentinelle::heureServeur());
    return champs;
}

} // namespace

CurrentUserService::CurrentUserService(BaseDocuments& base)
    : m_base(base)
{
}

QCoro::Task<> CurrentUserService::fusionnerDansEmployes(AppUserProfile profil, QString champ)
{
    // Only the records still active: the shop of a suspended record refuses the write, and with it the
    // whole batch.
    LotEcritures lot = m_base.lot();
    for (const QString& boutiqueId : profil.boutiquesIds) {
        const RefDocument employe(QStringLiteral("boutiques/%1/employes/%2").arg(boutiqueId, profil.uid));
        QCoro::Task<InstantaneDocument> lecture = m_base.lire(employe);
        const InstantaneDocument fiche = co_await std::move(lecture);
        const Valeur statut = fiche.champ(QStringLiteral("statut"));
        // A record without statut counts as active. With three shops, one "actif", one of another
        // status and one without a record, the batch gets a single merge.
        if (!fiche.existe() || (!statut.estNul() && statut != Valeur(QStringLiteral("actif"))))
            continue;
        lot.fusionner(employe, heureServeurDans(champ));
    }
    co_await lot.valider();
}

QCoro::Task<> CurrentUserService::mettreAJourDerniereConnexion(AppUserProfile profil)
{
    const QString champ = QStringLiteral("derniere_connexion");
    switch (profil.typeCompte) {
    case AppTypeCompte::collaborateurDealer:
        co_return;
    case AppTypeCompte::proprietaire:
        co_await m_base.fusionner(m_base.document(QStringLiteral("utilisateurs/") + profil.uid),
                                  heureServeurDans(champ));
        co_return;
    case AppTypeCompte::client:
        co_await m_base.fusionner(m_base.document(QStringLiteral("comptes_clients/") + profil.uid),
                                  heureServeurDans(champ));
        co_return;
    // The account types without a case above, employe and reseau among them, are stamped in their
    // shop records.
    default:
        co_await fusionnerDansEmployes(profil, champ);
    }
}

QCoro::Task<> CurrentUserService::marquerInformationsLues(AppUserProfile profil)
{
    const QString champ = QStringLiteral("derniere_info_lue");
    switch (profil.typeCompte) {
    case AppTypeCompte::reseau:
        co_await CloudFunctionsRestService::call(QStringLiteral("marquerInformationsLuesReseau"), Carte());
        co_return;
    case AppTypeCompte::proprietaire:
        co_await m_base.fusionner(m_base.document(QStringLiteral("utilisateurs/") + profil.uid),
                                  heureServeurDans(champ));
        co_return;
    case AppTypeCompte::employe:
        co_await fusionnerDansEmployes(profil, champ);
        co_return;
    default:
        co_return;
    }
}
