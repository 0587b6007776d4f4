/*
 * Builds the PDF of the order held by the screen, then previews or shares it. voirPdf() and
 * partagerPdf() both take the busy flag, await construirePdf(), hand the bytes to the platform and
 * release the flag. The data is read in sequence, with a time limit and a fallback value on each
 * read, so a slow source costs detail in the document rather than the document itself. Failures
 * travel as exceptions up to the two entry points, which turn them into a message on the screen.
 */
#include <QPointer>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/repositories/achats/fournisseur_repository.h"
#include "app/core/repositories/caisse/session_caisse_repository.h"
#include "app/core/services/documents/pdf_generation_service.h"
#include "app/data/models/caisse/app_infos_facturation.h"
#include "app/data/models/reference/app_devise.h"
#include "app/data/repositories/boutique/document_boutique.h"
#include "app/data/repositories/reference/devise_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/achats/fournisseur_repository_provider.h"
#include "app/presentation/providers/caisse/session_caisse_repository_provider.h"
#include "app/presentation/providers/reference/devise_repository_provider.h"
#include "app/presentation/screens/achats/create_bon_commande_screen.h"
#include "platform/cloud/base_documents.h"
#include "platform/state/tache_limitee.h"
#include "platform/ui/impression_pdf.h"
#include "platform/values/erreur.h"
#include "platform/values/texte_erreur.h"

namespace
{
// Applies to each read separately. The four reads of construirePdf() follow one another, so the
// wait before generation can reach 4 × 5 = 20 seconds.
constexpr std::chrono::seconds limiteLecture(5);

class ErreurBonCommandeIndisponible : public Erreur
{
public:
    ErreurBonCommandeIndisponible()
        : Erreur(QStringLiteral("Bon de commande indisponible."))
    {
    }
};

// Parameters are taken by value so that the coroutine frame keeps them alive while it is
// suspended. An id that matches no row gives std::nullopt, the same value the caller uses when the
// read times out.
QCoro::Task<std::optional<AppFournisseur>>
fournisseurDe(std::shared_ptr<FournisseurRepository> depot, QString boutiqueId, QString fournisseurId)
{
    QCoro::Task<QList<FournisseursTableData>> lecture =
        depot->ecouterFournisseursAdaptatif(boutiqueId).premier();
    const QList<FournisseursTableData> lignes = co_await std::move(lecture);
    for (const FournisseursTableData& f : lignes)
        if (f.id == fournisseurId) {
            AppFournisseur fournisseur;
            fournisseur.id = f.id;
            fournisseur.raisonSociale = f.raisonSociale;
            fournisseur.contact = f.contact;
            fournisseur.telephone = f.telephone;
            fournisseur.email = f.email;
            co_return fournisseur;
        }
    co_return std::nullopt;
}
} // namespace

