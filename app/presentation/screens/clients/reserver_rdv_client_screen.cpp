/*
 * Books one appointment: it loads the shop's services, collaborators, occupied intervals and
 * settings, builds the form from them, then sends the client's choices in a second asynchronous
 * call. The constructor shows the loading page and starts the load; the form is built only when
 * that succeeds, so its widgets stay null until then. The chosen day, collaborator and slot are
 * members shared by the handlers, and a change to one of them or to the busy flag leads to
 * afficherCreneaux, which redraws the slots. Each coroutine holds a QPointer to the screen, which
 * may be destroyed during the wait.
 */
#include "app/presentation/screens/clients/reserver_rdv_client_screen.h"

#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/core/services/appel_fonction_client.h"
#include "app/presentation/screens/comptes/formulaire_compte.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/agenda/calendrier_agenda.h"
#include "app/presentation/widgets/boutons/puce_choix.h"
#include "app/presentation/widgets/champs/search_select_field.h"
#include "app/presentation/widgets/disposition/colonne_defilante.h"
#include "app/presentation/widgets/disposition/disposition_flux.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/disposition/vider_disposition.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/values/erreur.h"

namespace
{

// The values serve as indexes into m_pages, so they must follow the order in which the constructor
// adds the pages.
enum Page { chargement, erreurChargement, formulaire };

constexpr int joursReservables = 60;
// Sent as the length of the appointment. It has to equal the slot length in
// regles_espace_client.cpp, or the occupancy shown would cover another span than the one booked.
constexpr qint64 dureeMin = 30;
const QString titrePage = QStringLiteral("Réserver un rendez-vous");

// A missing list is a failure here, not an empty default: the exception is caught in _charger and
// leads to the error page. A list that is present but empty passes.
const Liste& listeExigee(const Carte& carte, const QString& cle)
{
    const Valeur& v = carte.valeur(cle);
    if (!v.estListe())
        throw Erreur(QStringLiteral("Réponse sans liste « %1 ».").arg(cle));
    return v.liste();
}

QString texte(const Carte& carte, const QString& cle)
{
    const Valeur& v = carte.valeur(cle);
    return v.estTexte() ? v.versTexte() : QString();
}

// Entries that are not maps are dropped; a map without "id" or "nom" is kept with an empty text in
// its place.
QList<SearchSelectItem> items(const Liste& entrees)
{
    QList<SearchSelectItem> resultat;
    for (const Valeur& e : entrees)
        if (e.estCarte())
            resultat.append(
                {texte(e.carte(), QStringLiteral("id")), texte(e.carte(), QStringLiteral("nom"))});
    return resultat;
}

// Gives local time, like the slot bounds these values are compared with in creneauOccupe.
QDateTime local(const Valeur& ms)
{
    return QDateTime::fromMSecsSinceEpoch(qint64(ms.versReel()));
}

} // namespace

ReserverRdvClientScreen::ReserverRdvClientScreen(Conteneur& conteneur,
                                                 QString boutiqueId,
                                                 QString clientId,
                                                 QWidget* parent)
    : QWidget(parent)
    , m_conteneur(conteneur)
    , m_boutiqueId(std::move(boutiqueId))
    , m_clientId(std::move(clientId))
    , m_jour(conteneur.lire(horlogeProvider)->maintenantDateTime().date())
{
    setObjectName(QStringLiteral("reserverRdvClientScreen"));
    AppTheme::fondEcran(*this);
    auto* exterieur = new QVBoxLayout(this);
    exterieur->setContentsMargins(0, 0, 0, 0);
    exterieur->setSpacing(0);
    exterieur->addWidget(new BarreApplication(titrePage, this));
    m_pages = new QStackedWidget(this);
    exterieur->addWidget(m_pages, 1);
    // The first page added to a QStackedWidget becomes the current one, so loading shows without a
    // call to setCurrentIndex.
    m_pages->addWidget(pageChargement(m_pages));
    auto* pageErreur = new QWidget(m_pages);
    auto* colonneErreur = new QVBoxLayout(pageErreur);
    colonneErreur->setContentsMargins(24, 24, 24, 24);
    colonneErreur->addWidget(
        texteEcran(titrePage, QStringLiteral("titreReservation"), AppTextStyles::titre(), pageErreur));
    m_erreurChargement = ligneMessage(QStringLiteral("erreurChargement"), CouleursApp::erreur, pageErreur);
    colonneErreur->addWidget(m_erreurChargement);
    colonneErreur->addStretch(1);
    m_pages->addWidget(pageErreur);
    // Left empty for now: its contents depend on the loaded settings and come from
    // construireFormulaire.
    m_formulaire = new QWidget(m_pages);
    m_pages->addWidget(m_formulaire);
    // Kept last: a QCoro task starts running as soon as it is called, up to its first suspension,
    // so the pages must already exist.
    lancerDetache(_charger(), this);
}

