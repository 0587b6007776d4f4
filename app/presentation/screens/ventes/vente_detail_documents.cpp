/*
 * Produces the receipt or invoice of a sale as a PDF to open or share, prints the sale on a
 * thermal printer and opens the signature pad. ajouterDocuments lays out the buttons; opening and
 * sharing both get their bytes from produireDocument, while imprimerManuellement gathers its own
 * settings and hands the sale to the printer service. These three refuse to start while m_occupe
 * is set, call commencerDocument, and end with finirDocument if the screen still exists. They
 * fetch services and client data from the screen before their first co_await, since it may be
 * destroyed during one.
 */
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/providers/impression_providers.h"
#include "app/core/providers/vente_repository_provider.h"
#include "app/core/repositories/caisse/session_caisse_repository.h"
#include "app/core/repositories/ventes/vente_repository.h"
#include "app/core/services/documents/pdf_generation_service.h"
#include "app/core/services/documents/thermal_print_service_native.h"
#include "app/data/models/caisse/app_infos_facturation.h"
#include "app/data/models/reference/app_devise.h"
#include "app/data/repositories/boutique/document_boutique.h"
#include "app/data/repositories/documents/stockage_pdf.h"
#include "app/data/repositories/reference/devise_repository.h"
#include "app/data/repositories/segment_chemin.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/caisse/session_caisse_repository_provider.h"
#include "app/presentation/providers/reference/devise_repository_provider.h"
#include "app/presentation/screens/ventes/vente_detail_screen.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/signature_pad_widget.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "platform/cloud/base_documents.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/impression_pdf.h"
#include "platform/values/texte_erreur.h"

namespace
{

// These two words are compared with the configured documentParDefaut and also become the name of
// the stored file, so changing one would change both the choice and the storage path.
const QString facture = QStringLiteral("facture");
const QString ticket = QStringLiteral("ticket");

// Recognises a sale still in the queue by its id: "attente-42" is one, "42" is not. For these the
// callers skip the update of the sale's record.
bool estEnAttente(const QString& venteId)
{
    return venteId.startsWith(QStringLiteral("attente-"));
}

QString cheminVente(const QString& boutiqueId, const QString& venteId)
{
    // The id must be a single path segment: a slash inside it would make the path point to another
    // document. For shop "b1" and sale "v7" the result is "boutiques/b1/ventes/v7".
    exigerSegmentChemin(venteId, QStringLiteral("venteId"));
    return QStringLiteral("boutiques/%1/ventes/%2").arg(boutiqueId, venteId);
}

// The path and the fields are taken by value, so they live in the coroutine frame until the write
// has finished.
QCoro::Task<> marquerVente(BaseDocuments* documents, QString chemin, Carte champs)
{
    QCoro::Task<> ecriture = documents->mettreAJour(documents->document(chemin), std::move(champs));
    co_await std::move(ecriture);
}

QToolButton* boutonIcone(const QString& nom, const QString& bulle, const QString& icone, QWidget* parent)
{
    auto* bouton = new QToolButton(parent);
    bouton->setObjectName(nom);
    bouton->setToolTip(bulle);
    // A QToolButton shows only its icon by default, so this text is not drawn but still gives the
    // button a name in words.
    bouton->setText(bulle);
    bouton->setIcon(iconeApp(icone, QColor(CouleursApp::primaire)));
    bouton->setAutoRaise(true);
    return bouton;
}

} // namespace

