/*
 * Shows a shop's agenda for one chosen day: a calendar, the unavailability periods and the
 * appointment cards sorted by time. construire() watches the active shop, the user and two rights;
 * when the shop, the user or the right to see everyone changes, it builds a new body with corps(),
 * then starts the live streams with suivre() and the single read of lireCollaborateurs(). Stream
 * data, the employee filter and calendar touches update members and then call afficherJour(),
 * which redraws the day from them. Without a shop or the right to manage, the body is replaced and
 * the following is dropped.
 */
#include "app/presentation/screens/agenda_boutique_screen.h"

#include <algorithm>

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/data/repositories/indisponibilite_repository.h"
#include "app/data/repositories/rdv_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/app_router_provider.h"
#include "app/presentation/providers/indisponibilite_repository_provider.h"
#include "app/presentation/providers/rdv_repository_provider.h"
#include "app/presentation/screens/agenda_commun.h"
#include "app/presentation/screens/elements_operations_stock.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/barre_application.h"
#include "app/presentation/widgets/bouton_ajout_flottant.h"
#include "app/presentation/widgets/calendrier_agenda.h"
#include "app/presentation/widgets/icones_app.h"
#include "app/presentation/widgets/indicateur_progression.h"
#include "app/presentation/widgets/selecteur_employe.h"
#include "app/presentation/widgets/textes_ecran.h"
#include "app/presentation/widgets/vue_liste_cartes.h"
#include "platform/cloud/base_documents.h"
#include "platform/cloud/utilisateur_cloud.h"
#include "platform/models/modele_liste.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"

namespace
{
const QString module = QStringLiteral("services_rdv");
constexpr QRgb neutre = 0xFF111827;
constexpr QRgb surbooking = 0xFFDC2626;
} // namespace

// The clock is read once, so "today" and the calendar's limits stay those of the opening, even
// past midnight. m_selection is initialised from m_ouverture, which therefore has to be declared
// before it in the class.
AgendaBoutiqueScreen::AgendaBoutiqueScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_ouverture(conteneur.lire(horlogeProvider)->maintenantDateTime())
    , m_selection(m_ouverture.date())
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
    // Hidden, like the add button below, until construire() has found a shop and the right to
    // manage.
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
        // Until a day is touched, the new appointment is offered the moment the screen was opened,
        // for example 9 March at 14:20. Once 12 March has been touched it gets 12 March at 00:00,
        // because the calendar gives a day without a time.
        const QDateTime jour = m_jourTouche ? QDateTime(m_selection, QTime(0, 0)) : m_ouverture;
        this->conteneur().lire(appRouterProvider)->push(QStringLiteral("/rdv/nouveau"), jour);
    });
    // Registered last because construire() uses the body layout and both buttons created above.
    partie([this](Lecteur& l) { construire(l); });
}

AgendaBoutiqueScreen::~AgendaBoutiqueScreen()
{
    // This runs before the base class deletes the child widgets, while the list view and the model
    // it owns still exist.
    if (m_modele)
        m_modele->arreterSuivi();
}

void AgendaBoutiqueScreen::resizeEvent(QResizeEvent* evenement)
{
    VueObservatrice::resizeEvent(evenement);
    // The button is in no layout, so its position has to be worked out again at each new size.
    placerBoutonFlottant(m_ajouter, this);
}

