/*
 * Lists stock, expiry and appointment reminders above the shop's notifications, and marks the
 * latter as read. A state change runs construire(), which settles on one body: a busy indicator,
 * an access notice, an error page with a retry button, an empty text or the list. For the list,
 * lignesDe() turns the state into flat lines, the model holds them and carte() makes the widget of
 * a line, whose click goes to ouvrir(). m_boutique and m_etat keep what the last run saw, so that
 * the title bar button can act on it between two runs.
 */
#include "app/presentation/screens/notifications/notifications_screen.h"

#include <exception>
#include <functional>

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/domain/entities/app_type_compte.h"
#include "app/presentation/providers/notifications/etat_notifications_provider.h"
#include "app/presentation/providers/shell/app_router_provider.h"
#include "app/presentation/screens/boutique/conflits_sync_screen.h"
#include "app/presentation/theme/app_text_styles.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/theme/couleurs_app.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/boutons/carte_cliquable.h"
#include "app/presentation/widgets/disposition/icones_app.h"
#include "app/presentation/widgets/disposition/indicateur_progression.h"
#include "app/presentation/widgets/ecrans/barre_application.h"
#include "app/presentation/widgets/ecrans/textes_ecran.h"
#include "app/presentation/widgets/ecrans/vue_liste_cartes.h"
#include "platform/models/modele_liste.h"
#include "platform/router/routeur.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/barre_message.h"

// One card of the list: a reminder line or a notification.
struct LigneNotifications {
    // Identifies the line in the model, and also serves as the object name of its card and as the
    // selector in the card's style sheet, so two lines must not share it.
    QString cle;
    QString icone; // reminder lines only
    QString titre;
    QString sousTitre;
    std::optional<QString> route; // reminder lines: when the line may be opened
    std::optional<AppNotification> notification;
    bool nonLue = false;
    // Compares field by field: a notification that goes from unread to read gives a different line
    // although its key stays the same.
    friend bool operator==(const LigneNotifications&, const LigneNotifications&) = default;
};

namespace
{

const QString bleu = CouleursApp::nomCss(CouleursApp::secondaire);
constexpr QRgb grisFonce = 0xFF374151;

// Order matters here: reminders come first, in a fixed order, then the notifications in the order
// of the state. With 3 products to reorder, no lot, 1 appointment and 2 notifications, the result
// is rappel_reappro, rappel_rdv and two notification lines, 4 in all.
QList<LigneNotifications> lignesDe(const EtatNotifications& etat)
{
    QList<LigneNotifications> lignes;
    // A reminder the user may not open still gets its line, but with no route, and carte() then
    // makes it a plain card. The last two fields, no notification and not unread, are what marks
    // the line as a reminder.
    const auto rappel = [&lignes](const QString& cle, const QString& icone, const QString& titre,
                                  const QString& sousTitre, bool cliquable, const QString& route) {
        lignes.append({cle, icone, titre, sousTitre, cliquable ? std::optional(route) : std::nullopt,
                       std::nullopt, false});
    };
    if (etat.nbAReapprovisionner > 0)
        rappel(QStringLiteral("rappel_reappro"), QStringLiteral("boite"),
               texteLigneReappro(etat.nbAReapprovisionner), QStringLiteral("Stock sous le seuil minimum."),
               etat.reapproCliquable, QStringLiteral("/reapprovisionnement"));
    if (etat.nbLotsAPeremption > 0)
        rappel(QStringLiteral("rappel_lots"), QStringLiteral("calendrier_croix"),
               texteLigneLots(etat.nbLotsAPeremption),
               QStringLiteral("Lots périmés ou à 30 jours ou moins de la péremption."), etat.lotsCliquable,
               QStringLiteral("/lots-peremption"));
    if (etat.nbRdvProchaines24h > 0)
        rappel(QStringLiteral("rappel_rdv"), QStringLiteral("horloge"),
               texteLigneRdv(etat.nbRdvProchaines24h),
               QStringLiteral("Rendez-vous planifiés ou confirmés à venir."), etat.rdvCliquable,
               QStringLiteral("/agenda-boutique"));
    for (const AppNotification& n : etat.notifications) {
        // The date is shown in the device's local time. A notification without a creation date
        // keeps its line and shows a dash instead.
        const QString date = n.dateCreation
                                 ? n.dateCreation->toLocalTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"))
                                 : QStringLiteral("—");
        // The route stays empty for a notification: its destination is worked out from the
        // notification itself, in carte() and again in ouvrir().
        lignes.append({QStringLiteral("notification_") + n.id,
                       {},
                       n.titre.isEmpty() ? QStringLiteral("Notification") : n.titre,
                       date,
                       std::nullopt,
                       n,
                       estNonLue(n, etat.derniereLue)});
    }
    return lignes;
}

} // namespace

