/*
 * Turns the contract on screen into PDF bytes, then either uploads them, records their address and
 * prints them, or passes them on for sharing. Both buttons lead to produirePdf, which builds the
 * bytes through construirePdf and differs between the two only after that. m_occupe is raised for
 * the whole run and blocks a second one. The work can outlive the screen, so what it needs is
 * copied or read before the first suspension.
 */
#include <QUrl>

#include "app/core/repositories/caisse/session_caisse_repository.h"
#include "app/core/services/documents/pdf_generation_service.h"
#include "app/data/models/caisse/app_infos_facturation.h"
#include "app/data/repositories/agenda/contrat_repository.h"
#include "app/data/repositories/boutique/document_boutique.h"
#include "app/data/repositories/documents/stockage_pdf.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/agenda/contrat_repository_provider.h"
#include "app/presentation/providers/caisse/session_caisse_repository_provider.h"
#include "app/presentation/screens/agenda/contrat_detail_screen.h"
#include "app/presentation/screens/agenda/textes_contrats.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/impression_pdf.h"
#include "platform/values/texte_erreur.h"

QCoro::Task<QByteArray> ContratDetailScreen::construirePdf(QString boutiqueId, AppContrat contrat)
{
    // The container is read before the first co_await, and nothing after it touches the screen, so
    // this build can finish even if the screen is destroyed meanwhile.
    const std::shared_ptr<SessionCaisseRepository> caisse = conteneur().lire(sessionCaisseRepositoryProvider);
    BaseDocuments* documents = conteneur().lire(firestoreProvider);
    QCoro::Task<AppInfosFacturation> lectureInfos = caisse->ecouterInfosFacturation(boutiqueId).premier();
    AppInfosFacturation infos = co_await std::move(lectureInfos);
    QCoro::Task<QString> lectureNom = lireNomBoutique(documents, boutiqueId);
    QString nom = co_await std::move(lectureNom);
    QCoro::Task<QByteArray> generation =
        PdfGenerationService::genererContrat(std::move(contrat), std::move(infos), std::move(nom));
    co_return co_await std::move(generation);
}

QCoro::Task<> ContratDetailScreen::_genererPdf()
{
    return produirePdf(true);
}

QCoro::Task<> ContratDetailScreen::_partagerPdf()
{
    return produirePdf(false);
}

QCoro::Task<> ContratDetailScreen::produirePdf(bool stocker)
{
    // A click while a run is in progress ends here, as does one before the shop or the contract is
    // known.
    if (!m_boutique || m_occupe || !m_contrat)
        co_return;
    QPointer<ContratDetailScreen> moi(this);
    // Copies, because the live follow can replace or reset m_boutique and m_contrat while this
    // coroutine is suspended.
    const QString boutique = *m_boutique;
    const AppContrat contrat = *m_contrat;
    const QString contratId = m_contratId;
    const std::shared_ptr<ContratRepository> depot = conteneur().lire(contratRepositoryProvider);
    StockageCloud* stockage = conteneur().lire(firebaseStorageProvider);
    definirOccupe(true);
    std::optional<QString> erreur;
    try {
        QCoro::Task<QByteArray> construction = construirePdf(boutique, contrat);
        const QByteArray pdf = co_await std::move(construction);
        if (stocker) {
            QCoro::Task<QString> envoi = stockerPdf(
                stockage, QStringLiteral("boutiques/%1/contrats/%2/contrat.pdf").arg(boutique, contratId),
                pdf);
            const QString adresse = co_await std::move(envoi);
            // Recorded after the upload has returned its address: a failed upload throws, and no
            // address is written.
            QCoro::Task<> marque = depot->enregistrerPdfUrl(boutique, contratId, adresse);
            co_await std::move(marque);
            // Storing and recording go on without the screen, but printing needs it as parent.
            if (moi) {
                QCoro::Task<bool> impression = imprimerPdf(moi, pdf, contrat.modeleNom);
                co_await std::move(impression);
            }
        } else if (moi) {
            QCoro::Task<std::optional<QString>> partage =
                partagerOctets(moi, pdf, nomFichierContrat(contrat.modeleNom));
            co_await std::move(partage);
        }
    } catch (...) {
        erreur = QStringLiteral("Erreur : ") + texteErreur(std::current_exception());
    }
    if (!moi)
        co_return;
    if (erreur)
        afficherMessage(this, *erreur);
    // Reached after a failure too, so the buttons come back in place of the progress indicator.
    definirOccupe(false);
}
