/*
 * Shows what one client owes the shop: the balance, the sales still unpaid and the past
 * repayments, with a way to record a new one. construire() is the entry point of each rebuild; it
 * settles shop, client file, permissions and currency decimals before corps() lays out the page.
 * The unpaid sales come from a separate detached read that construire() starts once, and whose
 * progress m_etatVentes carries to sectionVentes(). Work that ends later, such as that read or a
 * receipt, stores its result in members and calls reconstruire(). The widgets are replaced each
 * time, so whatever must survive, such as the open sections, lives in the screen.
 */
#include "app/presentation/screens/clients/creance_detail_screen.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/core/repositories/clients/client_repository.h"
#include "app/core/repositories/ventes/vente_champs.h"
#include "app/core/repositories/ventes/vente_repository.h"
#include "app/core/services/rest/firestore_rest_lecture_service.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/data/sources/session_providers.h"
#include "app/domain/roles/permissions.h"
#include "app/presentation/providers/achats/dettes_fournisseurs_providers.h"
#include "app/presentation/providers/clients/client_repository_provider.h"
#include "app/presentation/providers/clients/creances_providers.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/carte_cliquable.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/cloud/authentification_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"

namespace
{

// The label lets mouse events through, so a click on the text of a sale reaches the CarteCliquable
// beneath it.
QLabel* texte(const QString& contenu, const QString& nom, const StyleTexte& style, QWidget* parent)
{
    auto* label = new QLabel(contenu, parent);
    label->setObjectName(nom);
    label->setWordWrap(true);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    appliquerStyleTexte(label, style);
    return label;
}

QLabel* texteColore(const QString& contenu, const QString& nom, QRgb couleur, QWidget* parent)
{
    QLabel* label = texte(contenu, nom, AppTextStyles::texteCourant().avecGraisse(QFont::Bold), parent);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(CouleursApp::nomCss(couleur)));
    return label;
}

// Gives undated entries a fixed old date so that the sorts can compare them: with the newest
// first, an undated entry comes after one dated 2024.
QDateTime dateOuOrigine(const std::optional<QDateTime>& date)
{
    return date.value_or(QDateTime(QDate(2000, 1, 1), QTime(0, 0)));
}

// The unpaid part of a sale. The filter in lireVentes() and the amount shown in sectionVentes()
// both use it, so that they agree on what is left to pay.
MontantMineur resteDu(const AppVenteResume& vente, int decimales)
{
    return vente_champs::reglementVente(vente, decimales).impaye;
}

// A folded section: its title button and its body, shown while open; the open state is kept by the
// screen across rebuilds.
QWidget*
sectionPliable(const QString& nom, const QString& titre, bool& ouvert, QWidget* contenu, QWidget* parent)
{
    auto* section = new QWidget(parent);
    section->setObjectName(nom);
    auto* colonne = new QVBoxLayout(section);
    colonne->setContentsMargins(0, 0, 0, 0);
    auto* bouton = new QToolButton(section);
    bouton->setObjectName(QStringLiteral("titreSection"));
    bouton->setText(titre);
    bouton->setCheckable(true);
    // Set before the connection below, so restoring the state does not run the handler.
    bouton->setChecked(ouvert);
    bouton->setArrowType(ouvert ? Qt::DownArrow : Qt::RightArrow);
    bouton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bouton->setAutoRaise(true);
    colonne->addWidget(bouton, 0, Qt::AlignLeft);
    // Qt hides a widget when its parent changes, so the visibility is set after this call.
    contenu->setParent(section);
    contenu->setVisible(ouvert);
    colonne->addWidget(contenu);
    // The handler keeps a reference to the caller's flag, which must outlive the section; corps()
    // passes members of the screen. With the section as context, the connection ends when the
    // section is destroyed.
    QObject::connect(bouton, &QToolButton::toggled, section, [&ouvert, bouton, contenu](bool etat) {
        ouvert = etat;
        contenu->setVisible(etat);
        bouton->setArrowType(etat ? Qt::DownArrow : Qt::RightArrow);
    });
    return section;
}

} // namespace

CreanceDetailScreen::CreanceDetailScreen(Conteneur& conteneur, QString clientId, QWidget* parent)
    : EcranSoldeDette(
          conteneur, QStringLiteral("creanceDetailScreen"), QStringLiteral("Créance client"), false, parent)
    , m_clientId(std::move(clientId))
{
    // Comes last, once m_clientId and the other members are initialised, because construire()
    // builds its provider keys from them.
    demarrer();
}

