/*
 * Runs the shop-wide agenda: a fixed toolbar and a floating "+" button around a body that is
 * replaced when the shop, the user or the rights change. construire reads the watched providers
 * and either shows a waiting or restricted page, or installs the body, opens two live
 * subscriptions and starts one detached read of the collaborators. Their results land in m_rdv,
 * m_periodes and m_collaborateurs, and each arrival ends in afficherJour, which filters them by
 * right and picker before handing them to JourAgenda. JourAgenda calls back through the options
 * set in corps to draw cards, report a tapped day and open an appointment.
 */
#include "app/presentation/screens/agenda/agenda_boutique_screen.h"

#include <algorithm>

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/data/repositories/agenda/indisponibilite_repository.h"
#include "app/data/repositories/agenda/rdv_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/agenda/indisponibilite_repository_provider.h"
#include "app/presentation/providers/agenda/rdv_repository_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/agenda/agenda_commun.h"
#include "app/presentation/screens/agenda/jour_agenda.h"
#include "app/presentation/screens/agenda/module_agenda.h"
#include "app/presentation/screens/stock/elements_operations_stock.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/agenda/calendrier_agenda.h"
#include "app/presentation/widgets/boutons/bouton_ajout_flottant.h"
#include "app/presentation/widgets/champs/selecteur_employe.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/utilisateur_cloud.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"

namespace
{
// Bar colour of an appointment that has no collaborator, or whose collaborator is not in the list
// read.
constexpr QRgb neutre = 0xFF111827;
constexpr QRgb surbooking = 0xFFDC2626;
} // namespace

