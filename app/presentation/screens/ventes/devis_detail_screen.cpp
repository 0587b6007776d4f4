/*
 * Follows one quote and supplies the parts of the detail page that are specific to it. Each update
 * from the subscription is stored in m_devis and passed in reduced form to definirDocument, which
 * rebuilds the page and calls back the two ajouter methods, and these read m_devis. Status changes
 * go through the base class's executer to the repository and do not alter m_devis; the page
 * changes when the subscription delivers the quote again.
 */
#include "app/presentation/screens/ventes/devis_detail_screen.h"

#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/marquage_sources_vente_providers.h"
#include "app/core/repositories/ventes/devis_repository.h"
#include "app/core/services/documents/pdf_generation_service.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/values/valeur.h"

// The action name given to the base class, "creer_devis", governs the whole action area, including
// the buttons added here. With no active shop at construction, no subscription is made and the
// progress page stays.
DevisDetailScreen::DevisDetailScreen(Conteneur& conteneur, QString devisId, QWidget* parent)
    : DetailDocumentVente(conteneur,
                          devisId,
                          {QStringLiteral("Détail du devis"), QStringLiteral("creer_devis"),
                           QStringLiteral("devis"), QStringLiteral("devis.pdf")},
                          parent)
{
    setObjectName(QStringLiteral("devisDetailScreen"));
    const std::optional<QString> boutique = boutiqueId();
    if (!boutique)
        return;
    // Written with this-> because the constructor's parameter of the same name hides the method.
    const Horloge* horloge = this->conteneur().lire(horlogeProvider);
    QPointer<DevisDetailScreen> moi(this);
    m_suivi =
        this->conteneur()
            .lire(devisRepositoryProvider)
            ->ecouterDevisUnique(*boutique, devisId)
            .ecouter(
                [moi, horloge](const std::optional<AppDevis>& devis) {
                    if (!moi)
                        return;
                    // Must come before definirDocument, which rebuilds the page immediately and
                    // has the ajouter methods read m_devis; the other way round they would show
                    // the previous quote.
                    moi->m_devis = devis;
                    if (!devis) {
                        moi->definirDocument(std::nullopt);
                        return;
                    }
                    // The badge uses the status as displayed at the current time, which needs the
                    // clock, rather than the stored one.
                    moi->definirDocument(Affichage{devis->numeroDevis, devis->clientId,
                                                   presentationStatutDevis(devis->statutAffiche(*horloge)),
                                                   *devis, devis->signatureUrl, devis->signatureDate});
                },
                [](std::exception_ptr) {});
}

DevisDetailScreen::~DevisDetailScreen() = default;

// Adds nothing for a quote without an expiry. Day and month have no leading zero, so the fifth of
// March starts with "5/3/".
void DevisDetailScreen::ajouterInformations(QWidget* parent, QVBoxLayout* colonne)
{
    if (m_devis && m_devis->dateExpiration)
        colonne->addWidget(
            texteCourant(QStringLiteral("Valable jusqu'au ") +
                             m_devis->dateExpiration->date().toString(QStringLiteral("d/M/yyyy")),
                         QStringLiteral("validite"), parent));
}

// The conditions are independent, so several groups of buttons can appear together. estModifiable
// takes no clock, whereas the displayed status and estConvertible do, so those two can change with
// time alone; they are evaluated at each redraw.
void DevisDetailScreen::ajouterActions(QWidget* parent, QVBoxLayout* colonne)
{
    if (!m_devis)
        return;
    // The navigation buttons capture this copy, so a click opens the next screen with the quote as
    // it was drawn, whatever m_devis holds by then.
    const AppDevis devis = *m_devis;
    const Horloge& horloge = *conteneur().lire(horlogeProvider);
    const std::shared_ptr<Routeur> routeur = conteneur().lire(appRouterProvider);
    if (devis.estModifiable()) {
        colonne->addWidget(boutonAction(
            QStringLiteral("Modifier"), QStringLiteral("modifier"),
            [routeur, devis] { routeur->push(QStringLiteral("/devis/nouveau"), devis); }, parent));
        colonne->addWidget(boutonAction(
            QStringLiteral("Envoyer"), QStringLiteral("envoyer"),
            [this] { _changerStatut(QStringLiteral("envoye")); }, parent));
    }
    if (devis.statutAffiche(horloge) == QLatin1String("envoye")) {
        colonne->addWidget(boutonAction(
            QStringLiteral("Marquer accepté"), QStringLiteral("marquerAccepte"),
            [this] { _changerStatut(QStringLiteral("accepte")); }, parent));
        colonne->addWidget(boutonAction(
            QStringLiteral("Marquer refusé"), QStringLiteral("marquerRefuse"),
            [this] { _changerStatut(QStringLiteral("refuse")); }, parent));
    }
    if (devis.estConvertible(horloge)) {
        colonne->addWidget(boutonAction(
            QStringLiteral("Convertir en bon de commande client"), QStringLiteral("convertirEnBcClient"),
            [routeur, devis] { routeur->push(QStringLiteral("/bons-commande-clients/nouveau"), devis); },
            parent));
        colonne->addWidget(boutonAction(
            QStringLiteral("Convertir en vente"), QStringLiteral("convertirEnVente"),
            [routeur, devis] { routeur->push(QStringLiteral("/vente/nouvelle"), devis); }, parent));
    }
    // Only "vente" gives "Converti en vente."; any other conversion type reads "Converti en bon de
    // commande."
    if (devis.typeConversion)
        colonne->addWidget(noteVerte(QStringLiteral("Converti en ") +
                                         (*devis.typeConversion == QLatin1String("vente")
                                              ? QStringLiteral("vente")
                                              : QStringLiteral("bon de commande")) +
                                         QLatin1Char('.'),
                                     QStringLiteral("noteConversion"), parent));
}

// The write captures copies of the repository, the id and the status, not the screen, so it does
// not depend on the screen staying open. executer supplies the user and shop ids, ignores the call
// while another action runs and displays a failure.
void DevisDetailScreen::_changerStatut(const QString& statut)
{
    const std::shared_ptr<DevisRepository> depot = conteneur().lire(devisRepositoryProvider);
    const QString id = documentId();
    lancerDetache(executer([depot, id, statut](QString uid, QString boutique) {
                      return depot->changerStatut(uid, boutique, id, statut);
                  }),
                  this);
}

// The signature's address and date go together: both are passed for voirPdf, which asks for the
// signature, and both are left out for partagerPdf.
QCoro::Task<QByteArray> DevisDetailScreen::genererPdf(const SourcesPdf& sources, bool avecSignature)
{
    const AppDevis devis = *m_devis;
    return PdfGenerationService::genererDevis(devis, sources.devise, sources.email, sources.infos,
                                              sources.nomBoutique, sources.nomClient, sources.telephone,
                                              conteneur().lire(horlogeProvider),
                                              avecSignature ? devis.signatureUrl : std::nullopt,
                                              avecSignature ? devis.signatureDate : std::nullopt);
}

// Returns the repository's task directly, so a failed write surfaces in voirPdf, which awaits it
// and shows the error.
QCoro::Task<> DevisDetailScreen::enregistrerPdfUrl(QString boutiqueId, QString url)
{
    return conteneur().lire(devisRepositoryProvider)->enregistrerPdfUrl(boutiqueId, documentId(), url);
}
