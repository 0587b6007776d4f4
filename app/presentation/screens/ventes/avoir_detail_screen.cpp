/*
 * Shows one credit note of the active shop and lets the user open its sales, print it or share it.
 * The active shop drives everything: once it is known, the clients are loaded once and two live
 * subscriptions deliver the note and its consumptions. Each arrival stores its value in a member
 * and calls afficher, which rebuilds the whole body from the current members. Printing and sharing
 * share one busy flag and one error, set by commencer and finir around the work. Callbacks and
 * coroutines hold a guarded pointer to the screen, because it may be closed before they resume.
 */
#include "app/presentation/screens/ventes/avoir_detail_screen.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/vente_repository_provider.h"
#include "app/core/repositories/clients/client_repository.h"
#include "app/core/repositories/ventes/vente_repository.h"
#include "app/data/repositories/documents/stockage_pdf.h"
#include "app/data/repositories/segment_chemin.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/clients/client_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/cloud/base_documents.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/dialogues.h"
#include "platform/ui/impression_pdf.h"
#include "platform/values/texte_erreur.h"

namespace
{

constexpr QRgb grisFonce = 0xFF374151;

QLabel* texte(const QString& contenu,
              const QString& nom,
              QWidget* parent,
              const StyleTexte& style = AppTextStyles::texteCourant())
{
    return texteEcran(contenu, nom, style, parent);
}

// The colour is also kept as a property, so it can be read back without parsing the style sheet.
QLabel* texteColore(const QString& contenu, const QString& nom, QRgb couleur, QWidget* parent)
{
    QLabel* label = texte(contenu, nom, parent);
    label->setProperty("couleur", CouleursApp::nomCss(couleur));
    label->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(CouleursApp::nomCss(couleur)));
    return label;
}

// Fixed at two decimals, so 12.5 reads "12.50".
QString deuxDecimales(Nombre n)
{
    return QString::number(n.versReel(), 'f', 2);
}

} // namespace

AvoirDetailScreen::AvoirDetailScreen(Conteneur& conteneur, QString avoirId, QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_avoirId(std::move(avoirId))
{
    setObjectName(QStringLiteral("avoirDetailScreen"));
    AppTheme::fondEcran(*this);
    // The id becomes part of document paths, so a malformed one is caught here. The screen still
    // opens, but construire then skips the subscriptions and the progress indicator remains.
    try {
        exigerSegmentChemin(m_avoirId, QStringLiteral("avoirId"));
    } catch (const Erreur&) {
        m_idValide = false;
    }
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new BarreApplication(QStringLiteral("Avoir"), this));
    m_zoneCorps = new QVBoxLayout;
    colonne->addLayout(m_zoneCorps, 1);
    // Registered last, because construire ends in afficher, which needs the body layout created
    // above.
    partie([this](Lecteur& l) { construire(l); });
}

AvoirDetailScreen::~AvoirDetailScreen() = default;

// Can run again when the active shop changes, so both steps guard against repeating themselves:
// the client load by its flag, the subscriptions by the shop they follow.
void AvoirDetailScreen::construire(Lecteur& l)
{
    m_boutique = l.watch(activeBoutiqueIdProvider);
    if (m_boutique && !m_clientsDemandes) {
        // Set before the launch, so that a further run during the load does not start a second
        // one.
        m_clientsDemandes = true;
        lancerDetache(chargerClients(*m_boutique), this);
    }
    if (m_boutique && m_idValide)
        suivre(*m_boutique);
    afficher();
}

// Loads the list behind client(). The note may arrive first and is then drawn with "Client
// inconnu"; the redraw at the end puts the name in.
QCoro::Task<> AvoirDetailScreen::chargerClients(QString boutiqueId)
{
    QPointer<AvoirDetailScreen> moi(this);
    QCoro::Task<QList<ClientsTableData>> lecture =
        conteneur().lire(clientRepositoryProvider)->ecouterClientsAdaptatif(boutiqueId).premier();
    QList<ClientsTableData> clients = co_await std::move(lecture);
    if (!moi)
        co_return;
    m_clients = std::move(clients);
    afficher();
}

