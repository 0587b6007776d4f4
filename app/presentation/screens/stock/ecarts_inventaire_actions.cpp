/*
 * Runs the long actions of the inventory variance screen: validating the inventory, and building
 * its PDF report to print or to share. valider asks for confirmation, then writes through
 * validerEnLigne when online or through mettreEnFile when offline. The two report actions pass a
 * follow-up step to avecRapport, which builds the PDF with construireRapport and gives it to that
 * step. m_occupe is shared by these actions: each refuses to start while it is set, and afficher
 * swaps buttons for progress indicators from it. The screen can be closed while a coroutine waits,
 * hence the QPointer tests before members are used again.
 */
#include <QPointer>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/repositories/caisse/session_caisse_repository.h"
#include "app/core/services/documents/pdf_generation_service.h"
#include "app/core/sync/rejeu_operations.h"
#include "app/data/local/appareil_id_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/local/daos/operations_en_attente_constantes.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/data/models/caisse/app_infos_facturation.h"
#include "app/data/repositories/boutique/document_boutique.h"
#include "app/data/repositories/stock/inventaire_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/caisse/session_caisse_repository_provider.h"
#include "app/presentation/providers/stock/inventaire_repository_provider.h"
#include "app/presentation/screens/stock/ecarts_inventaire_screen.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/stockage_cloud.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/impression_pdf.h"
#include "platform/values/json_texte.h"
#include "platform/values/texte_erreur.h"

namespace
{
// Drops the result of partagerOctets, so that sharing has the plain task type that avecRapport
// awaits as its follow-up step. The bytes are taken by value and so live in the coroutine frame
// while the sharing is pending.
QCoro::Task<> partagerRapport(QWidget* parent, QByteArray pdf)
{
    QCoro::Task<std::optional<QString>> partage =
        partagerOctets(parent, std::move(pdf), QStringLiteral("rapport.pdf"));
    co_await std::move(partage);
}
} // namespace

QCoro::Task<> EcartsInventaireScreen::valider()
{
    if (m_occupe || !m_inventaire)
        co_return;
    QPointer<EcartsInventaireScreen> moi(this);
    OptionsConfirmation options;
    options.titre = QStringLiteral("Valider cet inventaire ?");
    options.message = QStringLiteral("Cette action génère automatiquement les ajustements de stock "
                                     "correspondants et n'est pas réversible.");
    options.libelleConfirmer = QStringLiteral("Valider");
    const bool confirme = co_await demanderConfirmation(this, std::move(options));
    // The confirmation suspends this method, and meanwhile the screen may have closed or suivre
    // may have emptied m_inventaire. moi is tested first because m_inventaire belongs to the
    // screen.
    if (!moi || !confirme || !m_inventaire)
        co_return;
    Conteneur& c = conteneur();
    const std::optional<QString> boutique = c.lire(activeBoutiqueIdProvider);
    const std::optional<UtilisateurCloud> utilisateur = c.lire(firebaseAuthProvider)->utilisateurActuel();
    if (!boutique || !utilisateur)
        co_return;
    m_erreur.reset();
    // Set after the last early return, so that none of them leaves the screen busy.
    definirOccupe(true);
    // A copy, because the listener set in suivre can replace m_inventaire while the work below is
    // suspended.
    const AppInventaire inventaire = *m_inventaire;
    if (c.lire(estEnLigneProvider)) {
        QCoro::Task<> validation = validerEnLigne(*boutique, utilisateur->uid, inventaire);
        co_await std::move(validation);
    } else {
        QCoro::Task<> file = mettreEnFile(*boutique, utilisateur->uid, inventaire);
        co_await std::move(file);
    }
    if (moi)
        definirOccupe(false);
}

