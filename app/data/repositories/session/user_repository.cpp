/*
 * Builds the starting profile of an owner account and writes it in one go under the user's uid.
 */
#include "app/data/repositories/session/user_repository.h"

#include "app/data/local/reglages.h"
#include "platform/cloud/base_documents.h"

UserRepository::UserRepository(BaseDocuments& base)
    : m_base(base)
{
}

QCoro::Task<>
UserRepository::creerProfilProprietaire(QString email, QString nom, QString telephone, QString uid)
{
    const Carte revendications{{QStringLiteral("supra_admin"), false},
                               {QStringLiteral("admin_delegue"), false}};
    // Acceptance is recorded as true without being asked for here, so the call must come after the
    // person has agreed. The date comes from the server's clock, not the device's.
    const Carte consentement{
        {QStringLiteral("accepte"), true},
        {QStringLiteral("date"), Sentinelle::heureServeur()},
        {QStringLiteral("version_texte"), lireReglage(Reglages::versionTexteConsentement)}};
    Carte champs{{QStringLiteral("email"), email},
                 {QStringLiteral("nom"), nom},
                 {QStringLiteral("telephone"), telephone},
                 {QStringLiteral("type_compte"), QStringLiteral("proprietaire")},
                 {QStringLiteral("boutiques_ids"), Liste{}},
                 {QStringLiteral("date_creation"), Sentinelle::heureServeur()},
                 {QStringLiteral("derniere_connexion"), Sentinelle::heureServeur()},
                 {QStringLiteral("custom_claims"), revendications},
                 {QStringLiteral("consentement_rgpd"), consentement}};
    // Being a full replacement, a second call for the same uid would empty boutiques_ids and
    // restart date_creation.
    co_await m_base.definir(m_base.document(QStringLiteral("utilisateurs/") + uid), std::move(champs));
}