NotificationsScreen::NotificationsScreen(Conteneur& conteneur, QWidget* parent)
    : VueObservatrice(conteneur, parent)
{
    setObjectName(QStringLiteral("notificationsScreen"));
    AppTheme::fondEcran(*this);
    auto* colonne = new QVBoxLayout(this);
    colonne->setContentsMargins(0, 0, 0, 0);
    auto* barre = new BarreApplication(QString(), this);
    // The bar is created with an empty title, and its label is kept because construire() sets or
    // clears the text depending on the state.
    m_titre = barre->findChild<QLabel*>(QStringLiteral("titreBarre"));
    m_toutMarquer = new QPushButton(QStringLiteral("Tout marquer comme lu"), barre);
    m_toutMarquer->setObjectName(QStringLiteral("toutMarquerCommeLu"));
    m_toutMarquer->setFlat(true);
    m_toutMarquer->setCursor(Qt::PointingHandCursor);
    barre->layout()->addWidget(m_toutMarquer);
    // Both values are copied into the coroutine at the click. The test covers the runs of
    // construire() that ended without a shop or without a usable state.
    connect(m_toutMarquer, &QPushButton::clicked, this, [this] {
        if (m_boutique && m_etat)
            lancerDetache(_toutMarquerCommeLu(*m_boutique, *m_etat), this);
    });
    colonne->addWidget(barre);
    // The model only gives out the title as display text; the cards are built from the whole line,
    // read back with ligne().
    m_modele = new ModeleListe<LigneNotifications>([](const LigneNotifications& l) { return l.cle; },
                                                   [](const LigneNotifications& l, int role) {
                                                       return role == Qt::DisplayRole ? QVariant(l.titre)
                                                                                      : QVariant();
                                                   },
                                                   this);
    // Has to come after the title, the button and the model are created, since construire() uses
    // all three without a null check.
    partie([this](Lecteur& l) { construire(l); });
    // Runs once control is back in the event loop, after the constructor has ended. With this as
    // context, the call is dropped if the screen is destroyed before then.
    QTimer::singleShot(0, this, [this] { invaliderComptes(); });
}

NotificationsScreen::~NotificationsScreen() = default;

void NotificationsScreen::invaliderComptes()
{
    // Read once, without watching: this is a single action and must not run again when the shop
    // changes. With no active shop there is no key to invalidate.
    const std::optional<QString> boutique = conteneur().lire(activeBoutiqueIdProvider);
    if (!boutique)
        return;
    conteneur().invalider(nombreAReapprovisionnerProvider(*boutique));
    conteneur().invalider(nombreLotsAPeremptionProvider(*boutique));
    // The keys this user's state can use: every employee's, and his own.
    conteneur().invalider(nombreRdvProchaines24hProvider(CleRdvRappel{*boutique, std::nullopt}));
    // The second key needs the user's uid, so it is skipped as long as no profile is available.
    if (const auto profil = profilCourant(conteneur().lire(currentUserProfileProvider)))
        conteneur().invalider(nombreRdvProchaines24hProvider(CleRdvRappel{*boutique, profil->uid}));
}