void AgendaBoutiqueScreen::construire(Lecteur& l)
{
    // All the values are watched before the first return, so the build depends on the same set
    // whichever branch it ends in.
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    const EtatAsync<std::optional<UtilisateurCloud>> auth = l.watch(authStateProvider);
    // An authentication state without a value and a signed-out user both end as no uid. Without
    // the right to see everyone, visible() then accepts nothing.
    const std::optional<UtilisateurCloud> utilisateur = auth.valeur().value_or(std::nullopt);
    const std::optional<QString> uid = utilisateur ? std::optional(utilisateur->uid) : std::nullopt;
    const std::optional<bool> gerer = permissionStock(l, QStringLiteral("creer_gerer_rdv"), module);
    // A right not known yet counts as refused here, so colleagues' appointments stay hidden
    // meanwhile. The right to manage keeps its unknown state, which shows the loading page instead
    // of a refusal.
    const bool voirTout =
        permissionStock(l, QStringLiteral("voir_agenda_tous_employes"), module).value_or(false);
    // Forgetting m_boutique makes the next permitted build see a change and start afresh. Clearing
    // m_modele matters as much: afficherJour() tests it, so a collaborator read that ends late
    // does not draw into a body already replaced.
    const auto fermer = [&](QWidget* page) {
        m_boutique.reset();
        m_suiviRdv = Abonnement();
        m_suiviPeriodes = Abonnement();
        m_calendrier = nullptr;
        m_modele = nullptr;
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
    // Other reruns keep the body and its streams. The order inside counts: m_voirTout is set
    // before corps() reads it, the lists are emptied so that the former shop's data is not drawn,
    // and the body exists before suivre() can deliver into it.
    if (m_boutique != boutique || m_uid != uid || m_voirTout != voirTout) {
        m_boutique = boutique;
        m_uid = uid;
        m_voirTout = voirTout;
        m_rdv.clear();
        m_periodes.clear();
        remplacerCorpsEcran(m_corps, corps(), m_zoneCorps);
        suivre(*boutique);
        lancerDetache(lireCollaborateurs(*boutique), this);
    }
    m_indisponibilites->show();
    m_ajouter->show();
    // A body created after the button is stacked above it, so the button is brought back to the
    // front.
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
    // The selector is offered with the right to see everyone; without it visible() does not look
    // at m_filtre.
    if (m_voirTout)
        colonne->addWidget(new SelecteurEmploye(
            conteneur(), m_filtre,
            [this](const std::optional<QString>& uid) {
                m_filtre = uid;
                afficherJour();
            },
            corps));
    const QDate aujourdhui = m_ouverture.date();
    CalendrierAgenda::Options options;
    options.libelleSemaine = QStringLiteral("Semaine");
    options.libelleMois = QStringLiteral("Mois");
    options.premier = aujourdhui.addDays(-365);
    options.dernier = aujourdhui.addDays(365);
    options.aujourdhui = aujourdhui;
    options.surJour = [this](const QDate& jour) {
        m_selection = jour;
        m_jourTouche = true;
        afficherJour();
    };
    options.estSelectionne = [this](const QDate& jour) { return jour == m_selection; };
    // Counts with the same two tests as afficherJour(), so the number given for a day equals the
    // number of cards it will list. Both callbacks read the members when called, hence
    // rafraichir() after a change.
    options.evenements = [this](const QDate& jour) {
        return static_cast<int>(std::count_if(m_rdv.begin(), m_rdv.end(), [&](const AppRdv& r) {
            return visible(r.employeId) && memeJour(r.dateHeure, jour);
        }));
    };
    // m_selection survives a rebuild of the body, so the new calendar opens on the day already
    // chosen.
    m_calendrier = new CalendrierAgenda(std::move(options), m_selection, corps);
    colonne->addWidget(m_calendrier);
    auto* trait = new QFrame(corps);
    trait->setFrameShape(QFrame::HLine);
    colonne->addWidget(trait);
    m_boitePeriodes = new QWidget(corps);
    m_boitePeriodes->setObjectName(QStringLiteral("boitePeriodes"));
    m_boitePeriodes->setAttribute(Qt::WA_StyledBackground);
    m_boitePeriodes->setStyleSheet(
        QStringLiteral("QWidget#boitePeriodes { background: #F3F4F6; border-radius: 8px; }"));
    m_colonnePeriodes = new QVBoxLayout(m_boitePeriodes);
    colonne->addWidget(m_boitePeriodes);
    m_aucun = texteCentreEcran(QStringLiteral("Aucun rendez-vous ce jour. Touchez \"+\" pour en créer un."),
                               QStringLiteral("aucunRdvJour"), corps);
    colonne->addWidget(m_aucun, 1);
    // Rows are identified by the appointment id. The display role gives the service name alone;
    // the card itself is built by ligneRdv() from the whole appointment.
    m_modele =
        new ModeleListe<AppRdv>([](const AppRdv& r) { return r.id; },
                                [](const AppRdv& r, int role) {
                                    return role == Qt::DisplayRole ? QVariant(r.nomService) : QVariant();
                                });
    auto* vue = new VueListeCartes(corps, [this](const QModelIndex& index, QWidget* parent) {
        return ligneRdv(m_modele->ligne(index.row()), parent);
    });
    vue->setObjectName(QStringLiteral("listeRdvJour"));
    // The view owns the model and goes with the body, so both are destroyed together.
    m_modele->setParent(vue);
    vue->setModel(m_modele);
    connect(vue, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        conteneur().lire(appRouterProvider)->push(QStringLiteral("/rdv/") + m_modele->ligne(index.row()).id);
    });
    // The list and the empty text have the same stretch, and afficherJour() shows one or the
    // other, so the space below the periods stays filled.
    m_liste = vue;
    colonne->addWidget(vue, 1);
    return corps;
}