// Adds the document part of the screen to colonne. The handlers capture v by value, because they
// run long after this call, when the reference may no longer be valid.
void VenteDetailScreen::ajouterDocuments(const AppVenteResume& v, QVBoxLayout* colonne, QWidget* parent)
{
    // While an action runs, the progress indicator replaces all the buttons, so no second one can
    // be started from here.
    if (m_occupe) {
        colonne->addWidget(indicateurProgression(parent, QStringLiteral("documentsEnCours")), 0,
                           Qt::AlignHCenter);
        return;
    }
    auto* rangee = new QHBoxLayout;
    // No format is passed, so the shop's configured default applies; the two buttons of the last
    // row force the receipt or the invoice.
    auto* voir = new PrimaryButton(
        QStringLiteral("Voir le document"), [this, v] { lancerDetache(genererEtOuvrirPdf(v), this); },
        parent);
    voir->setObjectName(QStringLiteral("boutonVoirDocument"));
    rangee->addWidget(voir, 1);
    QToolButton* partager = boutonIcone(QStringLiteral("boutonPartager"), QStringLiteral("Partager"),
                                        QStringLiteral("lien_externe"), parent);
    connect(partager, &QToolButton::clicked, this, [this, v] { lancerDetache(partagerPdf(v), this); });
    rangee->addWidget(partager);
    QToolButton* imprimer = boutonIcone(QStringLiteral("boutonImprimer"), QStringLiteral("Imprimer"),
                                        QStringLiteral("copier"), parent);
    connect(imprimer, &QToolButton::clicked, this,
            [this, v] { lancerDetache(imprimerManuellement(v), this); });
    rangee->addWidget(imprimer);
    colonne->addLayout(rangee);

    // A signed sale shows a label in place of the button, so the pad is not offered again. An
    // unsigned one gets the button unless estProvisoire() holds, in which case neither appears.
    if (v.signatureUrl) {
        auto* signe = new QLabel(QStringLiteral("✓ Signé"), parent);
        signe->setObjectName(QStringLiteral("signeVente"));
        signe->setStyleSheet(
            QStringLiteral("color: %1; font-weight: 700;").arg(CouleursApp::nomCss(0xFF16A34A)));
        colonne->addWidget(signe);
    } else if (!estProvisoire()) {
        auto* signer = new SecondaryButton(
            QStringLiteral("Ajouter une signature"), [this, v] { ouvrirPadSignature(v); }, parent);
        signer->setObjectName(QStringLiteral("boutonAjouterSignature"));
        colonne->addWidget(signer);
    }

    auto* formats = new QHBoxLayout;
    auto* enTicket = new SecondaryButton(
        QStringLiteral("Voir en ticket"), [this, v] { lancerDetache(genererEtOuvrirPdf(v, ticket), this); },
        parent);
    enTicket->setObjectName(QStringLiteral("boutonVoirTicket"));
    formats->addWidget(enTicket, 1);
    auto* enFacture = new SecondaryButton(
        QStringLiteral("Voir en facture"), [this, v] { lancerDetache(genererEtOuvrirPdf(v, facture), this); },
        parent);
    enFacture->setObjectName(QStringLiteral("boutonVoirFacture"));
    formats->addWidget(enFacture, 1);
    colonne->addLayout(formats);
}

// Opens the busy period: the redraw swaps the buttons for the progress indicator and removes the
// previous error. It must be paired with finirDocument, otherwise the buttons do not come back.
void VenteDetailScreen::commencerDocument()
{
    m_occupe = true;
    m_erreurAction.reset();
    afficher();
}

void VenteDetailScreen::finirDocument(std::optional<QString> erreur)
{
    m_occupe = false;
    // Without an error the member is left alone; commencerDocument has already cleared it, so
    // success shows none.
    if (erreur)
        m_erreurAction = std::move(erreur);
    afficher();
}

// Tells whether the sale belongs to the generic client, asking the repository once and keeping the
// answer in m_clientsDivers under the sale's id. It reaches the screen through the pointer it is
// given, since the caller may resume after the screen is gone; in that case it answers false
// without asking.
QCoro::Task<bool> VenteDetailScreen::resoudreEstClientDivers(QPointer<VenteDetailScreen> ecran,
                                                             QString boutiqueId,
                                                             AppVenteResume vente)
{
    if (!ecran)
        co_return false;
    if (const auto connu = ecran->m_clientsDivers.constFind(vente.id); connu != ecran->m_clientsDivers.cend())
        co_return *connu;
    const std::shared_ptr<VenteRepository> ventes = ecran->conteneur().lire(venteRepositoryProvider);
    QCoro::Task<bool> question = ventes->estClientDiversResolu(boutiqueId, vente);
    const bool divers = co_await std::move(question);
    // The cache belongs to the screen, so it is filled only if the screen is still there; the
    // answer is returned either way. If the query throws, nothing is cached and the next call asks
    // again.
    if (ecran)
        ecran->m_clientsDivers.insert(vente.id, divers);
    co_return divers;
}