CreanceDetailScreen::~CreanceDetailScreen() = default;

// Picks one of three bodies: the loading page while something needed is missing, the restricted
// text without voir_solde_creance, or the full page. The early returns also keep corps() and
// lireVentes() from running without a shop, a client and known decimals.
void CreanceDetailScreen::construire(Lecteur& l)
{
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    if (!boutique) {
        remplacerCorps(pageChargement(this));
        return;
    }
    // The provider's key joins both ids, as in "b1/c7". The value is an optional within an
    // optional: value_or() flattens it, so "nothing received" and "no such client" both come out
    // empty and lead to the loading page.
    const std::optional<AppClient> client =
        l.watch(ficheClientProvider(*boutique + QLatin1Char('/') + m_clientId))
            .valeur()
            .value_or(std::nullopt);
    const EtatAsync<Carte> permissions = l.watch(currentPermissionsProvider);
    const std::optional<int> decimales = decimalesDevise(l);
    if (!client || !permissions.aDonnee() || !decimales) {
        remplacerCorps(pageChargement(this));
        return;
    }
    // Must be set before lireVentes() is launched and corps() is called, since both compute
    // amounts with it.
    m_decimales = *decimales;
    const std::optional<AppUserProfile> profil = profilCourant(l.watch(currentUserProfileProvider));
    // Without a profile the type stays empty, and the permission checks below receive it that way.
    const std::optional<AppTypeCompte> type =
        profil ? std::optional<AppTypeCompte>(profil->typeCompte) : std::nullopt;
    const auto permis = [&](const QString& action) {
        return aLaPermission(action, QStringLiteral("clients"), *permissions.valeur(), type);
    };
    if (!permis(QStringLiteral("voir_solde_creance"))) {
        remplacerCorps(
            texteCentreEcran(QStringLiteral("— Accès restreint —"), QStringLiteral("accesRestreint"), this));
        return;
    }
    // Placed after the permission check, so the sales are not read for a user who may not see the
    // balance. The state changes before the launch: a rebuild during the read then finds enCours
    // and does not start a second one. A failed read ends in echec, not aLire, so a rebuild does
    // not retry it.
    if (m_etatVentes == EtatVentes::aLire) {
        m_etatVentes = EtatVentes::enCours;
        lancerDetache(lireVentes(*boutique), this);
    }
    remplacerCorps(corps(l, *boutique, *client, permis(QStringLiteral("enregistrer_remboursement_creance"))));
}

QWidget* CreanceDetailScreen::corps(Lecteur& l,
                                    const QString& boutiqueId,
                                    const AppClient& client,
                                    bool peutRembourser)
{
    const ColonneDefilante c = colonneDefilante(this, 16, 8);
    QWidget* contenu = c.contenu;
    QVBoxLayout* colonne = c.colonne;
    colonne->addWidget(texte(client.nom, QStringLiteral("nomClient"), AppTextStyles::titre(), contenu));

    const MontantMineur solde(client.soldeCreanceEnc, m_decimales);
    colonne->addWidget(
        boiteSolde(QStringLiteral("Solde de créance"), QStringLiteral("soldeCreance"), solde, contenu));

    // The two flags go in by reference: a click on a section title writes straight to the member,
    // and the next rebuild opens the section again in the same state.
    colonne->addWidget(sectionPliable(QStringLiteral("sectionVentes"),
                                      QStringLiteral("Voir les ventes non totalement soldées"),
                                      m_ventesOuvertes, sectionVentes(contenu), contenu));
    colonne->addWidget(sectionPliable(
        QStringLiteral("sectionHistorique"), QStringLiteral("Voir l'historique des remboursements"),
        m_historiqueOuvert, sectionHistorique(l, boutiqueId, client, contenu), contenu));
    ajouterRemboursement(colonne, peutRembourser, solde, contenu);
    colonne->addStretch(1);
    return c.zone;
}