// Writes the validation, waits a fixed delay, then reads the document back to learn whether the
// validation took effect. A write that raises no error is therefore not yet taken as a success.
// Failures become a text in m_erreur and aren't thrown on to valider, which then clears the busy
// state.
QCoro::Task<>
EcartsInventaireScreen::validerEnLigne(QString boutiqueId, QString uid, AppInventaire inventaire)
{
    QPointer<EcartsInventaireScreen> moi(this);
    // The services are fetched before the first suspension, so the steps that follow use these
    // locals and don't go through the screen.
    const std::shared_ptr<InventaireRepository> depot = conteneur().lire(inventaireRepositoryProvider);
    const Horloge* horloge = conteneur().lire(horlogeProvider);
    BaseDocuments* documents = conteneur().lire(firestoreProvider);
    std::optional<QString> erreur;
    try {
        QCoro::Task<> ecriture = depot->validerInventaire(uid, boutiqueId, inventaire.id, inventaire.lignes);
        co_await std::move(ecriture);
        QCoro::Task<> attente = horloge->attendre(RejeuOperations::attenteValidationInventaire);
        co_await std::move(attente);
        // A screen closed meanwhile reads nothing more.
        if (!moi)
            co_return;
        const RefDocument document =
            documents->document(QStringLiteral("boutiques/%1/inventaires/%2").arg(boutiqueId, inventaire.id));
        // Read from the server, so that the status compared below is the one held there and not a
        // locally cached one.
        QCoro::Task<InstantaneDocument> lecture = documents->lire(document, SourceLecture::Serveur);
        const InstantaneDocument relu = co_await std::move(lecture);
        // A status still at "en_cours" after the delay means the validation was not kept, and the
        // message gives a stock change as the cause. Any other status leaves erreur empty.
        if (relu.donnees().valeur(QStringLiteral("statut")) == Valeur(QStringLiteral("en_cours")))
            erreur = QStringLiteral("La validation a été rejetée : ") +
                     RejeuOperations::texteStockChangeDepuisCreation;
    } catch (...) {
        erreur = QStringLiteral("Erreur : ") + texteErreur(std::current_exception());
    }
    if (moi && erreur)
        definirErreur(erreur);
}

// Stores the validation as a pending operation to be applied later. The payload identifies the
// inventory, the device and the author and adds an estimated total, but doesn't carry the counted
// lines.
QCoro::Task<> EcartsInventaireScreen::mettreEnFile(QString boutiqueId, QString uid, AppInventaire inventaire)
{
    QPointer<EcartsInventaireScreen> moi(this);
    const std::shared_ptr<AppDatabase> database = conteneur().lire(appDatabaseProvider);
    const Carte payload{
        {QStringLiteral("inventaire_id"), inventaire.id},
        {QStringLiteral("appareil_id"), AppareilIdService::identifiantOuInconnu()},
        {QStringLiteral("auteur_id"), uid},
        {QStringLiteral("total_ecart_valorise_estime"), totalEcartValorise(inventaire.lignes).versValeur()}};
    std::optional<QString> erreur;
    try {
        // Once the queue listener set in suivre reports this operation as waiting, afficher shows
        // the waiting banner and withdraws the validation button.
        QCoro::Task<qint64> ajout = database->operationsEnAttenteDao().ajouterOperation(
            AppareilIdService::identifiantOuInconnu(), boutiqueId,
            QString::fromUtf8(versJsonTexte(Valeur(payload))), TypeOperationEnAttente::validationInventaire);
        co_await std::move(ajout);
    } catch (...) {
        erreur = QStringLiteral("Erreur : ") + texteErreur(std::current_exception());
    }
    if (moi && erreur)
        definirErreur(erreur);
}

// Members are read before the first co_await, the author's name included; after it only locals and
// parameters are used. Errors aren't caught here: they reach avecRapport, which adds its prefix.
QCoro::Task<QByteArray> EcartsInventaireScreen::construireRapport(QString boutiqueId,
                                                                  AppInventaire inventaire)
{
    Conteneur& c = conteneur();
    const std::shared_ptr<SessionCaisseRepository> caisse = c.lire(sessionCaisseRepositoryProvider);
    BaseDocuments* documents = c.lire(firestoreProvider);
    const QString auteur = nomAuteurParmi(inventaire.auteurId, m_employes);
    QCoro::Task<AppInfosFacturation> lectureInfos = caisse->ecouterInfosFacturation(boutiqueId).premier();
    const AppInfosFacturation infos = co_await std::move(lectureInfos);
    QCoro::Task<QString> lectureNom = lireNomBoutique(documents, boutiqueId);
    const QString nom = co_await std::move(lectureNom);
    QCoro::Task<QByteArray> generation =
        PdfGenerationService::genererRapportInventaire(infos, std::move(inventaire), auteur, nom);
    co_return co_await std::move(generation);
}