// Gathers the settings, shop name, currency and client, then generates the PDF and returns it with
// its type. formatForce wins over the shop's default. avecSignature matters only for an invoice,
// as the receipt generator takes no signature.
QCoro::Task<VenteDetailScreen::DocumentVente> VenteDetailScreen::produireDocument(
    QString boutiqueId, AppVenteResume vente, std::optional<QString> formatForce, bool avecSignature)
{
    QPointer<VenteDetailScreen> moi(this);
    Conteneur& c = conteneur();
    // The client list and the label are copied now, because after the first co_await the screen's
    // members may no longer exist.
    const QList<ClientsTableData> clients = m_clients;
    const QString libelleClient = nomClient(vente.clientId);
    const std::shared_ptr<SessionCaisseRepository> reglages = c.lire(sessionCaisseRepositoryProvider);
    const std::shared_ptr<DeviseRepository> devises = c.lire(deviseRepositoryProvider);
    BaseDocuments* documents = c.lire(firestoreProvider);

    QCoro::Task<AppInfosFacturation> lectureInfos = reglages->ecouterInfosFacturation(boutiqueId).premier();
    const AppInfosFacturation infos = co_await std::move(lectureInfos);
    QCoro::Task<AppConfigImpression> lectureImpression =
        reglages->ecouterConfigImpression(boutiqueId).premier();
    const AppConfigImpression impression = co_await std::move(lectureImpression);
    // The kind names the stored file: anything but the invoice is the receipt.
    const QString type = formatForce.value_or(impression.documentParDefaut) == facture ? facture : ticket;
    QCoro::Task<QString> lectureNom = lireNomBoutique(documents, boutiqueId);
    const QString nomBoutique = co_await std::move(lectureNom);
    QCoro::Task<AppDevise> lectureDevise = devises->resoudreDeviseBoutique(boutiqueId);
    const AppDevise devise = co_await std::move(lectureDevise);
    QCoro::Task<bool> lectureDivers = resoudreEstClientDivers(moi, boutiqueId, vente);
    const bool divers = co_await std::move(lectureDivers);
    std::optional<ClientsTableData> client;
    // The client's details are looked up only for an identified client. If it is generic, or
    // missing from the list, client stays empty and the invoice is generated without name, email
    // or telephone.
    if (!divers && vente.clientId)
        for (const ClientsTableData& ligne : clients)
            if (ligne.id == *vente.clientId) {
                client = ligne;
                break;
            }

    DocumentVente document{type, {}};
    // The invoice receives the client's contact details and, on request, the signature with its
    // date; the receipt receives only the client label.
    if (type == facture) {
        const std::optional<QString> nom = client ? std::optional<QString>(client->nom) : std::nullopt;
        QCoro::Task<QByteArray> production =
            PdfGenerationService::genererFacture(devise, client ? client->email : std::nullopt, infos,
                                                 nomBoutique, nom, client ? client->telephone : std::nullopt,
                                                 vente, avecSignature ? vente.signatureUrl : std::nullopt,
                                                 avecSignature ? vente.signatureDate : std::nullopt);
        document.pdf = co_await std::move(production);
    } else {
        QCoro::Task<QByteArray> production =
            PdfGenerationService::genererTicket(devise, infos, nomBoutique, libelleClient, vente);
        document.pdf = co_await std::move(production);
    }
    co_return document;
}

// Generates the PDF, stores it, records its address on the sale and then opens it for printing.
// The order is needed: the address exists only once the file is stored.
QCoro::Task<> VenteDetailScreen::genererEtOuvrirPdf(AppVenteResume vente, std::optional<QString> formatForce)
{
    // The test of m_occupe also stops a second click that arrives before the redraw has removed
    // the buttons.
    if (!m_boutique || m_occupe)
        co_return;
    QPointer<VenteDetailScreen> moi(this);
    const QString boutique = *m_boutique;
    StockageCloud* stockage = conteneur().lire(firebaseStorageProvider);
    BaseDocuments* documents = conteneur().lire(firestoreProvider);
    commencerDocument();
    std::optional<QString> erreur;
    try {
        // Built inside the try, so that an exception about the id also ends in finirDocument and
        // the screen does not stay busy.
        const QString chemin = cheminVente(boutique, vente.id);
        QCoro::Task<DocumentVente> production = produireDocument(boutique, vente, formatForce, true);
        const DocumentVente document = co_await std::move(production);
        // The path depends only on the sale and the type, for example
        // "boutiques/b1/ventes/v7/ticket.pdf", so generating the same type again targets the same
        // file while the other type keeps its own.
        QCoro::Task<QString> envoi = stockerPdf(
            stockage, chemin + QLatin1Char('/') + document.type + QStringLiteral(".pdf"), document.pdf);
        const QString adresse = co_await std::move(envoi);
        // For a queued sale the file is stored but no address is recorded on the sale.
        if (!estEnAttente(vente.id)) {
            QCoro::Task<> marquage =
                marquerVente(documents, chemin, Carte{{QStringLiteral("pdf_url"), adresse}});
            co_await std::move(marquage);
        }
        // Storing and recording go on without the screen; only the opening needs it as a parent.
        if (moi) {
            QCoro::Task<bool> impression = imprimerPdf(moi, document.pdf, vente.numeroAffiche());
            co_await std::move(impression);
        }
    } catch (...) {
        erreur =
            QStringLiteral("Erreur lors de la génération du PDF : ") + texteErreur(std::current_exception());
    }
    if (moi)
        moi->finirDocument(erreur);
}