// One display per state of the read: an indicator until it ends, the error text after a failure,
// otherwise the sales kept by lireVentes().
QWidget* CreanceDetailScreen::sectionVentes(QWidget* parent)
{
    auto* zone = new QWidget(parent);
    auto* colonne = new QVBoxLayout(zone);
    colonne->setContentsMargins(0, 0, 0, 0);
    if (m_etatVentes == EtatVentes::enCours || m_etatVentes == EtatVentes::aLire) {
        colonne->addWidget(indicateurProgression(zone, QStringLiteral("indicateurVentes")), 0,
                           Qt::AlignHCenter);
        return zone;
    }
    if (m_etatVentes == EtatVentes::echec) {
        colonne->addWidget(
            texteColore(m_erreurVentes, QStringLiteral("erreurVentes"), CouleursApp::erreur, zone));
        return zone;
    }
    // Tests the number of sales read, not the number kept. With 50 read and 47 kept, the note
    // appears above 47 rows; with none kept, it appears above the "Aucune vente" text.
    if (m_ventesLues >= 50)
        colonne->addWidget(texte(QStringLiteral("Affichage limité aux 50 premières ventes non soldées."),
                                 QStringLiteral("noteLimite"), AppTextStyles::texteLeger(), zone));
    if (m_ventes.isEmpty()) {
        colonne->addWidget(texte(QStringLiteral("Aucune vente non soldée."), QStringLiteral("aucuneVente"),
                                 AppTextStyles::texteLeger(), zone));
        return zone;
    }
    auto* liste = new QWidget(zone);
    liste->setObjectName(QStringLiteral("listeVentes"));
    auto* lignes = new QVBoxLayout(liste);
    lignes->setContentsMargins(0, 0, 0, 0);
    for (const AppVenteResume& vente : m_ventes) {
        // Copied for the click handler, which runs long after this loop and must not depend on an
        // element of m_ventes.
        const QString id = vente.id;
        auto* ligne = new CarteCliquable(
            [this, id] { conteneur().lire(appRouterProvider)->push(QStringLiteral("/vente/") + id); }, liste);
        ligne->setObjectName(QStringLiteral("ligneVente"));
        ligne->setAccessibleName(id);
        auto* dansLigne = new QVBoxLayout(ligne);
        dansLigne->addWidget(texte(vente.numeroAffiche(), QStringLiteral("numeroVente"),
                                   AppTextStyles::texteCourant().avecGraisse(QFont::Medium), ligne));
        dansLigne->addWidget(
            texte(QStringLiteral("Solde restant : ") + texteMontantArrondi(resteDu(vente, m_decimales)),
                  QStringLiteral("resteVente"), AppTextStyles::texteLeger(), ligne));
        lignes->addWidget(ligne);
    }
    colonne->addWidget(liste);
    return zone;
}

QWidget* CreanceDetailScreen::sectionHistorique(Lecteur& l,
                                                const QString& boutiqueId,
                                                const AppClient& client,
                                                QWidget* parent)
{
    auto* zone = new QWidget(parent);
    auto* colonne = new QVBoxLayout(zone);
    colonne->setContentsMargins(0, 0, 0, 0);
    // No value yet counts as an empty list, so the section shows its empty text until repayments
    // arrive.
    QList<AppRemboursementCreance> remboursements =
        l.watch(remboursementsCreanceProvider(boutiqueId + QLatin1Char('/') + m_clientId))
            .valeur()
            .value_or(QList<AppRemboursementCreance>{});
    // Newest first, undated last; being stable, the sort leaves repayments of the same date in the
    // order received.
    std::stable_sort(remboursements.begin(), remboursements.end(),
                     [](const AppRemboursementCreance& a, const AppRemboursementCreance& b) {
                         return dateOuOrigine(a.date) > dateOuOrigine(b.date);
                     });
    if (remboursements.isEmpty()) {
        colonne->addWidget(texte(QStringLiteral("Aucun remboursement enregistré."),
                                 QStringLiteral("aucunRemboursement"), AppTextStyles::texteLeger(), zone));
        return zone;
    }
    auto* liste = new QWidget(zone);
    liste->setObjectName(QStringLiteral("listeRemboursements"));
    auto* lignes = new QVBoxLayout(liste);
    lignes->setContentsMargins(0, 0, 0, 0);
    for (const AppRemboursementCreance& r : remboursements) {
        auto* ligne = new QWidget(liste);
        ligne->setObjectName(QStringLiteral("ligneRemboursement"));
        ligne->setAccessibleName(r.id);
        auto* disposition = new QHBoxLayout(ligne);
        auto* textes = new QVBoxLayout;
        textes->addWidget(texteColore(texteMontantArrondi(MontantMineur(r.montantEnc, m_decimales)),
                                      QStringLiteral("montantRemboursement"), CouleursApp::succes, ligne));
        textes->addWidget(texte(libelleModeRemboursementDette(r.mode), QStringLiteral("modeRemboursement"),
                                AppTextStyles::texteLeger(), ligne));
        if (r.notes)
            textes->addWidget(
                texte(*r.notes, QStringLiteral("notesRemboursement"), AppTextStyles::texteLeger(), ligne));
        if (r.date)
            textes->addWidget(texte(texteDateCourte(*r.date), QStringLiteral("dateRemboursement"),
                                    AppTextStyles::texteLeger(), ligne));
        disposition->addLayout(textes, 1);
        // An empty mark equals no id, so without a receipt under way each row has its button.
        // During one, the other rows keep theirs, and a click there moves the mark.
        if (m_recuEnCours == r.id) {
            disposition->addWidget(indicateurProgression(ligne, QStringLiteral("indicateurRecu"), 60));
        } else {
            auto* bouton = new QToolButton(ligne);
            bouton->setObjectName(QStringLiteral("boutonRecu"));
            bouton->setText(QStringLiteral("Générer le reçu"));
            bouton->setIcon(iconeApp(QStringLiteral("recu"), QColor(CouleursApp::primaire)));
            bouton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
            bouton->setCursor(Qt::PointingHandCursor);
            // The handler owns copies because the list is local to this method. genererRecu() also
            // takes its arguments by value, so they survive the rebuild it triggers, which
            // replaces this row.
            const AppRemboursementCreance remboursement = r;
            const AppClient fiche = client;
            connect(bouton, &QToolButton::clicked, this,
                    [this, remboursement, fiche] { lancerDetache(genererRecu(remboursement, fiche), this); });
            disposition->addWidget(bouton);
        }
        lignes->addWidget(ligne);
    }
    colonne->addWidget(liste);
    return zone;
}

