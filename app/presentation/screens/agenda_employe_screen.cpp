/*
 * Shows the signed-in employee's appointments and periods of unavailability for one selected day,
 * below a calendar. construire reacts to the active shop and the user: with both known it builds
 * the body through corps and opens two streams through suivre, otherwise it shows a loading page.
 * The streams cover the whole shop, and their handlers keep this employee's entries in m_rdv and
 * m_periodes. Each new list and each tap on a day ends in afficherJour, which refills the widgets
 * from these two lists and m_selection. The body therefore has to exist before the streams open.
 */
#include "app/presentation/screens/agenda_employe_screen.h"

#include <algorithm>

#include <QLabel>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/data/repositories/indisponibilite_repository.h"
#include "app/data/repositories/rdv_repository.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/providers/app_router_provider.h"
#include "app/presentation/providers/indisponibilite_repository_provider.h"
#include "app/presentation/providers/rdv_repository_provider.h"
#include "app/presentation/screens/agenda_commun.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/barre_application.h"
#include "app/presentation/widgets/calendrier_agenda.h"
#include "app/presentation/widgets/indicateur_progression.h"
#include "app/presentation/widgets/textes_ecran.h"
#include "app/presentation/widgets/vue_liste_cartes.h"
#include "platform/cloud/utilisateur_cloud.h"
#include "platform/models/modele_liste.h"
#include "platform/router/routeur.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"