AgendaBoutiqueScreen::AgendaBoutiqueScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_ouverture(conteneur.lire(horlogeProvider)->maintenantDateTime())
{
    setObjectName(QStringLiteral("agendaBoutiqueScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    auto* barre = new BarreApplication(QStringLiteral("Agenda boutique"), this);
    m_indisponibilites = new QPushButton(barre);
    m_indisponibilites->setObjectName(QStringLiteral("ouvrirIndisponibilites"));
    m_indisponibilites->setToolTip(QStringLiteral("Indisponibilités"));
    m_indisponibilites->setIcon(iconeApp(QStringLiteral("calendrier_croix"), Qt::white));
    m_indisponibilites->setFlat(true);
    // Both buttons stay hidden until construire has found the right to manage appointments; fermer
    // hides them again.
    m_indisponibilites->hide();
    connect(m_indisponibilites, &QPushButton::clicked, this,
            [this] { this->conteneur().lire(appRouterProvider)->push(QStringLiteral("/indisponibilites")); });
    barre->layout()->addWidget(m_indisponibilites);
    colonne->addWidget(barre);
    m_zoneCorps = new QVBoxLayout;
    colonne->addLayout(m_zoneCorps, 1);
    m_ajouter =
        boutonAjoutFlottant(QStringLiteral("ajouterRdv"), QStringLiteral("Nouveau rendez-vous"), this);
    m_ajouter->hide();
    connect(m_ajouter, &QPushButton::clicked, this, [this] {
        // Opened on 3 March at 14:20, the form receives that very moment; after a tap on 5 March
        // it receives 5 March at 00:00. m_jour is tested because it is null while no body exists.
        const QDateTime jour =
            m_jourTouche && m_jour ? QDateTime(m_jour->selection(), QTime(0, 0)) : m_ouverture;
        this->conteneur().lire(appRouterProvider)->push(QStringLiteral("/rdv/nouveau"), jour);
    });
    // Registered last: construire uses m_zoneCorps and both buttons, so they must exist by its
    // first run.
    partie([this](Lecteur& l) { construire(l); });
}

AgendaBoutiqueScreen::~AgendaBoutiqueScreen() = default;

CalendrierAgenda* AgendaBoutiqueScreen::calendrier() const
{
    return m_jour ? m_jour->calendrier() : nullptr;
}

void AgendaBoutiqueScreen::resizeEvent(QResizeEvent* evenement)
{
    VueObservatrice::resizeEvent(evenement);
    // No layout here holds the button, so its position has to be worked out again at each new
    // size.
    placerBoutonFlottant(m_ajouter, this);
}

void AgendaBoutiqueScreen::construire(Lecteur& l)
{
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    const EtatAsync<std::optional<UtilisateurCloud>> auth = l.watch(authStateProvider);
    // The state holds an optional inside an optional: "no value yet" and "nobody signed in" both
    // collapse to no user, hence no uid.
    const std::optional<UtilisateurCloud> utilisateur = auth.valeur().value_or(std::nullopt);
    const std::optional<QString> uid = utilisateur ? std::optional(utilisateur->uid) : std::nullopt;
    // Three outcomes are kept apart: none while the answer is not known (waiting page), false
    // (restricted page) and true. For voirTout below, an unknown answer counts as false, so the
    // narrower view applies until the right is confirmed, and the body is then rebuilt with the
    // picker.
    const std::optional<bool> gerer = permissionStock(l, QStringLiteral("creer_gerer_rdv"), moduleAgenda);
    const bool voirTout =
        permissionStock(l, QStringLiteral("voir_agenda_tous_employes"), moduleAgenda).value_or(false);
    const auto fermer = [&](QWidget* page) {
        // Forgetting the shop makes the next permitted run differ from the stored state, so it
        // rebuilds the body and subscribes again. Without this, coming back to the same shop would
        // leave the waiting page in place.
        m_boutique.reset();
        m_suiviRdv = Abonnement();
        m_suiviPeriodes = Abonnement();
        m_indisponibilites->hide();
        m_ajouter->hide();
        remplacerCorpsEcran(m_corps, page, m_zoneCorps);
    };
    if (!boutique || !gerer) {
        fermer(pageChargement(this));
        return;
    }
    if (!*gerer) {
        fermer(texteAccesRestreint(this));
        return;
    }
    // A run that changes none of these three values keeps the body, the selected day and the open
    // subscriptions.
    if (m_boutique != boutique || m_uid != uid || m_voirTout != voirTout) {
        m_boutique = boutique;
        m_uid = uid;
        m_voirTout = voirTout;
        // Emptied before the new body appears, so that it never draws the previous shop's or
        // user's entries while the new streams have yet to deliver.
        m_rdv.clear();
        m_periodes.clear();
        // The body comes before the subscriptions, because afficherJour drops out when there is no
        // m_jour to draw into.
        remplacerCorpsEcran(m_corps, corps(), m_zoneCorps);
        suivre(*boutique);
        // Detached so that the agenda appears without waiting for the names; until they arrive,
        // assigned cards read "Collaborateur inconnu" with the neutral bar.
        lancerDetache(lireCollaborateurs(*boutique), this);
    }
    m_indisponibilites->show();
    m_ajouter->show();
    // A body created after the button is stacked above it as a later sibling, and would cover it
    // without this.
    m_ajouter->raise();
    placerBoutonFlottant(m_ajouter, this);
    afficherJour();
}

QWidget* AgendaBoutiqueScreen::corps()
{
    auto* corps = new QWidget(this);
    auto* colonne = new QVBoxLayout(corps);
    colonne->setContentsMargins(16, 8, 16, 16);
    colonne->setSpacing(10);
    if (m_voirTout)
        colonne->addWidget(new SelecteurEmploye(
            conteneur(), m_filtre,
            [this](const std::optional<QString>& uid) {
                // The choice filters the lists already received; no subscription is reopened.
                m_filtre = uid;
                afficherJour();
            },
            corps));
    JourAgenda::Options options;
    options.aujourdhui = m_ouverture.date();
    options.selection = m_ouverture.date();
    options.texteVide = QStringLiteral("Aucun rendez-vous ce jour. Touchez \"+\" pour en créer un.");
    options.carte = [this](const AppRdv& rdv, QWidget* parent) { return ligneRdv(rdv, parent); };
    options.surJour = [this](const QDate&) {
        m_jourTouche = true;
        afficherJour();
    };
    options.ouvrir = [this](const AppRdv& rdv) {
        conteneur().lire(appRouterProvider)->push(QStringLiteral("/rdv/") + rdv.id);
    };
    // The body owns this widget. m_jour is a QPointer, so it turns null by itself when a replaced
    // body is destroyed.
    m_jour = new JourAgenda(std::move(options), corps);
    colonne->addWidget(m_jour, 1);
    return corps;
}

// Opens one stream of appointments and one of periods for the shop. Each delivery replaces the
// whole matching list, and assigning the members lets go of the subscriptions held before. The two
// are independent: either may deliver first, and afficherJour works with whatever is there.
void AgendaBoutiqueScreen::suivre(const QString& boutiqueId)
{
    QPointer<AgendaBoutiqueScreen> moi(this);
    m_suiviRdv = conteneur()
                     .lire(rdvRepositoryProvider)
                     ->ecouterRdv(boutiqueId)
                     .ecouter(
                         [moi](const QList<AppRdv>& rdv) {
                             if (!moi)
                                 return;
                             moi->m_rdv = rdv;
                             moi->afficherJour();
                         },
                         [moi](std::exception_ptr) {
                             if (!moi)
                                 return;
                             // After a stream error the list is emptied, so the day shows no
                             // entries of that kind instead of outdated ones.
                             moi->m_rdv.clear();
                             moi->afficherJour();
                         });
    m_suiviPeriodes = conteneur()
                          .lire(indisponibiliteRepositoryProvider)
                          ->ecouterIndisponibilites(boutiqueId)
                          .ecouter(
                              [moi](const QList<AppIndisponibilite>& periodes) {
                                  if (!moi)
                                      return;
                                  moi->m_periodes = periodes;
                                  moi->afficherJour();
                              },
                              [moi](std::exception_ptr) {
                                  if (!moi)
                                      return;
                                  moi->m_periodes.clear();
                                  moi->afficherJour();
                              });
}

// Takes the id by value: the caller's string is a local of construire, which may return while this
// coroutine is still suspended.
QCoro::Task<> AgendaBoutiqueScreen::lireCollaborateurs(QString boutiqueId)
{
    QPointer<AgendaBoutiqueScreen> moi(this);
    BaseDocuments& documents = *conteneur().lire(firestoreProvider);
    const RequeteCloud requete(documents.collection(QStringLiteral("boutiques/%1/employes").arg(boutiqueId)));
    QCoro::Task<InstantaneRequete> lecture = documents.lire(requete);
    const InstantaneRequete lus = co_await std::move(lecture);
    // The screen may have been destroyed during the wait, so no member is touched before this
    // test.
    if (!moi)
        co_return;
    m_collaborateurs.clear();
    // The order of this list matters as well as its content: ligneRdv derives each collaborator's
    // colour from the position.
    for (const InstantaneDocument& d : lus.documents)
        m_collaborateurs.append({d.id(), d.donnees().valeur(QStringLiteral("nom")).versTexte()});
    // Cards drawn earlier carry the placeholder name and neutral bar although their appointments
    // have not changed, so they are rebuilt explicitly. afficherJour then recomposes the period
    // texts, which contain names too.
    if (m_jour)
        m_jour->reconstruireCartes();
    afficherJour();
}

bool AgendaBoutiqueScreen::visible(const std::optional<QString>& employeId) const
{
    // The first test matters when nobody is signed in: two empty optionals compare equal, so an
    // unassigned appointment would otherwise match a missing uid.
    if (!m_voirTout)
        return employeId && employeId == m_uid;
    // With no filter everything passes, unassigned entries included; once a collaborator is
    // picked, unassigned entries are hidden.
    return !m_filtre || employeId == m_filtre;
}

QString AgendaBoutiqueScreen::nomCollaborateur(const std::optional<QString>& id) const
{
    if (!id)
        return QStringLiteral("Non assigné");
    for (const Collaborateur& c : m_collaborateurs)
        if (c.id == *id)
            return c.nom;
    return QStringLiteral("Collaborateur inconnu");
}

void AgendaBoutiqueScreen::afficherJour()
{
    if (!m_jour)
        return;
    QStringList periodes;
    for (const AppIndisponibilite& p : m_periodes) {
        // A period stores a plain string where an appointment has an optional; turning empty into
        // none lets visible judge both alike.
        const std::optional<QString> employe =
            p.employeId.isEmpty() ? std::nullopt : std::optional<QString>(p.employeId);
        if (!visible(employe) || !periodeDuJour(p, m_jour->selection()))
            continue;
        periodes.append(textePeriodeAgenda(
            employe ? nomCollaborateur(employe) : QStringLiteral("Collaborateur inconnu"), p));
    }
    // Filtered by collaborator only, not by date: JourAgenda receives the appointments of all
    // days, whereas the periods above are already cut down to the selected one.
    QList<AppRdv> rdv;
    for (const AppRdv& r : m_rdv)
        if (visible(r.employeId))
            rdv.append(r);
    m_jour->afficher(rdv, periodes);
}

QWidget* AgendaBoutiqueScreen::ligneRdv(const AppRdv& rdv, QWidget* parent)
{
    QRgb couleur = neutre;
    // Overbooking is tested first, so it wins over the collaborator's colour.
    if (rdv.surbooking) {
        couleur = surbooking;
    } else if (rdv.employeId) {
        const auto it = std::find_if(m_collaborateurs.begin(), m_collaborateurs.end(),
                                     [&](const Collaborateur& c) { return c.id == *rdv.employeId; });
        // The third collaborator has index 2 and takes palette entry 2; the ninth, index 8, gets
        // the same one since 8 % 6 = 2.
        if (it != m_collaborateurs.end())
            couleur = couleurAgenda(static_cast<int>(it - m_collaborateurs.begin()));
    }
    QList<QWidget*> lignes{texteEcran(nomCollaborateur(rdv.employeId), QStringLiteral("collaborateurRdv"),
                                      AppTextStyles::texteLeger(), parent)};
    if (rdv.origine == QLatin1String("en_ligne")) {
        QLabel* enLigne = texteEcran(QStringLiteral("Réservé en ligne"), QStringLiteral("origineRdv"),
                                     AppTextStyles::texteLeger(), parent);
        QFont italique = enLigne->font();
        italique.setItalic(true);
        enLigne->setFont(italique);
        lignes.append(enLigne);
    }
    // The true asks the card to add its warning sign when the appointment is overbooked.
    return carteRdvAgenda(rdv, QColor(couleur), true, lignes, parent);
}
