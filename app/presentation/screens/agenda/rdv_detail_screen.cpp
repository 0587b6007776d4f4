/*
 * Shows one appointment and offers the actions that its status and the user's permissions allow.
 * construire watches the shop, the user and the permissions, and starts the stream of the
 * appointment when the shop changes; the stream, the loaded names and the writes all put their
 * results in members and call afficher, which builds a new body from them. Writes pass through
 * executer, which lets one run at a time by means of m_occupe. A new status is not set locally: it
 * appears when the stream delivers it.
 */
#include "app/presentation/screens/agenda/rdv_detail_screen.h"

#include <cmath>

#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/repositories/clients/client_repository.h"
#include "app/data/repositories/agenda/rdv_repository.h"
#include "app/data/repositories/boutique/employe_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/agenda/rdv_repository_provider.h"
#include "app/presentation/providers/clients/client_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/agenda/module_agenda.h"
#include "app/presentation/screens/agenda/textes_rdv.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/dialogues/elements_dialogue.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/cloud/utilisateur_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"
#include "platform/values/texte_erreur.h"

namespace
{

// Red outlined button for the two actions that end the appointment without carrying it out.
QPushButton* boutonRougeContour(const QString& nom, const QString& texte, QWidget* parent)
{
    auto* bouton = new QPushButton(texte, parent);
    bouton->setObjectName(nom);
    bouton->setCursor(Qt::PointingHandCursor);
    // The single arg call replaces both places marked %1, so text and border get the same red.
    bouton->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; border: 1.5px solid %1; border-radius: 8px;"
                       " background: white; padding: 12px 24px; }")
            .arg(QColor(CouleursApp::erreur).name()));
    return bouton;
}

} // namespace

