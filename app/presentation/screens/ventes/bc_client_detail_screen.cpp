/*
 * Shows one client order and keeps it in step with the repository for as long as the screen lives.
 * The constructor subscribes to the order; each value received is stored in m_bc, then passed to
 * the base class as a display record. The buttons, the PDF and the conversion note are all built
 * from m_bc, so they follow the last value received. Writes go through executer, which supplies
 * the user and shop identifiers, and no write touches m_bc: a changed status comes back through
 * the subscription.
 */
#include "app/presentation/screens/ventes/bc_client_detail_screen.h"

#include <QVBoxLayout>

#include "app/core/providers/marquage_sources_vente_providers.h"
#include "app/core/repositories/ventes/bon_commande_client_repository.h"
#include "app/core/services/documents/pdf_generation_service.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/dialogues.h"
#include "platform/values/valeur.h"

BcClientDetailScreen::BcClientDetailScreen(Conteneur& conteneur, QString bcId, QWidget* parent)
    : DetailDocumentVente(conteneur,
                          bcId,
                          {QStringLiteral("Détail du bon de commande"), QStringLiteral("creer_bc_client"),
                           QStringLiteral("bons_commande_clients"), QStringLiteral("bc.pdf")},
                          parent)
{
    setObjectName(QStringLiteral("bcClientDetailScreen"));
    // Without a current shop there is nothing to subscribe to, so m_bc stays empty and
    // ajouterActions adds no button.
    const std::optional<QString> boutique = boutiqueId();
    if (!boutique)
        return;
    QPointer<BcClientDetailScreen> moi(this);
    m_suivi = this->conteneur()
                  .lire(bonCommandeClientRepositoryProvider)
                  ->ecouterBonCommandeClientUnique(*boutique, bcId)
                  .ecouter(
                      [moi](const std::optional<AppBonCommandeClient>& bc) {
                          if (!moi)
                              return;
                          // m_bc is replaced before definirDocument is called, so code reached
                          // from that call already reads the new order, not the previous one.
                          moi->m_bc = bc;
                          // An absent order is passed on as nullopt; m_bc is then empty too, which
                          // keeps the order actions away.
                          if (!bc) {
                              moi->definirDocument(std::nullopt);
                              return;
                          }
                          moi->definirDocument(Affichage{bc->numeroBcClient, bc->clientId,
                                                         presentationStatutBcClient(bc->statut), *bc,
                                                         bc->signatureUrl, bc->signatureDate});
                      },
                      [](std::exception_ptr) {});
}

BcClientDetailScreen::~BcClientDetailScreen() = default;

void BcClientDetailScreen::ajouterActions(QWidget* parent, QVBoxLayout* colonne)
{
    if (!m_bc)
        return;
    // The lambdas below run on a later click, when a new value may have replaced m_bc. They
    // capture this copy, or its id, and so act on the order the buttons were built for.
    const AppBonCommandeClient bc = *m_bc;
    const std::shared_ptr<Routeur> routeur = conteneur().lire(appRouterProvider);
    const std::shared_ptr<BonCommandeClientRepository> depot =
        conteneur().lire(bonCommandeClientRepositoryProvider);
    if (bc.estModifiable()) {
        colonne->addWidget(boutonAction(
            QStringLiteral("Modifier"), QStringLiteral("modifier"),
            [routeur, bc] { routeur->push(QStringLiteral("/bons-commande-clients/nouveau"), bc); }, parent));
        colonne->addWidget(boutonAction(
            QStringLiteral("Confirmer"), QStringLiteral("confirmer"),
            [this, depot, id = bc.id] {
                // The repository pointer and the id are captured by value because the write runs
                // detached, after this function has returned.
                lancerDetache(executer([depot, id](QString uid, QString boutique) {
                                  return depot->confirmer(uid, id, boutique);
                              }),
                              this);
            },
            parent));
    }
    if (bc.estConvertible())
        colonne->addWidget(boutonAction(
            QStringLiteral("Convertir en vente"), QStringLiteral("convertirEnVente"),
            [routeur, bc] { routeur->push(QStringLiteral("/vente/nouvelle"), bc); }, parent));
    // One cancel button serves both states: an order that is both modifiable and convertible still
    // gets it once.
    if (bc.estModifiable() || bc.estConvertible())
        colonne->addWidget(boutonAction(
            QStringLiteral("Annuler ce bon de commande"), QStringLiteral("annulerBc"),
            [this] { lancerDetache(annuler(), this); }, parent));
    if (bc.convertiEnVenteId)
        colonne->addWidget(
            noteVerte(QStringLiteral("Converti en vente."), QStringLiteral("noteConversion"), parent));
}

QCoro::Task<> BcClientDetailScreen::annuler()
{
    QPointer<BcClientDetailScreen> moi(this);
    OptionsConfirmation options;
    options.titre = QStringLiteral("Annuler ce bon de commande ?");
    options.message =
        QStringLiteral("Aucun mouvement de stock n'a jamais eu lieu — l'annulation se limite à marquer ce "
                       "document comme annulé.");
    options.libelleConfirmer = QStringLiteral("Oui, annuler");
    options.libelleAnnuler = QStringLiteral("Non");
    options.destructif = true;
    // The screen can be destroyed while the dialog is open, so moi is tested before any member is
    // used again. A refusal ends here with nothing written.
    const bool oui = co_await demanderConfirmation(this, options);
    if (!moi || !oui)
        co_return;
    const std::shared_ptr<BonCommandeClientRepository> depot =
        conteneur().lire(bonCommandeClientRepositoryProvider);
    const QString id = documentId();
    QCoro::Task<> tache =
        executer([depot, id](QString uid, QString boutique) { return depot->annuler(uid, id, boutique); });
    co_await std::move(tache);
}

QCoro::Task<QByteArray> BcClientDetailScreen::genererPdf(const SourcesPdf& sources, bool avecSignature)
{
    // m_bc must hold an order here, since it is dereferenced without a test.
    const AppBonCommandeClient bc = *m_bc;
    // Signature image and date go together: with avecSignature false both are passed as nullopt,
    // even when the order is signed.
    return PdfGenerationService::genererBcClient(bc, sources.devise, sources.email, sources.infos,
                                                 sources.nomBoutique, sources.nomClient, sources.telephone,
                                                 avecSignature ? bc.signatureUrl : std::nullopt,
                                                 avecSignature ? bc.signatureDate : std::nullopt);
}

QCoro::Task<> BcClientDetailScreen::enregistrerPdfUrl(QString boutiqueId, QString url)
{
    return conteneur()
        .lire(bonCommandeClientRepositoryProvider)
        ->enregistrerPdfUrl(documentId(), boutiqueId, url);
}