// The selected day starts as today according to the clock provider. m_zoneCorps is created before
// construire is registered, because construire puts its pages into that layout.
AgendaEmployeScreen::AgendaEmployeScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
    , m_selection(conteneur.lire(horlogeProvider)->maintenantDateTime().date())
{
    setObjectName(QStringLiteral("agendaEmployeScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    colonne->setSpacing(0);
    colonne->addWidget(new BarreApplication(QStringLiteral("Mon agenda"), this));
    m_zoneCorps = new QVBoxLayout;
    colonne->addLayout(m_zoneCorps, 1);
    partie([this](Lecteur& l) { construire(l); });
}

AgendaEmployeScreen::~AgendaEmployeScreen()
{
    // corps creates the model, so a screen closed before a shop and a user were known has none.
    if (m_modele)
        m_modele->arreterSuivi();
}

// Looks the service up without assigning a colour: a service that ligneRdv has not yet drawn gives
// nullopt. The map holds positions, which couleurAgenda turns into colours.
std::optional<QRgb> AgendaEmployeScreen::couleurService(const QString& serviceId) const
{
    const auto it = m_couleurs.constFind(serviceId);
    return it == m_couleurs.constEnd() ? std::nullopt : std::optional<QRgb>(couleurAgenda(*it));
}

void AgendaEmployeScreen::construire(Lecteur& l)
{
    const std::optional<QString> boutique = l.watch(activeBoutiqueIdProvider);
    const EtatAsync<std::optional<UtilisateurCloud>> auth = l.watch(authStateProvider);
    // Flattens two cases into one nullopt: no authentication value yet, and a value saying that
    // nobody is signed in.
    const std::optional<UtilisateurCloud> utilisateur = auth.valeur().value_or(std::nullopt);
    const std::optional<QString> uid = utilisateur ? std::optional(utilisateur->uid) : std::nullopt;
    if (!boutique || !uid) {
        // With the shop forgotten, the comparison below cannot match next time, so even a return
        // to the same shop builds a new body and opens new streams.
        m_boutique.reset();
        m_suiviRdv = Abonnement();
        m_suiviPeriodes = Abonnement();
        m_calendrier = nullptr;
        remplacerCorpsEcran(m_corps, pageChargement(this), m_zoneCorps);
        return;
    }
    // A rebuild for the same shop and user keeps the body and its streams, for instance when the
    // authentication state is published again with the same uid.
    if (m_boutique == boutique && m_uid == uid)
        return;
    m_boutique = boutique;
    m_uid = uid;
    // These entries belong to the previous shop or user; left in place, they would appear in the
    // new body until the streams deliver.
    m_rdv.clear();
    m_periodes.clear();
    // The body comes before suivre, since the stream handlers call afficherJour, which writes into
    // the widgets made by corps.
    remplacerCorpsEcran(m_corps, corps(), m_zoneCorps);
    suivre(*boutique);
    // Fills the page now, without waiting for the first lists.
    afficherJour();
}

QWidget* AgendaEmployeScreen::corps()
{
    auto* corps = new QWidget(this);
    auto* colonne = new QVBoxLayout(corps);
    colonne->setContentsMargins(16, 8, 16, 16);
    colonne->setSpacing(10);
    const QDate aujourdhui = conteneur().lire(horlogeProvider)->maintenantDateTime().date();
    CalendrierAgenda::Options options;
    options.libelleSemaine = QStringLiteral("Semaine");
    options.libelleMois = QStringLiteral("Mois");
    // The calendar reaches 365 days to each side of today: on 10 March 2025 it runs from 10 March
    // 2024 to 10 March 2026.
    options.premier = aujourdhui.addDays(-365);
    options.dernier = aujourdhui.addDays(365);
    options.aujourdhui = aujourdhui;
    options.surJour = [this](const QDate& jour) {
        // The selection changes before the refresh, because estSelectionne and afficherJour both
        // read m_selection.
        m_selection = jour;
        afficherJour();
    };
    options.estSelectionne = [this](const QDate& jour) { return jour == m_selection; };
    // Counts in the whole of m_rdv and not in the model, which holds the selected day alone while
    // the calendar asks about other days too.
    options.evenements = [this](const QDate& jour) {
        return static_cast<int>(std::count_if(m_rdv.begin(), m_rdv.end(),
                                              [&](const AppRdv& r) { return memeJour(r.dateHeure, jour); }));
    };
    m_calendrier = new CalendrierAgenda(std::move(options), m_selection, corps);
    colonne->addWidget(m_calendrier);
    auto* trait = new QFrame(corps);
    trait->setFrameShape(QFrame::HLine);
    colonne->addWidget(trait);
    m_boitePeriodes = new QWidget(corps);
    m_boitePeriodes->setObjectName(QStringLiteral("boitePeriodes"));
    m_boitePeriodes->setAttribute(Qt::WA_StyledBackground);
    // The selector by object name keeps the grey background and the rounded corners off the lines
    // inside the box.
    m_boitePeriodes->setStyleSheet(
        QStringLiteral("QWidget#boitePeriodes { background: #F3F4F6; border-radius: 8px; }"));
    m_colonnePeriodes = new QVBoxLayout(m_boitePeriodes);
    colonne->addWidget(m_boitePeriodes);
    m_aucun =
        texteCentreEcran(QStringLiteral("Aucun rendez-vous ce jour."), QStringLiteral("aucunRdvJour"), corps);
    colonne->addWidget(m_aucun, 1);
    // The model offers just the service name as text; the visible card comes from ligneRdv,
    // through the view's factory below.
    m_modele =
        new ModeleListe<AppRdv>([](const AppRdv& r) { return r.id; },
                                [](const AppRdv& r, int role) {
                                    return role == Qt::DisplayRole ? QVariant(r.nomService) : QVariant();
                                });
    auto* vue = new VueListeCartes(corps, [this](const QModelIndex& index, QWidget* parent) {
        return ligneRdv(m_modele->ligne(index.row()), parent);
    });
    vue->setObjectName(QStringLiteral("listeRdvJour"));
    // The view owns the model, so Qt deletes both together when the body goes.
    m_modele->setParent(vue);
    vue->setModel(m_modele);
    // The row is looked up at the time of the click, in the list then displayed. An appointment
    // with id "a1" opens "/rdv/a1".
    connect(vue, &QAbstractItemView::clicked, this, [this](const QModelIndex& index) {
        conteneur().lire(appRouterProvider)->push(QStringLiteral("/rdv/") + m_modele->ligne(index.row()).id);
    });
    m_liste = vue;
    colonne->addWidget(vue, 1);
    return corps;
}

// Opens both streams for the shop and stores them in the members, in place of the earlier
// subscriptions. The two are independent: either one may deliver first, and each redraws the day
// with what the other has brought so far.
void AgendaEmployeScreen::suivre(const QString& boutiqueId)
{
    // The handlers hold a QPointer, which turns null when the screen is destroyed, so a late event
    // returns before touching a member.
    QPointer<AgendaEmployeScreen> moi(this);
    // A copy, so the handlers filter by the user the streams were opened for and not by a later
    // m_uid.
    const QString uid = *m_uid;
    m_suiviRdv = conteneur()
                     .lire(rdvRepositoryProvider)
                     ->ecouterRdv(boutiqueId)
                     .ecouter(
                         [moi, uid](const QList<AppRdv>& rdv) {
                             if (!moi)
                                 return;
                             moi->m_rdv.clear();
                             for (const AppRdv& r : rdv)
                                 if (r.employeId == uid)
                                     moi->m_rdv.append(r);
                             moi->afficherJour();
                         },
                         [moi](std::exception_ptr) {
                             if (!moi)
                                 return;
                             // After an error the list is emptied, so entries received earlier do
                             // not stay on screen as if they were current.
                             moi->m_rdv.clear();
                             moi->afficherJour();
                         });
    m_suiviPeriodes = conteneur()
                          .lire(indisponibiliteRepositoryProvider)
                          ->ecouterIndisponibilites(boutiqueId)
                          .ecouter(
                              [moi, uid](const QList<AppIndisponibilite>& periodes) {
                                  if (!moi)
                                      return;
                                  moi->m_periodes.clear();
                                  for (const AppIndisponibilite& p : periodes)
                                      if (p.employeId == uid)
                                          moi->m_periodes.append(p);
                                  moi->afficherJour();
                              },
                              [moi](std::exception_ptr) {
                                  if (!moi)
                                      return;
                                  moi->m_periodes.clear();
                                  moi->afficherJour();
                              });
}

void AgendaEmployeScreen::afficherJour()
{
    // Until corps has run there are no widgets to fill.
    if (!m_modele)
        return;
    m_calendrier->rafraichir();
    // takeAt detaches an item without deleting anything, so the widget and its layout item are
    // deleted separately. Taking index 0 until it returns null empties the layout.
    while (QLayoutItem* item = m_colonnePeriodes->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    for (const AppIndisponibilite& p : m_periodes) {
        if (!periodeDuJour(p, m_selection))
            continue;
        QWidget* ligne = lignePeriodeAgenda(textePeriodeAgenda(QString(), p), m_boitePeriodes);
        m_colonnePeriodes->addWidget(ligne);
        // Lines are often added while the box is already on screen, hence the explicit show.
        ligne->show();
    }
    // Without lines the whole box is hidden, otherwise its grey background would remain as an
    // empty strip.
    m_boitePeriodes->setVisible(m_colonnePeriodes->count() > 0);
    QList<AppRdv> jour;
    for (const AppRdv& r : m_rdv)
        if (memeJour(r.dateHeure, m_selection))
            jour.append(r);
    // A stable sort keeps appointments of the same instant in the order received: A at 09:00, B at
    // 08:30 and C at 09:00 become B, A, C.
    std::stable_sort(jour.begin(), jour.end(),
                     [](const AppRdv& a, const AppRdv& b) { return a.dateHeure < b.dateHeure; });
    m_modele->remplacer(jour);
    // The text and the list have the same stretch and exclude each other, so whichever is visible
    // takes the remaining height.
    m_aucun->setVisible(jour.isEmpty());
    m_liste->setVisible(!jour.isEmpty());
}

// A service gets its position when its first card is drawn: the first gets 0, dark blue, the
// second 1, yellow, and the seventh 6, which is dark blue again. construire does not clear the
// map, so a service keeps its colour from one day to the next.
QWidget* AgendaEmployeScreen::ligneRdv(const AppRdv& rdv, QWidget* parent)
{
    if (!m_couleurs.contains(rdv.serviceId))
        m_couleurs.insert(rdv.serviceId, static_cast<int>(m_couleurs.size()));
    return carteRdvAgenda(rdv, QColor(couleurAgenda(m_couleurs.value(rdv.serviceId))), false, {}, parent);
}
