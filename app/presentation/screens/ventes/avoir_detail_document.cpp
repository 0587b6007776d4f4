/*
 * Gathers what a credit note's PDF needs and returns the finished bytes. Shop settings, shop name,
 * related sales and currency are read one after another, then handed to the PDF generator together
 * with the client. Nothing is caught here: a failed read ends the preparation and reaches the
 * print or share action that awaits it.
 */
#include "app/core/providers/vente_repository_provider.h"
#include "app/core/repositories/caisse/session_caisse_repository.h"
#include "app/core/repositories/ventes/vente_repository.h"
#include "app/core/services/documents/pdf_generation_service.h"
#include "app/data/models/caisse/app_infos_facturation.h"
#include "app/data/models/reference/app_devise.h"
#include "app/data/repositories/boutique/document_boutique.h"
#include "app/data/repositories/reference/devise_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/caisse/session_caisse_repository_provider.h"
#include "app/presentation/providers/reference/devise_repository_provider.h"
#include "app/presentation/screens/ventes/avoir_detail_screen.h"

QCoro::Task<QByteArray> AvoirDetailScreen::preparerDocument(QString boutiqueId, AppAvoir avoir)
{
    // Everything taken from the screen is fetched before the first wait. The later steps use only
    // locals and parameters, so the preparation can finish even if the screen is closed meanwhile.
    Conteneur& c = conteneur();
    const std::optional<ClientsTableData> client = this->client(avoir.clientId);
    const std::shared_ptr<SessionCaisseRepository> reglages = c.lire(sessionCaisseRepositoryProvider);
    const std::shared_ptr<VenteRepository> ventes = c.lire(venteRepositoryProvider);
    const std::shared_ptr<DeviseRepository> devises = c.lire(deviseRepositoryProvider);
    BaseDocuments* documents = c.lire(firestoreProvider);

    QCoro::Task<AppInfosFacturation> lectureInfos = reglages->ecouterInfosFacturation(boutiqueId).premier();
    const AppInfosFacturation infos = co_await std::move(lectureInfos);
    QCoro::Task<QString> lectureNom = lireNomBoutique(documents, boutiqueId);
    const QString nomBoutique = co_await std::move(lectureNom);
    QCoro::Task<std::optional<AppVenteResume>> lectureOrigine =
        ventes->ecouterVente(boutiqueId, avoir.venteIdOrigine).premier();
    const std::optional<AppVenteResume> origine = co_await std::move(lectureOrigine);
    // Stays empty for an unused note, and also when the sale it was used on cannot be found.
    std::optional<QString> numeroUsage;
    if (avoir.utiliseSurVenteId) {
        QCoro::Task<std::optional<AppVenteResume>> lectureUsage =
            ventes->ecouterVente(boutiqueId, *avoir.utiliseSurVenteId).premier();
        const std::optional<AppVenteResume> usage = co_await std::move(lectureUsage);
        if (usage)
            numeroUsage = usage->numFacture;
    }
    QCoro::Task<AppDevise> lectureDevise = devises->resoudreDeviseBoutique(boutiqueId);
    const AppDevise devise = co_await std::move(lectureDevise);
    // Missing records do not stop the document: an unknown client is printed as "Client" without
    // contact details, and a missing original sale is named by its id instead of its invoice
    // number.
    QCoro::Task<QByteArray> production = PdfGenerationService::genererAvoir(
        avoir, devise, client ? client->email : std::nullopt, infos, nomBoutique,
        client ? client->nom : QStringLiteral("Client"), origine ? origine->numFacture : avoir.venteIdOrigine,
        numeroUsage, client ? client->telephone : std::nullopt);
    co_return co_await std::move(production);
}