// Each early return leaves a complete screen: title, button visibility and body are set on every
// path. The providers are watched, not read, so a change in one of them brings control back here.
void NotificationsScreen::construire(Lecteur& l)
{
    m_boutique = l.watch(activeBoutiqueIdProvider);
    // Cleared before anything else, so that a run that ends early cannot leave the previous shop's
    // state behind for the button to act on.
    m_etat.reset();
    actualiserBouton(); // off until a state with unread notifications
    if (!m_boutique) {
        m_titre->clear();
        m_toutMarquer->hide();
        remplacerCorps(pageChargement(this));
        return;
    }
    // An empty optional means there is no notification state at all for this user, which differs
    // from a state that is still loading. The profile then tells the two cases apart: still
    // loading with no data gives the busy indicator, otherwise access is restricted.
    const std::optional<EtatAsync<EtatNotifications>> etat = l.watch(etatNotificationsProvider(*m_boutique));
    if (!etat) {
        const auto profil = l.watch(currentUserProfileProvider);
        m_toutMarquer->hide();
        if (profil.enChargement() && !profil.aDonnee()) {
            m_titre->clear();
            remplacerCorps(pageChargement(this));
            return;
        }
        m_titre->setText(QStringLiteral("Notifications"));
        remplacerCorps(
            texteCentreEcran(QStringLiteral("— Accès restreint —"), QStringLiteral("accesRestreint"), this));
        return;
    }
    m_titre->setText(QStringLiteral("Notifications"));
    m_toutMarquer->show();
    // An error that still carries earlier data counts as data, so a failed refresh keeps the list
    // on screen. The error page below is left for an error with nothing to show.
    if (etat->genre() == EtatAsync<EtatNotifications>::Genre::Donnee || (etat->aErreur() && etat->aDonnee()))
        m_etat = etat->valeur();
    actualiserBouton();
    if (!m_etat) {
        if (etat->aErreur()) {
            auto* page = new QWidget(this);
            auto* disposition = new QVBoxLayout(page);
            disposition->addStretch(1);
            disposition->addWidget(texteCentreEcran(
                QStringLiteral(
                    "Impossible de charger les notifications. Vérifiez votre connexion et réessayez."),
                QStringLiteral("erreurNotifications"), page));
            // The retry button works on the shop this page was built for, so the closure holds its
            // own copy rather than reading m_boutique at the click.
            const QString boutique = *m_boutique;
            auto* reessayer = new SecondaryButton(
                QStringLiteral("Réessayer"),
                [this, boutique] { conteneur().invalider(notificationsBoutiqueProvider(boutique)); }, page);
            reessayer->setObjectName(QStringLiteral("reessayer"));
            disposition->addWidget(reessayer, 0, Qt::AlignCenter);
            disposition->addStretch(1);
            remplacerCorps(page);
        } else {
            remplacerCorps(pageChargement(this));
        }
        return;
    }
    const QList<LigneNotifications> lignes = lignesDe(*m_etat);
    if (lignes.isEmpty()) {
        remplacerCorps(texteCentreEcran(QStringLiteral("Aucune notification"),
                                        QStringLiteral("aucuneNotification"), this));
        return;
    }
    // The model is filled before the view is looked at. If the list is already the current body,
    // new lines reach it through the model and the view is kept instead of being rebuilt.
    m_modele->remplacer(lignes);
    if (m_liste)
        return;
    auto* liste = new VueListeCartes(this, [this](const QModelIndex& index, QWidget* parent) {
        return carte(m_modele->ligne(index.row()), parent);
    });
    liste->setObjectName(QStringLiteral("listeNotifications"));
    liste->setModel(m_modele);
    remplacerCorps(liste);
    // Set after remplacerCorps(), which clears m_liste; the other way round the pointer would be
    // lost and the next run would build a second view.
    m_liste = liste;
}

// The button needs a state, at least one unread notification and no marking under way. It is
// called on each change of one of these, as nothing else refreshes the button.
void NotificationsScreen::actualiserBouton()
{
    const bool actif = m_etat && m_etat->nbNonLues >= 1 && !m_marquageEnCours;
    m_toutMarquer->setEnabled(actif);
    // On a white pill over the navy bar: blue when enabled, dark grey at 40 % when not.
    QColor estompe(grisFonce);
    // Gives an alpha of 102 out of 255, so the colour is written as #66374151. HexArgb is needed
    // because the plain name would drop the alpha.
    estompe.setAlphaF(0.4f);
    m_toutMarquer->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 14px;"
                       " padding: 4px 12px; font-weight: 600; }")
            .arg(actif ? CouleursApp::nomCss(CouleursApp::secondaire) : estompe.name(QColor::HexArgb),
                 CouleursApp::nomCss(CouleursApp::surface)));
}

void NotificationsScreen::remplacerCorps(QWidget* corps)
{
    // Cleared for every new body, so that after an error or an empty text the next list gets a new
    // view instead of feeding one that has been replaced.
    m_liste.clear();
    remplacerCorpsEcran(m_corps, corps, static_cast<QVBoxLayout*>(layout()));
}