// An id that starts with "LOCAL-" is marked as not found at once, and construire then never
// follows it. The mark is computed from m_rdvId, so that member has to be initialised first.
RdvDetailScreen::RdvDetailScreen(Conteneur& conteneur, QString rdvId, QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_rdvId(std::move(rdvId))
    , m_introuvable(m_rdvId.startsWith(QLatin1String("LOCAL-")))
{
    setObjectName(QStringLiteral("rdvDetailScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new BarreApplication(QStringLiteral("Détail du rendez-vous"), this));
    // Holds the part below the bar, which afficher replaces; the bar itself stays.
    m_zoneCorps = new QVBoxLayout;
    colonne->addLayout(m_zoneCorps, 1);
    partie([this](Lecteur& l) { construire(l); });
}

RdvDetailScreen::~RdvDetailScreen() = default;

// Runs again whenever a watched value changes. User and permissions are simply taken over, while
// the stream and the names are restarted only if the shop differs.
void RdvDetailScreen::construire(Lecteur& l)
{
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    const EtatAsync<std::optional<UtilisateurCloud>> auth = l.watch(authStateProvider);
    const std::optional<UtilisateurCloud> utilisateur = auth.valeur().value_or(std::nullopt);
    m_uid = utilisateur ? std::optional<QString>(utilisateur->uid) : std::nullopt;
    // A permission that is not known yet counts as refused, so its buttons stay away until the
    // answer is there.
    m_gerer = permissionStock(l, QStringLiteral("creer_gerer_rdv"), moduleAgenda).value_or(false);
    m_cloturer = permissionStock(l, QStringLiteral("cloturer_rdv"), moduleAgenda).value_or(false);
    // Without this test a mere change of user or permission would throw away the displayed
    // appointment and subscribe again.
    if (boutique != m_boutique) {
        m_boutique = boutique;
        // The appointment of the previous shop must not stay visible under the new one; until the
        // new stream answers, the loading page is shown.
        m_rdv.reset();
        m_suivi = Abonnement();
        if (boutique && !m_introuvable) {
            suivre(*boutique);
            // Loading the names runs apart, so the appointment does not wait for clients and
            // employees.
            lancerDetache(chargerReferences(*boutique), this);
        }
    }
    afficher();
}

// Subscribes to the appointment and keeps the subscription in m_suivi, where it replaces the
// previous one.
void RdvDetailScreen::suivre(const QString& boutiqueId)
{
    QPointer<RdvDetailScreen> moi(this);
    m_suivi = conteneur()
                  .lire(rdvRepositoryProvider)
                  ->ecouterRdvDetail(boutiqueId, m_rdvId)
                  .ecouter(
                      [moi](const LectureRdv& lecture) {
                          if (!moi)
                              return;
                          moi->m_rdv = lecture.rdv;
                          // Absence counts as final only if the reading comes from the server. An
                          // empty reading with duServeur false leaves the loading page; the same
                          // with true shows "Rendez-vous introuvable."; a later reading that has
                          // the appointment removes the mark.
                          moi->m_introuvable = !lecture.rdv && lecture.duServeur;
                          moi->afficher();
                      },
                      [moi](std::exception_ptr erreur) {
                          if (!moi)
                              return;
                          moi->m_erreur = QStringLiteral("Erreur : ") + texteErreur(erreur);
                          moi->afficher();
                      });
}

// Reads the clients and then the employees once, to turn the ids in the appointment into names.
// The shop id is taken by value because the coroutine outlives the call that started it.
QCoro::Task<> RdvDetailScreen::chargerReferences(QString boutiqueId)
{
    QPointer<RdvDetailScreen> moi(this);
    QCoro::Task<QList<ClientsTableData>> clients =
        conteneur().lire(clientRepositoryProvider)->ecouterClientsAdaptatif(boutiqueId).premier();
    QList<ClientsTableData> lusClients = co_await std::move(clients);
    // Tested after each wait, as the screen may be gone by then; the lists are therefore kept in
    // locals until both are read.
    if (!moi)
        co_return;
    QCoro::Task<QList<AppEmploye>> employes =
        conteneur().lire(employeRepositoryProvider)->ecouterEmployesDeBoutique(boutiqueId).premier();
    QList<AppEmploye> lusEmployes = co_await std::move(employes);
    if (!moi)
        co_return;
    // Both lists are stored together and followed by one redraw, which replaces the "inconnu"
    // texts.
    m_clients = std::move(lusClients);
    m_employes = std::move(lusEmployes);
    afficher();
}

// Chooses between three bodies: not found, loading, and the appointment itself.
void RdvDetailScreen::afficher()
{
    QWidget* corps = nullptr;
    // Comes first because m_rdv is empty in this case too, and the next test would show the
    // loading page for good.
    if (m_introuvable)
        corps = texteCentreEcran(QStringLiteral("Rendez-vous introuvable."), QStringLiteral("rdvIntrouvable"),
                                 this);
    else if (!m_boutique || !m_rdv)
        corps = pageChargement(this);
    else
        corps = contenu(*m_rdv);
    remplacerCorpsEcran(m_corps, corps, m_zoneCorps);
}

// Builds the whole body from the given appointment and the current members. Nothing is updated in
// place later, so state kept inside these widgets would be lost at the next redraw.
QWidget* RdvDetailScreen::contenu(const AppRdv& rdv)
{
    auto* corps = new QWidget(this);
    auto* colonne = new QVBoxLayout(corps);
    colonne->setContentsMargins(16, 16, 16, 16);
    colonne->setSpacing(10);
    const StyleTexte& courant = AppTextStyles::texteCourant();
    colonne->addWidget(
        texteEcran(rdv.nomService, QStringLiteral("serviceRdv"), AppTextStyles::titre(), corps));

    QString client = QStringLiteral("Client inconnu");
    // The default name remains while the list is not loaded or has no such id. The loop has no
    // break, so with equal ids the last one counts.
    for (const ClientsTableData& c : m_clients)
        if (c.id == rdv.clientId)
            client = c.nom;
    colonne->addWidget(texteEcran(client, QStringLiteral("clientRdv"), courant, corps));

    const QColor couleur(couleurStatutRdv(rdv.statut));
    QLabel* statut = texteEcran(libelleStatutRdv(rdv.statut), QStringLiteral("statutRdv"),
                                courant.avecGraisse(QFont::Medium).avecCouleur(couleur), corps);
    // The background is the status colour at a tenth of its opacity, so the text in the full
    // colour stays readable on it.
    QColor fond = couleur;
    fond.setAlphaF(0.1);
    // setStyleSheet replaces the whole sheet, so the existing one is put in front to keep the font
    // and the text colour. HexArgb is needed for the opacity to be part of the colour name.
    statut->setStyleSheet(statut->styleSheet() +
                          QStringLiteral(" background: %1; border-radius: 8px; padding: 4px 10px;")
                              .arg(fond.name(QColor::HexArgb)));
    statut->setProperty("couleur", couleur.name());
    colonne->addWidget(statut, 0, Qt::AlignLeft);
    colonne->addWidget(
        texteEcran(texteDateHeureRdv(rdv.dateHeure), QStringLiteral("dateRdv"), courant, corps));
    // Rounded to whole minutes, halves upwards: 44.6 gives 45 and 22.5 gives 23.
    colonne->addWidget(texteEcran(QStringLiteral("Durée : %1 min").arg(std::llround(rdv.dureeMin.versReel())),
                                  QStringLiteral("dureeRdv"), courant, corps));

    // Three cases: no employee id gives "Non assigné", an id without a match in m_employes gives
    // "Collaborateur inconnu", and a match gives the name.
    QString collaborateur = QStringLiteral("Non assigné");
    if (rdv.employeId) {
        collaborateur = QStringLiteral("Collaborateur inconnu");
        for (const AppEmploye& e : m_employes)
            if (e.id == *rdv.employeId)
                collaborateur = e.nom;
    }
    auto* ligne = new QHBoxLayout;
    ligne->addWidget(texteEcran(QStringLiteral("Collaborateur : ") + collaborateur,
                                QStringLiteral("collaborateurRdv"), courant, corps),
                     1);
    const bool final = estStatutRdvFinal(rdv.statut);
    // The assignment can change only while the status is not final, and only for those who may
    // manage appointments.
    if (!final && m_gerer) {
        auto* changer = new SecondaryButton(
            rdv.employeId ? QStringLiteral("Changer") : QStringLiteral("Assigner"), {}, corps);
        changer->setObjectName(QStringLiteral("boutonCollaborateur"));
        // During a write the button stays visible but gets no action. The lambda copies rdv,
        // because the parameter refers to the content of m_rdv, which the stream can replace.
        if (!m_occupe)
            changer->definirAction([this, rdv] { choisirCollaborateur(rdv); });
        ligne->addWidget(changer);
    }
    colonne->addLayout(ligne);

    if (rdv.venteId) {
        const QString venteId = *rdv.venteId;
        auto* vente = new SecondaryButton(
            QStringLiteral("Voir la vente"),
            [this, venteId] {
                conteneur().lire(appRouterProvider)->push(QStringLiteral("/vente/") + venteId);
            },
            corps);
        vente->setObjectName(QStringLiteral("voirVente"));
        colonne->addWidget(vente);
    }
    // Offered whatever the status; the appointment travels with the route as a copy.
    auto* contrat = new SecondaryButton(
        QStringLiteral("Générer un contrat"),
        [this, rdv] { conteneur().lire(appRouterProvider)->push(QStringLiteral("/contrats/nouveau"), rdv); },
        corps);
    contrat->setObjectName(QStringLiteral("genererContrat"));
    colonne->addWidget(contrat);

    // Shown below the details, so a failed write does not hide the appointment.
    if (m_erreur) {
        QLabel* erreur = texteEcran(*m_erreur, QStringLiteral("erreurRdv"),
                                    courant.avecCouleur(QColor(CouleursApp::erreur)), corps);
        colonne->addWidget(erreur);
    }
    colonne->addStretch(1);
    colonne->addWidget(actions(rdv, corps));
    return corps;
}

// Builds the buttons at the bottom. The main path goes from "planifie" through "confirme" to
// "en_cours" and then to clore, with at most one main button at a time.
QWidget* RdvDetailScreen::actions(const AppRdv& rdv, QWidget* parent)
{
    auto* zone = new QWidget(parent);
    auto* colonne = new QVBoxLayout(zone);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(8);
    // The progress indicator takes the place of the buttons, so no second action can be started
    // from here.
    if (m_occupe) {
        colonne->addWidget(indicateurProgression(zone, QStringLiteral("actionEnCours")), 0, Qt::AlignCenter);
        return zone;
    }
    // A final status has no way onwards; the empty zone is still returned, as contenu adds it to
    // the layout.
    if (estStatutRdvFinal(rdv.statut))
        return zone;
    // Captures by reference, which is fine because it is called only inside this method; the
    // action itself is moved into the button.
    const auto principal = [&](const QString& nom, const QString& texte, std::function<void()> action) {
        auto* bouton = new PrimaryButton(texte, std::move(action), zone);
        bouton->setObjectName(nom);
        colonne->addWidget(bouton);
    };
    if (rdv.statut == QLatin1String("planifie") && m_gerer)
        principal(QStringLiteral("confirmer"), QStringLiteral("Confirmer"),
                  [this] { changerStatut(QStringLiteral("confirme")); });
    if (rdv.statut == QLatin1String("confirme") && m_gerer)
        principal(QStringLiteral("demarrer"), QStringLiteral("Démarrer"),
                  [this] { changerStatut(QStringLiteral("en_cours")); });
    // Closing depends on its own permission: a user with m_gerer alone can start the appointment
    // but does not see this button.
    if (rdv.statut == QLatin1String("en_cours") && m_cloturer)
        principal(QStringLiteral("marquerRealise"), QStringLiteral("Marquer réalisé"),
                  [this, rdv] { clore(rdv); });
    // Cancelling and no-show are possible from any status that is not final, even one that has no
    // main button.
    if (m_gerer) {
        auto* ligne = new QHBoxLayout;
        QPushButton* annuler = boutonRougeContour(QStringLiteral("annuler"), QStringLiteral("Annuler"), zone);
        connect(annuler, &QPushButton::clicked, this, [this] { changerStatut(QStringLiteral("annule")); });
        QPushButton* absent = boutonRougeContour(QStringLiteral("noShow"), QStringLiteral("No-show"), zone);
        connect(absent, &QPushButton::clicked, this, [this] { changerStatut(QStringLiteral("no_show")); });
        ligne->addWidget(annuler, 1);
        ligne->addWidget(absent, 1);
        colonne->addLayout(ligne);
    }
    return zone;
}

// Runs one write for the current user and shop. It marks the screen busy, redraws, starts the
// write detached and returns at once; when the write ends, the flag is lowered and the result
// shown. Without a shop or user, or during another write, the call is ignored.
void RdvDetailScreen::executer(std::function<QCoro::Task<>(QString uid, QString boutiqueId)> ecriture,
                               std::optional<QString> succes)
{
    if (!m_boutique || !m_uid || m_occupe)
        return;
    m_occupe = true;
    afficher();
    QPointer<RdvDetailScreen> moi(this);
    // The coroutine gets all it needs as parameters, which are copied into its frame. Captures
    // would live in the lambda object, and that is destroyed when executer returns, while the
    // write may still be waiting.
    auto tache = [](QPointer<RdvDetailScreen> moi, QCoro::Task<> ecriture,
                    std::optional<QString> succes) -> QCoro::Task<> {
        std::optional<QString> erreur;
        try {
            co_await std::move(ecriture);
        } catch (...) {
            erreur = QStringLiteral("Erreur : ") + texteErreur(std::current_exception());
        }
        if (!moi)
            co_return;
        // Lowered after success and failure alike, and before the redraw below, so that the
        // buttons come back.
        moi->m_occupe = false;
        if (erreur)
            moi->m_erreur = erreur;
        else if (succes)
            afficherMessage(moi, *succes);
        moi->afficher();
    };
    // The write is created only here, after the guard has made sure that both values can be
    // dereferenced.
    lancerDetache(tache(moi, ecriture(*m_uid, *m_boutique), std::move(succes)), this);
}

// Writes the given status for this appointment. The previous error is cleared first, so that the
// redraw in executer no longer shows it.
void RdvDetailScreen::changerStatut(const QString& statut)
{
    m_erreur.reset();
    const std::shared_ptr<RdvRepository> depot = conteneur().lire(rdvRepositoryProvider);
    const QString rdvId = m_rdvId;
    // The repository and the texts are captured by value, so the write does not refer to the
    // screen.
    executer([depot, statut, rdvId](QString uid, QString boutiqueId) {
        return depot->changerStatut(std::move(uid), std::move(boutiqueId), statut, rdvId);
    });
}

// Ends the appointment in one of two ways. With a prepaid sale and its line, the session is used
// up directly; otherwise the form for a new sale opens with the appointment, and nothing is
// written here.
void RdvDetailScreen::clore(const AppRdv& rdv)
{
    // Both ids are needed to find the prepaid session: a sale id without a line id still leads to
    // the new sale.
    if (!rdv.ventePrepayeeId || !rdv.ligneVentePrepayeeId) {
        conteneur().lire(appRouterProvider)->push(QStringLiteral("/vente/nouvelle"), rdv);
        return;
    }
    m_erreur.reset();
    const std::shared_ptr<RdvRepository> depot = conteneur().lire(rdvRepositoryProvider);
    const QString rdvId = m_rdvId;
    const QString venteId = *rdv.ventePrepayeeId;
    const qint64 ligne = *rdv.ligneVentePrepayeeId;
    executer(
        [depot, rdvId, venteId, ligne](QString uid, QString boutiqueId) {
            return depot->clorerRdvPrepaye(std::move(uid), std::move(boutiqueId), ligne, rdvId, venteId);
        },
        QStringLiteral("Séance consommée, rendez-vous marqué réalisé."));
}

// Opens the dialog for choosing the employee, or none; the write starts on "Valider".
void RdvDetailScreen::choisirCollaborateur(const AppRdv& rdv)
{
    if (!m_boutique || !m_uid)
        return;
    auto* dialogue = new QDialog(this);
    // The dialog deletes itself after closing, so its pointer must not be kept in a member.
    dialogue->setAttribute(Qt::WA_DeleteOnClose);
    dialogue->setObjectName(QStringLiteral("dialogueCollaborateur"));
    dialogue->setWindowTitle(rdv.employeId ? QStringLiteral("Changer de collaborateur")
                                           : QStringLiteral("Assigner un collaborateur"));
    auto* colonne = new QVBoxLayout(dialogue);
    ajouterTitreDialogue(dialogue, colonne);
    // The first entry carries an empty id and stands for "nobody"; its place at index 0 matters
    // for the preselection below.
    QList<std::pair<QString, QString>> entrees{{QStringLiteral("Aucun collaborateur"), QString()}};
    for (const AppEmploye& e : m_employes)
        entrees.append({e.nom, e.id});
    // Filled by champChoix through the address passed to it, and used straight afterwards.
    QComboBox* choix = nullptr;
    colonne->addWidget(champChoix(QStringLiteral("Collaborateur"), QStringLiteral("choixCollaborateur"),
                                  entrees, &choix, dialogue));
    choix->setPlaceholderText(QStringLiteral("Aucun collaborateur"));
    // findData returns -1 for an id that is not in the list, and max turns this into 0, the entry
    // "Aucun collaborateur". An employee found at index 3 stays at 3. Without an assigned employee
    // the index is not touched.
    if (rdv.employeId)
        choix->setCurrentIndex(std::max(0, choix->findData(*rdv.employeId)));
    const std::shared_ptr<RdvRepository> depot = conteneur().lire(rdvRepositoryProvider);
    const QString rdvId = m_rdvId;
    ajouterBoutonsDialogue(
        dialogue, colonne, QStringLiteral("Valider"), [this, dialogue, choix, depot, rdvId] {
            // Read before accept, because closing the dialog also leads to the deletion of the
            // combo box.
            const QString id = choix->currentData().toString();
            // The empty id becomes an absent value, so the repository is told to assign nobody
            // rather than an employee with an empty id.
            const std::optional<QString> employe = id.isEmpty() ? std::nullopt : std::optional<QString>(id);
            dialogue->accept();
            executer([depot, employe, rdvId](QString uid, QString boutiqueId) {
                return depot->assignerEmploye(std::move(uid), std::move(boutiqueId), employe, rdvId);
            });
        });
    // open returns immediately, so the method ends while the dialog is still shown; the lambda
    // therefore holds its own copies of the repository and the id.
    dialogue->open();
}