void AgendaBoutiqueScreen::suivre(const QString& boutiqueId)
{
    // The callbacks hold a guarded pointer and check it first, since a delivery may find the
    // screen already deleted.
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
                             // A failed stream empties its own list, so the day shows the empty
                             // text and not appointments that are no longer followed; the periods
                             // are left as they are.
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

// The id is taken by value because the coroutine is detached and can outlive the caller's string.
QCoro::Task<> AgendaBoutiqueScreen::lireCollaborateurs(QString boutiqueId)
{
    QPointer<AgendaBoutiqueScreen> moi(this);
    BaseDocuments& documents = *conteneur().lire(firestoreProvider);
    const RequeteCloud requete(documents.collection(QStringLiteral("boutiques/%1/employes").arg(boutiqueId)));
    QCoro::Task<InstantaneRequete> lecture = documents.lire(requete);
    const InstantaneRequete lus = co_await std::move(lecture);
    // The screen may have been deleted during the wait, so no member is touched before this check.
    if (!moi)
        co_return;
    m_collaborateurs.clear();
    for (const InstantaneDocument& d : lus.documents)
        m_collaborateurs.append({d.id(), d.donnees().valeur(QStringLiteral("nom")).versTexte()});
    // Names and colours come from m_collaborateurs and not from the rows, so the same appointments
    // alone would not carry the change. The model is emptied first, and afficherJour() fills it
    // again.
    if (m_modele)
        m_modele->remplacer({});
    afficherJour();
}

// Without the right to see everyone, the user's own entries pass and unassigned ones do not. With
// it, no filter lets everything through, while a filter on "u1" also hides unassigned entries,
// since an empty id differs from "u1".
bool AgendaBoutiqueScreen::visible(const std::optional<QString>& employeId) const
{
    if (!m_voirTout)
        return employeId && employeId == m_uid;
    return !m_filtre || employeId == m_filtre;
}

QString AgendaBoutiqueScreen::nomCollaborateur(const std::optional<QString>& id) const
{
    if (!id)
        return QStringLiteral("Non assigné");
    for (const Collaborateur& c : m_collaborateurs)
        if (c.id == *id)
            return c.nom;
    // Also the name shown while the collaborators are still being read.
    return QStringLiteral("Collaborateur inconnu");
}

void AgendaBoutiqueScreen::afficherJour()
{
    // No model means no body to draw into, which is the state before the first build and after
    // access is withdrawn.
    if (!m_modele)
        return;
    m_calendrier->rafraichir();
    // takeAt() hands over the layout item, and deleting that item does not delete its widget, so
    // each is deleted in turn.
    while (QLayoutItem* item = m_colonnePeriodes->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const AppIndisponibilite& p : m_periodes) {
        // An empty id is turned into no id, so such a period is treated like an unassigned
        // appointment: it shows with the right to see everyone and no filter.
        if (!visible(p.employeId.isEmpty() ? std::nullopt : std::optional(p.employeId)) ||
            !periodeDuJour(p, m_selection))
            continue;
        const QString nom =
            p.employeId.isEmpty() ? QStringLiteral("Collaborateur inconnu") : nomCollaborateur(p.employeId);
        QWidget* ligne = lignePeriodeAgenda(textePeriodeAgenda(nom, p), m_boitePeriodes);
        m_colonnePeriodes->addWidget(ligne);
        // A child added to a parent already on screen starts hidden.
        ligne->show();
    }
    m_boitePeriodes->setVisible(m_colonnePeriodes->count() > 0);
    QList<AppRdv> jour;
    for (const AppRdv& r : m_rdv)
        if (visible(r.employeId) && memeJour(r.dateHeure, m_selection))
            jour.append(r);
    // Appointments at the same time keep their order from the stream, so two at 09:00 do not swap
    // places between redraws of the same data.
    std::stable_sort(jour.begin(), jour.end(),
                     [](const AppRdv& a, const AppRdv& b) { return a.dateHeure < b.dateHeure; });
    m_modele->remplacer(jour);
    m_aucun->setVisible(jour.isEmpty());
    m_liste->setVisible(!jour.isEmpty());
}

QWidget* AgendaBoutiqueScreen::ligneRdv(const AppRdv& rdv, QWidget* parent)
{
    // Overbooking wins over the collaborator's colour. Neutral remains for an unassigned
    // appointment or a collaborator not in the list.
    QRgb couleur = neutre;
    if (rdv.surbooking) {
        couleur = surbooking;
    } else if (rdv.employeId) {
        const auto it = std::find_if(m_collaborateurs.begin(), m_collaborateurs.end(),
                                     [&](const Collaborateur& c) { return c.id == *rdv.employeId; });
        if (it != m_collaborateurs.end())
            couleur = couleurAgenda(static_cast<int>(it - m_collaborateurs.begin()));
    }
    QList<QWidget*> lignes{texteEcran(nomCollaborateur(rdv.employeId), QStringLiteral("collaborateurRdv"),
                                      AppTextStyles::texteLeger(), parent)};
    if (rdv.origine == QLatin1String("en_ligne")) {
        QLabel* enLigne = texteEcran(QStringLiteral("Réservé en ligne"), QStringLiteral("origineRdv"),
                                     AppTextStyles::texteLeger(), parent);
        // font() gives the label's current font; the italic is set on a copy, which has to be
        // handed back to take effect.
        QFont italique = enLigne->font();
        italique.setItalic(true);
        enLigne->setFont(italique);
        lignes.append(enLigne);
    }
    return carteRdvAgenda(rdv, QColor(couleur), true, lignes, parent);
}