// Builds both kinds of card. A line without a notification is a reminder, and the two are told
// apart by that test alone.
QWidget* NotificationsScreen::carte(const LigneNotifications& ligne, QWidget* parent)
{
    const bool rappel = !ligne.notification;
    const std::optional<DestinationNotification> destination =
        rappel ? std::nullopt : routePourNotification(*ligne.notification);
    const bool cliquable = rappel ? ligne.route.has_value() : destination.has_value();
    // The closure takes a copy of the line, because the reference received here cannot be relied
    // on at the time of the click. An empty function stands for a card that does nothing.
    auto* cadre = new CarteCliquable(cliquable ? std::function<void()>([this, ligne] { ouvrir(ligne); })
                                               : std::function<void()>(),
                                     parent);
    cadre->setObjectName(ligne.cle);
    // Reminders are always highlighted, notifications only while unread: white card, blue left
    // edge and bold title, against a grey card with a normal title.
    const bool accent = rappel || ligne.nonLue;
    // The selector names this one object because QLabel is itself a QFrame: a plain QFrame rule
    // would put the background and the blue edge on the labels inside too.
    cadre->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: %2; border-radius: 8px; %3 }")
            .arg(ligne.cle, accent ? QStringLiteral("white") : QStringLiteral("#F3F4F6"),
                 accent ? QStringLiteral("border-left: 4px solid %1;").arg(bleu) : QString()));
    auto* rangee = new QHBoxLayout(cadre);
    rangee->setContentsMargins(16, 12, 16, 12);
    rangee->setSpacing(12);
    if (rappel) {
        auto* icone = new QLabel(cadre);
        icone->setPixmap(iconeApp(ligne.icone, QColor(CouleursApp::secondaire)).pixmap(24, 24));
        rangee->addWidget(icone, 0, Qt::AlignTop);
    }
    auto* textes = new QVBoxLayout;
    textes->setSpacing(4);
    auto* titre = new QLabel(ligne.titre, cadre);
    titre->setObjectName(QStringLiteral("titre"));
    titre->setWordWrap(true);
    appliquerStyleTexte(titre,
                        AppTextStyles::texteCourant().avecGraisse(accent ? QFont::Bold : QFont::Normal));
    textes->addWidget(titre);
    if (!rappel && !ligne.notification->corps.isEmpty()) {
        auto* corps = new QLabel(ligne.notification->corps, cadre);
        corps->setObjectName(QStringLiteral("corps"));
        corps->setWordWrap(true);
        appliquerStyleTexte(corps, AppTextStyles::texteCourant());
        textes->addWidget(corps);
    }
    auto* sousTitre = new QLabel(ligne.sousTitre, cadre);
    sousTitre->setObjectName(rappel ? QStringLiteral("sousTitre") : QStringLiteral("date"));
    sousTitre->setWordWrap(true);
    appliquerStyleTexte(sousTitre, AppTextStyles::texteLeger());
    textes->addWidget(sousTitre);
    rangee->addLayout(textes, 1);
    if (cliquable) {
        auto* chevron = new QLabel(QStringLiteral("›"), cadre);
        chevron->setObjectName(QStringLiteral("chevron"));
        appliquerStyleTexte(chevron, AppTextStyles::titre());
        rangee->addWidget(chevron, 0, Qt::AlignVCenter);
    }
    return cadre;
}

// Only reached from a clickable card, so a line without a route does have a notification to read.
void NotificationsScreen::ouvrir(const LigneNotifications& ligne)
{
    const auto routeur = conteneur().lire(appRouterProvider);
    if (ligne.route) {
        routeur->push(*ligne.route);
        return;
    }
    const std::optional<DestinationNotification> destination = routePourNotification(*ligne.notification);
    if (!destination)
        return;
    // The conflict screen is pushed as a page object, while the other destinations go through
    // their route.
    if (destination->type == TypeDestinationNotification::ecranConflits)
        routeur->pushPage(new ConflitsSyncScreen(conteneur()));
    else
        routeur->push(destination->route);
}

// The parameters are taken by value because the coroutine goes on after the click handler has
// returned, and m_boutique or m_etat may have changed by then.
QCoro::Task<> NotificationsScreen::_toutMarquerCommeLu(QString boutiqueId, EtatNotifications etat)
{
    const std::optional<AppUserProfile> profil = profilCourant(conteneur().lire(currentUserProfileProvider));
    // The date comes from the notifications the user had before him, not from the clock. If none
    // gives a date, there is nothing to send and the method ends before touching the button.
    const std::optional<QDateTime> date = dateLaPlusRecente(etat.notifications);
    if (!profil || !date)
        co_return;
    // The screen can be closed while the repository works. After the co_await, no member may be
    // used before this pointer has been checked.
    QPointer<NotificationsScreen> moi(this);
    m_marquageEnCours = true;
    actualiserBouton();
    const auto depot = conteneur().lire(notificationRepositoryProvider);
    bool echec = false;
    try {
        co_await depot->marquerCommeLues(boutiqueId, profil->typeCompte == AppTypeCompte::proprietaire, *date,
                                         profil->uid);
    } catch (const std::exception&) {
        // Only noted here: the message needs a living screen, which is checked after the try
        // block.
        echec = true;
    }
    if (!moi)
        co_return;
    if (echec)
        afficherMessage(this,
                        QStringLiteral("Impossible de marquer les notifications comme lues. Réessayez."),
                        BarreMessage::Genre::Erreur, 4000);
    // Done after success and failure alike, or the button would stay off. The unread count is not
    // changed here; it follows the next state that construire() receives.
    m_marquageEnCours = false;
    actualiserBouton();
}