QCoro::Task<> ReserverRdvClientScreen::_charger()
{
    // Becomes null if the screen is deleted during the wait; the load tests it before storing
    // anything in a member.
    QPointer<ReserverRdvClientScreen> moi(this);
    std::optional<QString> echec;
    try {
        // A named local lives in the coroutine's frame, so the arguments remain alive while the
        // call is suspended.
        const Carte arguments{{QStringLiteral("boutiqueId"), m_boutiqueId}};
        QCoro::Task<Carte> appel =
            AppelFonctionClient::appeler(QStringLiteral("lireDonneesReservationClient"), arguments);
        const Carte reponse = co_await std::move(appel);
        if (!moi)
            co_return;
        // Lists are read into locals and stored at the end, so an answer lacking one of them
        // leaves the members unchanged.
        const QList<SearchSelectItem> services = items(listeExigee(reponse, QStringLiteral("services")));
        const QList<SearchSelectItem> employes = items(listeExigee(reponse, QStringLiteral("employes")));
        QList<CreneauOccupe> occupes;
        for (const Valeur& e : listeExigee(reponse, QStringLiteral("creneaux_occupes")))
            if (e.estCarte())
                occupes.append({texte(e.carte(), QStringLiteral("employe_id")),
                                local(e.carte().valeur(QStringLiteral("debut_ms"))),
                                local(e.carte().valeur(QStringLiteral("fin_ms")))});
        const Valeur& config = reponse.valeur(QStringLiteral("config_rdv_en_ligne"));
        // Absent or mistyped settings are passed on as a null pointer; that alone is not treated
        // as a failure here.
        m_config = AppConfigRdvEnLigne::depuisFirestore(config.estCarte() ? &config.carte() : nullptr);
        m_services = services;
        m_employes = employes;
        m_occupes = occupes;
    } catch (...) {
        echec = descriptionEchec(std::current_exception());
    }
    // Needed again for the path through the catch, where the wait itself threw and the first test
    // was skipped.
    if (!moi)
        co_return;
    m_chargement = false;
    // The settings are required as well as the absence of an error, because the form dereferences
    // m_config without a test.
    if (echec || !m_config) {
        definirMessage(m_erreurChargement,
                       QStringLiteral("Erreur lors du chargement : ") + echec.value_or(QString()));
        m_pages->setCurrentIndex(erreurChargement);
        co_return;
    }
    construireFormulaire();
    m_pages->setCurrentIndex(formulaire);
}