// Subscribes to the note and its consumptions for one shop. The two streams are independent and
// may deliver in either order, each redrawing the screen.
void AvoirDetailScreen::suivre(const QString& boutiqueId)
{
    // Same shop as before: the running subscriptions and the data already received are kept.
    if (m_boutiqueSuivie == boutiqueId)
        return;
    m_boutiqueSuivie = boutiqueId;
    // Cleared before subscribing, so the previous shop's note is not shown while the new one is on
    // its way.
    m_avoir.reset();
    m_consommations.reset();
    const std::shared_ptr<VenteRepository> ventes = conteneur().lire(venteRepositoryProvider);
    QPointer<AvoirDetailScreen> moi(this);
    m_suiviAvoir = ventes->ecouterAvoir(boutiqueId, m_avoirId)
                       .ecouter(
                           [moi](const std::optional<AppAvoir>& avoir) {
                               if (!moi)
                                   return;
                               moi->m_avoir = avoir;
                               moi->afficher();
                           },
                           [moi](std::exception_ptr) {
                               if (!moi)
                                   return;
                               // A failed stream drops the note, which brings the progress
                               // indicator back instead of leaving outdated data on display.
                               moi->m_avoir.reset();
                               moi->afficher();
                           });
    m_suiviConsommations = ventes->ecouterConsommationsAvoir(boutiqueId, m_avoirId)
                               .ecouter([moi](const QList<AppConsommationAvoir>& consommations) {
                                   if (!moi)
                                       return;
                                   moi->m_consommations = consommations;
                                   moi->afficher();
                               });
}

// Linear search in the loaded list. None means an unknown id or a list that has not arrived yet;
// callers supply their own fallback text.
std::optional<ClientsTableData> AvoirDetailScreen::client(const QString& clientId) const
{
    for (const ClientsTableData& c : m_clients)
        if (c.id == clientId)
            return c;
    return std::nullopt;
}

// Rebuilds the body from scratch, so a change of state takes effect only after a call to this
// method. Widgets of the old body must not be kept across it.
void AvoirDetailScreen::afficher()
{
    if (!m_zoneCorps)
        return;
    remplacerCorpsEcran(m_corps, m_boutique && m_avoir ? vueAvoir(*m_avoir) : pageChargement(this),
                        m_zoneCorps);
}

void AvoirDetailScreen::ouvrirVente(const QString& venteId)
{
    conteneur().lire(appRouterProvider)->push(QStringLiteral("/vente/") + venteId);
}

