/*
 * Produces the PDF receipt of one repayment, from a click on its row in the history section to the
 * share dialog. The method runs as a detached coroutine: it marks the row, rebuilds the screen,
 * gathers the shop's invoicing details, name and currency, then generates, uploads, records and
 * shares the document. A failure at one of these steps skips the rest and becomes a text in
 * m_erreur. The mark m_recuEnCours is shared with sectionHistorique(), which shows a progress
 * indicator on that row in place of the button.
 */
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/repositories/caisse/session_caisse_repository.h"
#include "app/core/services/documents/pdf_generation_service.h"
#include "app/data/models/caisse/app_infos_facturation.h"
#include "app/data/models/clients/app_client.h"
#include "app/data/models/clients/app_remboursement_creance.h"
#include "app/data/models/reference/app_devise.h"
#include "app/data/repositories/reference/devise_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/caisse/session_caisse_repository_provider.h"
#include "app/presentation/providers/reference/devise_repository_provider.h"
#include "app/presentation/screens/clients/creance_detail_screen.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/stockage_cloud.h"
#include "platform/state/observation.h"
#include "platform/ui/dialogues.h"
#include "platform/values/erreur.h"
#include "platform/values/texte_erreur.h"

namespace
{
class ErreurFichierRecu : public Erreur
{
public:
    using Erreur::Erreur;
};

// The shop's name from its document, or "Boutique" when nom_enc is missing or is not text. A
// failed read throws, and genererRecu() turns it into its error text.
QCoro::Task<QString> nomBoutique(BaseDocuments* documents, QString boutiqueId)
{
    QCoro::Task<InstantaneDocument> lecture =
        documents->lire(documents->document(QStringLiteral("boutiques/") + boutiqueId));
    const InstantaneDocument document = co_await std::move(lecture);
    const Valeur nom = document.donnees().valeur(QStringLiteral("nom_enc"));
    co_return nom.estTexte() ? nom.versTexte() : QStringLiteral("Boutique");
}
} // namespace

// Builds the receipt anew, stores it, records its address and offers it to share; the mark follows the
// last receipt started.
QCoro::Task<> CreanceDetailScreen::genererRecu(AppRemboursementDette remboursement, AppClient client)
{
    Conteneur& c = conteneur();
    const std::optional<QString> boutique = c.lire(activeBoutiqueIdProvider);
    if (!boutique)
        co_return;
    QPointer<CreanceDetailScreen> moi(this);
    m_recuEnCours = remboursement.id;
    m_erreur.clear();
    reconstruire();
    // The shared pointers are held in the coroutine's frame, so both repositories outlive the
    // suspensions below.
    const std::shared_ptr<SessionCaisseRepository> caisse = c.lire(sessionCaisseRepositoryProvider);
    const std::shared_ptr<DeviseRepository> devises = c.lire(deviseRepositoryProvider);
    BaseDocuments* documents = c.lire(firestoreProvider);
    StockageCloud* stockage = c.lire(firebaseStorageProvider);
    const QString chemin = QStringLiteral("boutiques/%1/clients/%2/remboursements/%3.pdf")
                               .arg(*boutique, m_clientId, remboursement.id);
    std::optional<QString> erreur;
    try {
        const Flux<AppInfosFacturation> fluxInfos = caisse->ecouterInfosFacturation(*boutique);
        const AppInfosFacturation infos = co_await fluxInfos.premier();
        QCoro::Task<QString> lectureNom = nomBoutique(documents, *boutique);
        const QString nom = co_await std::move(lectureNom);
        QCoro::Task<AppDevise> lectureDevise = devises->resoudreDeviseBoutique(*boutique);
        const AppDevise devise = co_await std::move(lectureDevise);
        QCoro::Task<QByteArray> generation = PdfGenerationService::genererRecuRemboursementCreance(
            remboursement.date, devise, infos, remboursement.mode, remboursement.montantEnc, nom, client.nom,
            remboursement.notes, client.soldeCreanceEnc, client.telephone);
        const QByteArray pdf = co_await std::move(generation);
        // The order matters: the address is asked for once the file is stored, and pdf_url is
        // written last, so a failed upload leaves the repayment's document untouched. The path
        // depends on the shop, client and repayment ids, so generating the same receipt again
        // targets the same stored file.
        QCoro::Task<> envoi = stockage->televerser(chemin, pdf, QStringLiteral("application/pdf"));
        co_await std::move(envoi);
        QCoro::Task<QUrl> adresse = stockage->adresseTelechargement(chemin);
        const QUrl url = co_await std::move(adresse);
        QCoro::Task<> marque = documents->mettreAJour(
            documents->document(QStringLiteral("boutiques/%1/clients/%2/remboursements_creance/%3")
                                    .arg(*boutique, m_clientId, remboursement.id)),
            Carte{{QStringLiteral("pdf_url"), Valeur(url.toString())}});
        co_await std::move(marque);
        // The directory is deleted when this block ends, so the share has to be awaited inside it
        // while the file still exists.
        QTemporaryDir dossier;
        const QString fichier =
            QDir(dossier.path())
                .filePath(QStringLiteral("Recu_remboursement_") + remboursement.id + QStringLiteral(".pdf"));
        QFile sortie(fichier);
        // A short write counts as a failure too: write() returns the bytes accepted, or -1 on
        // error.
        if (!dossier.isValid() || !sortie.open(QIODevice::WriteOnly) || sortie.write(pdf) != pdf.size())
            throw ErreurFichierRecu(QStringLiteral("Impossible d'écrire le fichier %1.").arg(fichier));
        // Closing flushes the buffered bytes, so the share reads a complete file.
        sortie.close();
        if (moi) {
            QCoro::Task<std::optional<QString>> partage = partagerFichier(this, fichier);
            co_await std::move(partage);
        }
    } catch (...) {
        erreur =
            QStringLiteral("Erreur lors de la génération du reçu : ") + texteErreur(std::current_exception());
    }
    if (!moi)
        co_return;
    // Another receipt may have started meanwhile. If A starts, then B, the mark is B's when A
    // ends, and it stays until B ends.
    if (m_recuEnCours == remboursement.id)
        m_recuEnCours.reset();
    if (erreur)
        m_erreur = *erreur;
    reconstruire();
}