// To be called once, after a successful load, since m_formulaire can hold a single layout. It ends
// by drawing the slots, so those of the initial day appear before any tap.
void ReserverRdvClientScreen::construireFormulaire()
{
    auto* disposition = new QVBoxLayout(m_formulaire);
    disposition->setContentsMargins(0, 0, 0, 0);
    const ColonneDefilante defilante = colonneDefilante(m_formulaire, 24, 12);
    disposition->addWidget(defilante.zone);
    QWidget* corps = defilante.contenu;
    QVBoxLayout* colonne = defilante.colonne;
    colonne->addWidget(
        texteEcran(titrePage, QStringLiteral("titreReservation"), AppTextStyles::titre(), corps));

    m_champService = new SearchSelectField(QStringLiteral("Service"), corps);
    m_champService->setObjectName(QStringLiteral("champService"));
    m_champService->definirPlaceholder(QStringLiteral("Rechercher..."));
    m_champService->definirItems(m_services);
    // The slots do not depend on the service, so the choice is recorded and shown in the field
    // without redrawing them.
    connect(m_champService, &SearchSelectField::idChoisi, this, [this](const QString& id) {
        m_serviceId = id;
        m_champService->definirIdSelectionne(id);
    });
    colonne->addWidget(m_champService);
    // When the shop does not offer this choice, m_champEmploye stays null and m_employeId unset:
    // later code tests the pointer, and no slot is marked as occupied.
    if (m_config->choixEmployeClient) {
        m_champEmploye = new SearchSelectField(QStringLiteral("Collaborateur (optionnel)"), corps);
        m_champEmploye->setObjectName(QStringLiteral("champCollaborateur"));
        m_champEmploye->definirPlaceholder(QStringLiteral("Optionnel"));
        m_champEmploye->definirItems(m_employes);
        connect(m_champEmploye, &SearchSelectField::idChoisi, this, [this](const QString& id) {
            m_employeId = id;
            m_champEmploye->definirIdSelectionne(id);
            afficherCreneaux();
        });
        colonne->addWidget(m_champEmploye);
    }

    colonne->addWidget(
        texteEcran(QStringLiteral("Date"), QStringLiteral("libelleDate"), AppTextStyles::sousTitre(), corps));
    const QDate aujourdhui = m_conteneur.lire(horlogeProvider)->maintenantDateTime().date();
    CalendrierAgenda::Options options;
    options.libelleSemaine = QStringLiteral("Semaine");
    options.libelleMois = QStringLiteral("Mois");
    options.premier = aujourdhui;
    // Counted from today: 1 March gives 30 April.
    options.dernier = aujourdhui.addDays(joursReservables);
    options.aujourdhui = aujourdhui;
    options.surJour = [this](const QDate& jour) { choisirJour(jour); };
    // These callbacks read m_jour and m_config when they are called, so a new day shows once the
    // calendar is refreshed, as choisirJour does.
    options.estSelectionne = [this](const QDate& jour) { return jour == m_jour; };
    options.estDesactive = [this](const QDate& jour) { return jourFerme(*m_config, jour); };
    m_calendrier = new CalendrierAgenda(std::move(options), m_jour, corps);
    m_calendrier->setObjectName(QStringLiteral("calendrierReservation"));
    colonne->addWidget(m_calendrier);

    colonne->addWidget(texteEcran(QStringLiteral("Heure"), QStringLiteral("libelleHeure"),
                                  AppTextStyles::sousTitre(), corps));
    m_blocCreneaux = new QWidget(corps);
    // Constructed on the block, the layout is installed as its own; afficherCreneaux gets it back
    // through layout().
    new DispositionFlux(m_blocCreneaux);
    colonne->addWidget(m_blocCreneaux);
    m_texteErreur = ligneMessage(QStringLiteral("erreurReservation"), CouleursApp::erreur, corps);
    colonne->addWidget(m_texteErreur);
    m_texteSucces = ligneMessage(QStringLiteral("succesReservation"), CouleursApp::succes, corps);
    colonne->addWidget(m_texteSucces);
    m_action = new BoutonOuProgression(
        QStringLiteral("Réserver"), [this] { lancerDetache(_reserver(), this); }, corps);
    colonne->addWidget(m_action);
    colonne->addStretch(1);
    afficherCreneaux();
}

// Can be called from outside at any moment, so it ignores a day given before the form exists, one
// the calendar does not allow, and one given during a booking, when the day on screen must stay
// the one being sent.
void ReserverRdvClientScreen::choisirJour(const QDate& jour)
{
    if (!m_calendrier || !m_calendrier->estChoisissable(jour) || m_reservation)
        return;
    m_jour = jour;
    // The time is dropped because another day may have other hours or other occupied intervals.
    m_creneau.reset();
    m_calendrier->definirFocus(jour);
    m_calendrier->rafraichir();
    afficherCreneaux();
}

// The slots are not updated in place: the block is emptied and refilled, so what is checked or
// enabled is derived from the members on each call.
void ReserverRdvClientScreen::afficherCreneaux()
{
    if (!m_blocCreneaux)
        return;
    QLayout* flux = m_blocCreneaux->layout();
    viderDisposition(flux);
    if (jourFerme(*m_config, m_jour)) {
        flux->addWidget(texteEcran(QStringLiteral("Fermé ce jour-là — choisissez une autre date."),
                                   QStringLiteral("fermeCeJour"), AppTextStyles::texteCourant(),
                                   m_blocCreneaux));
        return;
    }
    QList<QTime> creneaux;
    // Hours that cannot be read leave the list empty, so the day shows no slots and the exception
    // does not escape into a click handler or coroutine.
    try {
        creneaux = creneauxJournee(*m_config, m_jour);
    } catch (const ErreurValeur&) {
    }
    const QLocale locale;
    for (const QTime& debut : creneaux) {
        // The label follows the locale, while the object name keeps the fixed HH:mm form: 9
        // o'clock is "creneau/09:00" under any locale.
        auto* puce = new PuceChoix(locale.toString(debut, QLocale::ShortFormat),
                                   QStringLiteral("creneau/") + debut.toString(QStringLiteral("HH:mm")),
                                   m_blocCreneaux);
        // False while no slot is chosen, since an empty optional never equals a time.
        const bool choisi = m_creneau == debut;
        puce->setChecked(choisi);
        const bool occupe = creneauOccupe(*m_config, m_occupes, m_employeId, m_jour, debut);
        // The chosen slot stays enabled even when occupied. This can arise when the collaborator
        // is changed, because that keeps m_creneau.
        puce->setEnabled(!m_reservation && (!occupe || choisi));
        // The time is captured by value, as the loop's reference has ended by the time of the
        // click. Redrawing then unchecks the slot chosen before.
        connect(puce, &QPushButton::clicked, this, [this, debut] {
            m_creneau = debut;
            afficherCreneaux();
        });
        flux->addWidget(puce);
    }
}