// Builds the page from the note and the current busy and error state. The buttons capture copies
// of what they need, because the note passed in lives in a member that the next delivery replaces.
QWidget* AvoirDetailScreen::vueAvoir(const AppAvoir& a)
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("vueAvoir"));
    auto* colonne = new QVBoxLayout(page);
    colonne->setContentsMargins(16, 12, 16, 12);
    colonne->setSpacing(8);
    const std::optional<ClientsTableData> c = client(a.clientId);
    colonne->addWidget(texte(c ? c->nom : QStringLiteral("Client inconnu"), QStringLiteral("clientAvoir"),
                             page, AppTextStyles::titre()));
    colonne->addWidget(texte(QStringLiteral("Montant : ") + deuxDecimales(a.montantEnc),
                             QStringLiteral("montantAvoir"), page));
    // Only the exact status "disponible" counts as available; any other value is displayed as
    // "Utilisé".
    const bool disponible = a.statut == QLatin1String("disponible");
    colonne->addWidget(texteColore(disponible ? QStringLiteral("Disponible") : QStringLiteral("Utilisé"),
                                   QStringLiteral("statutAvoir"),
                                   disponible ? CouleursApp::succes : grisFonce, page),
                       0, Qt::AlignLeft);

    auto* origine = new SecondaryButton(
        QStringLiteral("Voir la vente d'origine"), [this, id = a.venteIdOrigine] { ouvrirVente(id); }, page);
    origine->setObjectName(QStringLiteral("boutonVenteOrigine"));
    colonne->addWidget(origine);
    if (a.utiliseSurVenteId) {
        auto* usage = new SecondaryButton(
            QStringLiteral("Voir la vente d'utilisation"),
            [this, id = *a.utiliseSurVenteId] { ouvrirVente(id); }, page);
        usage->setObjectName(QStringLiteral("boutonVenteUtilisation"));
        colonne->addWidget(usage);
    }
    colonne->addWidget(texte(QStringLiteral("Historique des consommations"),
                             QStringLiteral("titreHistorique"), page, AppTextStyles::sousTitre()));
    colonne->addWidget(historique(a, page));
    colonne->addStretch(1);

    if (m_erreur)
        colonne->addWidget(texteColore(*m_erreur, QStringLiteral("erreurAvoir"), CouleursApp::erreur, page));
    // While a PDF is being prepared the indicator takes the place of both buttons, so neither
    // action can be started from the page.
    if (m_occupe) {
        colonne->addWidget(indicateurProgression(page, QStringLiteral("pdfEnCours")), 0, Qt::AlignHCenter);
    } else {
        auto* rangee = new QHBoxLayout;
        // The action works on the note as drawn, even if a newer version arrives while the PDF is
        // being made.
        auto* imprimer = new PrimaryButton(
            QStringLiteral("Voir / imprimer le PDF"), [this, a] { lancerDetache(imprimerPdf(a), this); },
            page);
        imprimer->setObjectName(QStringLiteral("boutonPdfAvoir"));
        rangee->addWidget(imprimer, 1);
        auto* partager = new QToolButton(page);
        partager->setObjectName(QStringLiteral("boutonPartagerAvoir"));
        partager->setToolTip(QStringLiteral("Partager"));
        partager->setIcon(iconeApp(QStringLiteral("lien_externe"), QColor(CouleursApp::primaire)));
        partager->setAutoRaise(true);
        connect(partager, &QToolButton::clicked, this, [this, a] { lancerDetache(partagerPdf(a), this); });
        rangee->addWidget(partager);
        colonne->addLayout(rangee);
    }
    return page;
}

// Tells three cases apart: consumptions not delivered yet (an empty zone), an empty list (a
// fallback line) and a list with one row per consumption.
QWidget* AvoirDetailScreen::historique(const AppAvoir& a, QWidget* parent)
{
    auto* zone = new QWidget(parent);
    auto* colonne = new QVBoxLayout(zone);
    colonne->setContentsMargins(0, 0, 0, 0);
    if (!m_consommations)
        return zone;
    // Used only during this call, so capturing by reference is fine here. The button's own handler
    // outlives the call and therefore copies the sale id.
    const auto entree = [&](const QString& titre, Nombre montant, const QString& date,
                            const QString& venteId) {
        auto* rangee = new QHBoxLayout;
        if (!titre.isEmpty())
            rangee->addWidget(texte(titre, QStringLiteral("titreConsommation"), zone), 1);
        rangee->addWidget(texte(deuxDecimales(montant), QStringLiteral("montantConsommation"), zone), 1);
        rangee->addWidget(texte(date, QStringLiteral("dateConsommation"), zone));
        auto* voir = new SecondaryButton(
            QStringLiteral("Voir la vente"), [this, venteId] { ouvrirVente(venteId); }, zone);
        voir->setObjectName(QStringLiteral("boutonVoirVenteConsommation"));
        rangee->addWidget(voir);
        colonne->addLayout(rangee);
    };
    if (m_consommations->isEmpty()) {
        // A note marked as used but without recorded consumptions is shown as one entry for its
        // full amount, linked to the sale it was used on and without a date. A note of 50 gives a
        // single row with "50.00".
        if (a.statut == QLatin1String("utilise") && a.utiliseSurVenteId)
            entree(QStringLiteral("Consommé (détail antérieur au suivi précis)"), a.montantEnc, QString(),
                   *a.utiliseSurVenteId);
        else
            colonne->addWidget(texte(QStringLiteral("Aucune consommation pour le moment."),
                                     QStringLiteral("aucuneConsommation"), zone));
        return zone;
    }
    // Recorded consumptions have no title, so their amount comes first; a missing date leaves its
    // label empty.
    for (const AppConsommationAvoir& c : *m_consommations)
        entree(QString(), c.montantUtiliseEnc,
               c.date ? c.date->toString(QStringLiteral("dd/MM/yyyy")) : QString(), c.venteId);
    return zone;
}