QCoro::Task<QByteArray> CreateBonCommandeScreen::construirePdf()
{
    Conteneur& c = conteneur();
    const std::optional<QString> boutique = c.lire(activeBoutiqueIdProvider);
    if (!boutique || !m_bc)
        throw ErreurBonCommandeIndisponible();
    // Everything needed from the screen and its container is fetched before the first co_await.
    // After that only locals are used, so the build does not depend on the screen still existing.
    const AppBonCommande bc = *m_bc;
    // The same permission that afficherLignes() checks before showing unit prices, evaluated once
    // and passed to the generator.
    const bool prix = permis(QStringLiteral("voir_prix_achat_prp"), QStringLiteral("stock"));
    const std::shared_ptr<SessionCaisseRepository> caisse = c.lire(sessionCaisseRepositoryProvider);
    const std::shared_ptr<DeviseRepository> devises = c.lire(deviseRepositoryProvider);
    const std::shared_ptr<FournisseurRepository> fournisseurs = c.lire(fournisseurRepositoryProvider);
    BaseDocuments* documents = c.lire(firestoreProvider);

    QCoro::Task<AppInfosFacturation> lectureInfos = auPlusTard(
        caisse->ecouterInfosFacturation(*boutique).premier(), limiteLecture, AppInfosFacturation());
    const AppInfosFacturation infos = co_await std::move(lectureInfos);
    QCoro::Task<QString> lectureNom =
        auPlusTard(lireNomBoutique(documents, *boutique), limiteLecture, QStringLiteral("Boutique"));
    const QString nom = co_await std::move(lectureNom);
    QCoro::Task<AppDevise> lectureDevise =
        auPlusTard(devises->resoudreDeviseBoutique(*boutique), limiteLecture, deviseParDefaut());
    const AppDevise devise = co_await std::move(lectureDevise);
    QCoro::Task<std::optional<AppFournisseur>> lectureFournisseur =
        auPlusTard(fournisseurDe(fournisseurs, *boutique, bc.fournisseurId), limiteLecture,
                   std::optional<AppFournisseur>());
    const std::optional<AppFournisseur> fournisseur = co_await std::move(lectureFournisseur);

    // An unknown supplier and a read that timed out end the same way: a generic name, no contact
    // details, and a document that is still produced.
    const QString raisonSociale = fournisseur ? fournisseur->raisonSociale : QStringLiteral("Fournisseur");
    const std::optional<QString> contact = fournisseur ? fournisseur->contact : std::nullopt;
    const std::optional<QString> email = fournisseur ? fournisseur->email : std::nullopt;
    const std::optional<QString> telephone = fournisseur ? fournisseur->telephone : std::nullopt;
    QCoro::Task<QByteArray> generation = PdfGenerationService::genererBcFournisseur(
        prix, bc, contact, devise, email, infos, nom, raisonSociale, telephone);
    co_return co_await std::move(generation);
}

QCoro::Task<> CreateBonCommandeScreen::voirPdf()
{
    if (m_occupe)
        co_return;
    QPointer<CreateBonCommandeScreen> moi(this);
    definirOccupe(true);
    definirErreur(std::nullopt);
    // The message waits in a local because the screen may be gone when the exception arrives; it
    // is shown only after the check on moi.
    std::optional<QString> erreur;
    try {
        QCoro::Task<QByteArray> construction = construirePdf();
        const QByteArray pdf = co_await std::move(construction);
        // If the screen was closed during the build, the bytes are dropped. Reading m_bc here
        // relies on construirePdf() having thrown when there is no order.
        if (moi) {
            QCoro::Task<bool> impression = imprimerPdf(this, pdf, m_bc->numeroAffiche());
            co_await std::move(impression);
        }
    } catch (...) {
        erreur =
            QStringLiteral("Erreur lors de la génération du PDF : ") + texteErreur(std::current_exception());
    }
    if (!moi)
        co_return;
    definirOccupe(false);
    if (erreur)
        definirErreur(erreur);
}

// Follows the same steps as voirPdf() and shares its busy flag, so a preview and a share cannot
// overlap. The file is named after the displayed number: "BC-12" gives "BC-12.pdf".
QCoro::Task<> CreateBonCommandeScreen::partagerPdf()
{
    if (m_occupe)
        co_return;
    QPointer<CreateBonCommandeScreen> moi(this);
    definirOccupe(true);
    definirErreur(std::nullopt);
    std::optional<QString> erreur;
    try {
        QCoro::Task<QByteArray> construction = construirePdf();
        const QByteArray pdf = co_await std::move(construction);
        if (moi) {
            QCoro::Task<std::optional<QString>> partage =
                partagerOctets(this, pdf, m_bc->numeroAffiche() + QStringLiteral(".pdf"));
            co_await std::move(partage);
        }
    } catch (...) {
        erreur = QStringLiteral("Erreur lors du partage : ") + texteErreur(std::current_exception());
    }
    if (!moi)
        co_return;
    definirOccupe(false);
    if (erreur)
        definirErreur(erreur);
}