// The unpaid sales, read once for the life of the screen.
QCoro::Task<> CreanceDetailScreen::lireVentes(QString boutiqueId)
{
    // The screen may be closed during the read; this pointer then becomes null, and the coroutine
    // ends before touching a member.
    QPointer<CreanceDetailScreen> moi(this);
    QList<AppVenteResume> lues;
    std::exception_ptr echec;
    try {
        QCoro::Task<QList<AppVenteResume>> lecture =
            VenteRepository::lireVentesNonSoldeesDuClientRest(boutiqueId, m_clientId);
        lues = co_await std::move(lecture);
    } catch (...) {
        // Kept for later, so that success and failure both pass the check on the screen before a
        // member is written.
        echec = std::current_exception();
    }
    if (!moi)
        co_return;
    if (echec) {
        m_erreurVentes = FirestoreRestLectureService::messageErreur(echec);
        m_etatVentes = EtatVentes::echec;
        reconstruire();
        co_return;
    }
    // Counted before the filter, since the note about the limit concerns what was read.
    m_ventesLues = int(lues.size());
    m_ventes.clear();
    // Keeps this client's sales with something left to pay: a sale with 0 remaining is dropped,
    // one with 5 remaining is kept.
    for (const AppVenteResume& vente : lues)
        if (vente.clientId == m_clientId && resteDu(vente, m_decimales).estPositif())
            m_ventes.append(vente);
    std::stable_sort(m_ventes.begin(), m_ventes.end(), [](const AppVenteResume& a, const AppVenteResume& b) {
        return dateOuOrigine(a.date) > dateOuOrigine(b.date);
    });
    // Set once the list is complete, just before the rebuild that displays it.
    m_etatVentes = EtatVentes::lues;
    reconstruire();
}

// Gives the function that records a repayment, or nothing without an active shop or a signed-in
// user. The author, shop and client are fixed when the function is made; mode, amount and notes
// come with the call. It captures values and a shared pointer to the repository instead of the
// screen, so calling it does not need the screen to be alive.
std::optional<EcranSoldeDette::Ecriture> CreanceDetailScreen::ecritureRemboursement()
{
    Conteneur& c = conteneur();
    const std::optional<QString> boutique = c.lire(activeBoutiqueIdProvider);
    const std::optional<UtilisateurCloud> utilisateur = c.lire(firebaseAuthProvider)->utilisateurActuel();
    if (!boutique || !utilisateur)
        return std::nullopt;
    const std::shared_ptr<ClientRepository> depot = c.lire(clientRepositoryProvider);
    return [depot, auteur = utilisateur->uid, boutiqueId = *boutique,
            clientId = m_clientId](QString mode, Nombre montant, std::optional<QString> notes) {
        return depot->enregistrerRemboursement(auteur, boutiqueId, clientId, mode, montant, notes);
    };
}