// Shares the document in the shop's default format and without the signature. Unlike
// genererEtOuvrirPdf, it neither stores the file nor updates the sale. The file takes its name
// from the invoice number: "F12" gives "F12.pdf".
QCoro::Task<> VenteDetailScreen::partagerPdf(AppVenteResume vente)
{
    if (!m_boutique || m_occupe)
        co_return;
    QPointer<VenteDetailScreen> moi(this);
    const QString boutique = *m_boutique;
    commencerDocument();
    std::optional<QString> erreur;
    try {
        QCoro::Task<DocumentVente> production = produireDocument(boutique, vente, std::nullopt, false);
        const DocumentVente document = co_await std::move(production);
        QCoro::Task<std::optional<QString>> partage =
            partagerOctets(moi, document.pdf, vente.numFacture + QStringLiteral(".pdf"));
        co_await std::move(partage);
    } catch (...) {
        erreur = QStringLiteral("Erreur lors du partage : ") + texteErreur(std::current_exception());
    }
    if (moi)
        moi->finirDocument(erreur);
}

// Sends the sale to the thermal printer. The printer service takes the sale and the settings
// directly, so no PDF is produced and produireDocument is not used.
QCoro::Task<> VenteDetailScreen::imprimerManuellement(AppVenteResume vente)
{
    if (!m_boutique || m_occupe)
        co_return;
    QPointer<VenteDetailScreen> moi(this);
    Conteneur& c = conteneur();
    const QString boutique = *m_boutique;
    const QString libelleClient = nomClient(vente.clientId);
    const std::shared_ptr<SessionCaisseRepository> reglages = c.lire(sessionCaisseRepositoryProvider);
    const std::shared_ptr<DeviseRepository> devises = c.lire(deviseRepositoryProvider);
    const std::shared_ptr<ThermalPrintService> imprimantes = c.lire(thermalPrintServiceProvider);
    BaseDocuments* documents = c.lire(firestoreProvider);
    commencerDocument();
    std::optional<QString> erreur;
    try {
        QCoro::Task<AppInfosFacturation> lectureInfos = reglages->ecouterInfosFacturation(boutique).premier();
        const AppInfosFacturation infos = co_await std::move(lectureInfos);
        QCoro::Task<QString> lectureNom = lireNomBoutique(documents, boutique);
        const QString nomBoutique = co_await std::move(lectureNom);
        QCoro::Task<AppConfigImpression> lectureImpression =
            reglages->ecouterConfigImpression(boutique).premier();
        const AppConfigImpression impression = co_await std::move(lectureImpression);
        // If the user has left before anything was sent, the printing is dropped. finirDocument is
        // not needed here, since there is no screen left to redraw.
        if (!moi)
            co_return;
        QCoro::Task<AppDevise> lectureDevise = devises->resoudreDeviseBoutique(boutique);
        const AppDevise devise = co_await std::move(lectureDevise);
        QCoro::Task<ThermalPrintResult> envoi = imprimantes->imprimer(
            boutique, devise, infos, nomBoutique, libelleClient, impression.typeImprimante, vente);
        const ThermalPrintResult resultat = co_await std::move(envoi);
        // The printer service can fail in two ways: a result with succes false, handled in the
        // else branch, or an exception, caught below. Both end up in erreur.
        if (resultat.succes) {
            // The sale is marked as printed only after the service reports success, and a queued
            // sale is not marked at all.
            if (!estEnAttente(vente.id)) {
                QCoro::Task<> marquage = marquerVente(documents, cheminVente(boutique, vente.id),
                                                      Carte{{QStringLiteral("imprime"), true}});
                co_await std::move(marquage);
            }
            if (moi)
                afficherMessage(moi, QStringLiteral("Impression envoyée."));
        } else {
            erreur = resultat.message.value_or(QString());
        }
    } catch (...) {
        erreur = QStringLiteral("Erreur lors de l'impression : ") + texteErreur(std::current_exception());
    }
    if (moi)
        moi->finirDocument(erreur);
}

// Opens the signature pad for the sale. Once the pad calls back, the dialog closes and the sale is
// read again, so that the screen can show the signature in place of the button.
void VenteDetailScreen::ouvrirPadSignature(const AppVenteResume& vente)
{
    if (!m_boutique)
        return;
    auto* dialogue = new QDialog(this);
    dialogue->setObjectName(QStringLiteral("dialogueSignature"));
    dialogue->setWindowTitle(QStringLiteral("Signature"));
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    auto* colonne = new QVBoxLayout(dialogue);
    QPointer<VenteDetailScreen> moi(this);
    // Both the dialog and the screen may be gone when the pad calls back, so the callback holds
    // guarded pointers and tests each one separately.
    QPointer<QDialog> ouvert(dialogue);
    colonne->addWidget(new SignaturePadWidget(
        conteneur(), *m_boutique, QStringLiteral("ventes"), vente.id,
        [moi, ouvert] {
            if (ouvert)
                ouvert->accept();
            if (moi)
                lancerDetache(moi->relireApresAction(), moi);
        },
        {}, dialogue));
    // The width is fixed at 480 while the height follows what the content asks for.
    dialogue->resize(480, dialogue->sizeHint().height());
    // open() returns at once, so the dialog lives on the heap and deletes itself on closing. The
    // busy flag is not set while it is open.
    dialogue->open();
}