// Common frame of the export and the sharing: guard, busy state, PDF, follow-up step, error text.
// An exception from the building or from the follow-up ends in the same catch, so prefixeErreur
// has to suit both.
QCoro::Task<> EcartsInventaireScreen::avecRapport(QString prefixeErreur, SuiteRapport suite)
{
    const std::optional<QString> boutique = conteneur().lire(activeBoutiqueIdProvider);
    if (m_occupe || !boutique || !m_inventaire)
        co_return;
    QPointer<EcartsInventaireScreen> moi(this);
    const AppInventaire inventaire = *m_inventaire;
    m_erreur.reset();
    definirOccupe(true);
    std::optional<QString> erreur;
    try {
        QCoro::Task<QByteArray> construction = construireRapport(*boutique, inventaire);
        const QByteArray pdf = co_await std::move(construction);
        QCoro::Task<> suiteRapport = suite(*boutique, inventaire.id, pdf);
        co_await std::move(suiteRapport);
    } catch (...) {
        erreur = prefixeErreur + texteErreur(std::current_exception());
    }
    if (!moi)
        co_return;
    // Assigned directly and not through definirErreur, since definirOccupe repaints just after and
    // one refresh shows both changes.
    m_erreur = erreur;
    definirOccupe(false);
}

QCoro::Task<> EcartsInventaireScreen::_genererRapport()
{
    SuiteRapport stockerEtImprimer = [this](QString boutiqueId, QString inventaireId, QByteArray pdf) {
        return stockerEtImprimerRapport(std::move(boutiqueId), std::move(inventaireId), std::move(pdf));
    };
    co_await avecRapport(QStringLiteral("Erreur lors de la génération du rapport : "),
                         std::move(stockerEtImprimer));
}

// Uploads, asks for the download address, then records it in the inventory. The order is needed:
// the address belongs to the uploaded file, and a failed upload throws before anything is
// recorded. The path depends only on the shop and the inventory, so a new export targets the same
// file.
QCoro::Task<>
EcartsInventaireScreen::stockerEtImprimerRapport(QString boutiqueId, QString inventaireId, QByteArray pdf)
{
    QPointer<EcartsInventaireScreen> moi(this);
    const std::shared_ptr<InventaireRepository> depot = conteneur().lire(inventaireRepositoryProvider);
    StockageCloud* stockage = conteneur().lire(firebaseStorageProvider);
    const QString chemin =
        QStringLiteral("boutiques/%1/inventaires/%2/rapport.pdf").arg(boutiqueId, inventaireId);
    QCoro::Task<> envoi = stockage->televerser(chemin, pdf, QStringLiteral("application/pdf"));
    co_await std::move(envoi);
    QCoro::Task<QUrl> lectureAdresse = stockage->adresseTelechargement(chemin);
    const QUrl adresse = co_await std::move(lectureAdresse);
    QCoro::Task<> enregistrement = depot->enregistrerPdfUrl(boutiqueId, inventaireId, adresse.toString());
    co_await std::move(enregistrement);
    // The upload and the recorded address stand even if the screen was closed; only printing needs
    // it as a parent.
    if (!moi)
        co_return;
    QCoro::Task<bool> impression = imprimerPdf(this, pdf, QStringLiteral("Rapport d'inventaire"));
    co_await std::move(impression);
}

QCoro::Task<> EcartsInventaireScreen::_partagerRapport()
{
    // The two identifiers are ignored: sharing neither uploads the PDF nor records an address.
    SuiteRapport partager = [this](QString, QString, QByteArray pdf) {
        return partagerRapport(this, std::move(pdf));
    };
    co_await avecRapport(QStringLiteral("Erreur lors du partage : "), std::move(partager));
}