void ReserverRdvClientScreen::afficherMessages()
{
    definirMessage(m_texteErreur, m_erreur);
    definirMessage(m_texteSucces, m_succes);
}

// Locks or frees the inputs together. The flag is set first because afficherCreneaux reads it to
// enable or disable the slots.
void ReserverRdvClientScreen::definirReservation(bool enCours)
{
    m_reservation = enCours;
    m_champService->setEnabled(!enCours);
    if (m_champEmploye)
        m_champEmploye->setEnabled(!enCours);
    m_action->definirOccupe(enCours);
    afficherCreneaux();
}

// Checks the choices, locks the form, sends the booking, then reports the result and unlocks. A
// service and a time are required; a collaborator is not.
QCoro::Task<> ReserverRdvClientScreen::_reserver()
{
    // Nothing suspends between this test and definirReservation(true), so a second press on the
    // same thread cannot start a second booking.
    if (m_reservation || !m_config)
        co_return;
    // When both are missing, the service is asked for first.
    if (!m_serviceId || !m_creneau) {
        m_erreur = !m_serviceId ? QStringLiteral("Sélectionnez un service.")
                                : QStringLiteral("Sélectionnez une heure.");
        afficherMessages();
        co_return;
    }
    QPointer<ReserverRdvClientScreen> moi(this);
    m_erreur.reset();
    m_succes.reset();
    afficherMessages();
    definirReservation(true);
    // Stays empty unless the call has returned, so it tells success from failure as well as
    // carrying the answer's flag.
    std::optional<bool> surbooking;
    try {
        // Day and time are joined as local time and sent as epoch milliseconds. The "employeId"
        // key is present even without a collaborator, then holding a default Valeur.
        const Carte arguments{
            {QStringLiteral("boutiqueId"), m_boutiqueId},
            {QStringLiteral("clientId"), m_clientId},
            {QStringLiteral("serviceId"), *m_serviceId},
            {QStringLiteral("employeId"), m_employeId ? Valeur(*m_employeId) : Valeur()},
            {QStringLiteral("dateHeureMs"), QDateTime(m_jour, *m_creneau).toMSecsSinceEpoch()},
            {QStringLiteral("dureeMin"), dureeMin}};
        QCoro::Task<Carte> appel =
            AppelFonctionClient::appeler(QStringLiteral("reserverRdvEnLigne"), arguments);
        const Carte reponse = co_await std::move(appel);
        // An answer without this field gives false, which still counts as a success.
        surbooking = reponse.valeur(QStringLiteral("surbooking")) == Valeur(true);
    } catch (const ErreurFonctionClient& e) {
        m_erreur = e.message().isEmpty() ? QStringLiteral("Erreur lors de la réservation.") : e.message();
    } catch (...) {
        m_erreur = QStringLiteral("Erreur : ") + descriptionEchec(std::current_exception());
    }
    if (!moi)
        co_return;
    if (surbooking) {
        // A shop that hides its occupancy gets the neutral message, even when the answer reports
        // an overbooking.
        if (!m_config->visibiliteCreneaux)
            m_succes = QStringLiteral("Rendez-vous réservé.");
        else if (*surbooking)
            m_succes =
                QStringLiteral("Rendez-vous réservé (créneau très demandé, à confirmer par la boutique).");
        else
            m_succes = QStringLiteral("Rendez-vous réservé avec succès.");
        // After a success the choices are cleared but the day is kept; after a failure they all
        // stay, ready for another try.
        m_serviceId.reset();
        m_employeId.reset();
        m_creneau.reset();
        m_champService->definirIdSelectionne(std::nullopt);
        if (m_champEmploye)
            m_champEmploye->definirIdSelectionne(std::nullopt);
    }
    afficherMessages();
    // Comes after the resets because it redraws the slots, which then show none as chosen.
    definirReservation(false);
}