// Opens an action: marks the screen busy and removes the previous error, so an old message does
// not stand beside the new attempt. Each call must be matched by finir, or the buttons do not
// return.
void AvoirDetailScreen::commencer()
{
    m_occupe = true;
    m_erreur.reset();
    afficher();
}

// Closes an action on success and failure alike; passing none leaves no error on the page.
void AvoirDetailScreen::finir(std::optional<QString> erreur)
{
    m_occupe = false;
    m_erreur = std::move(erreur);
    afficher();
}

// Prepares the PDF, stores it, records its address on the note and then prints it. A failure at
// any step skips the rest and is reported through finir.
QCoro::Task<> AvoirDetailScreen::imprimerPdf(AppAvoir avoir)
{
    // No wait lies between this check and commencer, so a second call on the same thread finds the
    // flag already set.
    if (!m_boutique || m_occupe)
        co_return;
    QPointer<AvoirDetailScreen> moi(this);
    // Copied, with the services below, before the first wait, since the members cannot be read
    // once the screen is gone.
    const QString boutique = *m_boutique;
    StockageCloud* stockage = conteneur().lire(firebaseStorageProvider);
    BaseDocuments* documents = conteneur().lire(firestoreProvider);
    // Serves both as the note's document path and as the storage folder: shop "B1" and note "A7"
    // give "boutiques/B1/avoirs/A7", with the file at ".../A7/avoir.pdf".
    const QString chemin = QStringLiteral("boutiques/%1/avoirs/%2").arg(boutique, m_avoirId);
    commencer();
    std::optional<QString> erreur;
    try {
        QCoro::Task<QByteArray> preparation = preparerDocument(boutique, avoir);
        const QByteArray pdf = co_await std::move(preparation);
        QCoro::Task<QString> envoi = stockerPdf(stockage, chemin + QStringLiteral("/avoir.pdf"), pdf);
        const QString adresse = co_await std::move(envoi);
        // Comes after the upload because the address exists only then, and a failed upload leaves
        // the recorded one unchanged.
        QCoro::Task<> marquage =
            documents->mettreAJour(documents->document(chemin), Carte{{QStringLiteral("pdf_url"), adresse}});
        co_await std::move(marquage);
        // Storing and recording finish even if the screen has been closed; only printing needs it.
        // The leading "::" selects the free function, not this method of the same name.
        if (moi) {
            QCoro::Task<bool> impression = ::imprimerPdf(moi, pdf, QStringLiteral("Avoir"));
            co_await std::move(impression);
        }
    } catch (...) {
        erreur =
            QStringLiteral("Erreur lors de la génération du PDF : ") + texteErreur(std::current_exception());
    }
    if (moi)
        moi->finir(erreur);
}

// Same frame as imprimerPdf, but the bytes go straight to sharing: nothing is uploaded and the
// note's document is not changed.
QCoro::Task<> AvoirDetailScreen::partagerPdf(AppAvoir avoir)
{
    if (!m_boutique || m_occupe)
        co_return;
    QPointer<AvoirDetailScreen> moi(this);
    const QString boutique = *m_boutique;
    const QString nomFichier = QStringLiteral("avoir_") + m_avoirId + QStringLiteral(".pdf");
    commencer();
    std::optional<QString> erreur;
    try {
        QCoro::Task<QByteArray> preparation = preparerDocument(boutique, avoir);
        const QByteArray pdf = co_await std::move(preparation);
        QCoro::Task<std::optional<QString>> partage = partagerOctets(moi, pdf, nomFichier);
        // The returned value is not examined, so only an exception is shown as an error.
        co_await std::move(partage);
    } catch (...) {
        erreur = QStringLiteral("Erreur lors du partage : ") + texteErreur(std::current_exception());
    }
    if (moi)
        moi->finir(erreur);
}
