/*
 * Exercises the notifications screen and the bell widget end to end: data is seeded in a test
 * backend, widgets are built on a provider container, and the tests check what they display and
 * what gets stored. Each test creates its own environment and shop, then a container whose active
 * shop is set before any widget is built, so no state passes from one test to the next. Because
 * results arrive asynchronously, the first check on a widget usually polls with a timeout, and
 * later checks rely on that wait. Read state depends on one date per shop, held in the user
 * document under `notifications_lues`.
 */
#include <array>

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/data/repositories/notifications/notification_repository.h"
#include "app/domain/entities/app_type_compte.h"
#include "app/presentation/screens/notifications/notifications_screen.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/notifications/cloche_notifications_widget.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/state/conteneur.h"
#include "platform/system/horloge.h"
#include "platform/ui/barre_message.h"
#include "platform/values/horodatage.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/app/session/session_backend.h"
#include "tests/platform/cloud/backend_test_cloud.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"

namespace
{

// A null card or a missing label gives an empty string, so a failed lookup shows up as a text
// mismatch in `QCOMPARE` rather than as a crash.
QString texteDans(QWidget* carte, const QString& nom)
{
    auto* l = carte ? carte->findChild<QLabel*>(nom) : nullptr;
    return l ? l->text() : QString();
}

Valeur horodatage(const QDateTime& date)
{
    return Horodatage::depuisQDateTime(date);
}

// Serves as a notification's creation date and, through `marquerLu`, as the read marker. Equal
// dates must count as read, which is the boundary `comptesAChaqueOuverture` relies on.
const QDateTime dateLue(QDate(2026, 3, 5), QTime(10, 0), Qt::UTC);

// The owner's marker for the shop set to that date, his other fields kept.
void marquerLu(SessionBackend& s, const QString& uid, const QString& boutique, const QDateTime& date)
{
    // Reads the document, changes it and writes it back, starting from an empty map if the user
    // has none stored. The `notifications_lues` value is built afresh with a single entry, so
    // markers for other shops do not survive this call.
    const QString chemin = QStringLiteral("utilisateurs/") + uid;
    Carte utilisateur = s.lireStocke(chemin).value_or(Carte());
    utilisateur.inserer(QStringLiteral("notifications_lues"), Carte{{boutique, horodatage(date)}});
    s.semer(chemin, utilisateur);
}

} // namespace

// The notifications screen and the bell on the real backend.
class TestNotificationsScreen final : public QObject
{
    Q_OBJECT

private slots:
    // Applied once before the test slots, because two of them compare exact button colours from
    // the palette.
    void initTestCase() { AppTheme::appliquer(); }
    void proprietaire();
    void comptesAChaqueOuverture();
    void marquageEchoue();
    void clocheSansEtat();
};

void TestNotificationsScreen::proprietaire()
{
    EnvironnementBoutique env;
    const QString boutique = env.nouveauProprietaire(QStringLiteral("Boutique"));
    SessionBackend& s = env.session();
    const QString uid = s.kit().auth().utilisateurActuel()->uid;
    const QString racine = QStringLiteral("boutiques/%1/").arg(boutique);
    // 100 articles under their threshold, and two notifications: one dated 23:59 UTC, one untitled
    // pointing to a sync conflict.
    for (int n = 0; n < 100; ++n) {
        const QString id = QStringLiteral("a%1").arg(n);
        // The threshold is 5 and the stock document below holds 1, so each article needs
        // restocking. A hundred of them is the first count above 99, which forces the "99+" form
        // of the reminder.
        s.semer(racine + QStringLiteral("articles/") + id,
                Carte{{"type", "physique"},
                      {"infos_generales", Carte{{"nom", id}, {"statut", "actif"}}},
                      {"config_stock", Carte{{"seuil_min", 5}}}});
        s.semer(racine + QStringLiteral("stocks/") + id, Carte{{"alerte_active", true}, {"qte_totale", 1}});
    }
    s.semer(racine + QStringLiteral("notifications/n1"),
            Carte{{"titre", "Stock bas"},
                  {"corps", "Riz"},
                  {"date_creation",
                   Horodatage::depuisQDateTime(QDateTime(QDate(2026, 3, 5), QTime(23, 59), Qt::UTC))}});
    // The title is a number, so the card has to fall back to the text "Notification". This one is
    // also older than n1, which lets the marker check further down tell the newest date from any
    // other.
    s.semer(racine + QStringLiteral("notifications/n2"),
            Carte{{"titre", 42},
                  {"lien_conflit_id", "c1"},
                  {"date_creation",
                   Horodatage::depuisQDateTime(QDateTime(QDate(2026, 3, 4), QTime(8, 0), Qt::UTC))}});

    auto c = env.nouveauConteneur();
    c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(boutique));
    QWidget fenetre;
    fenetre.resize(1366, 768);
    // The window owns the screen through Qt parenting. The container is declared before the window
    // and so destroyed after it, which keeps the reference held by the screen valid until the end.
    auto* ecran = new NotificationsScreen(*c, &fenetre);
    ecran->resize(fenetre.size());
    fenetre.show();

    QWidget* rappel = nullptr;
    // The assignment sits inside the polled condition so that every retry repeats the lookup; the
    // card does not exist until the count has come back from the backend.
    QTRY_VERIFY_WITH_TIMEOUT((rappel = visible(ecran, QStringLiteral("rappel_reappro"))), 15000);
    QCOMPARE(texteDans(rappel, QStringLiteral("titre")), QStringLiteral("99+ articles à réapprovisionner"));
    QWidget* n1 = nullptr;
    QTRY_VERIFY((n1 = visible(ecran, QStringLiteral("notification_n1"))));
    // The stored time is one minute before midnight UTC, so adding an hour changes the day as
    // well: 05/03 23:59 becomes 06/03 00:59. A card formatted in UTC would fail here.
    QCOMPARE(texteDans(n1, QStringLiteral("date")),
             QStringLiteral("06/03/2026 00:59")); // Africa/Douala, UTC+1
    // Looked up once without polling, so this card must already be there when n1 is.
    QWidget* n2 = visible(ecran, QStringLiteral("notification_n2"));
    QVERIFY(n2);
    QCOMPARE(texteDans(n2, QStringLiteral("titre")), QStringLiteral("Notification"));
    QVERIFY(n2->findChild<QWidget*>(QStringLiteral("chevron")));
    capturerEcran(&fenetre, QStringLiteral("notifications_proprietaire"));

    // Everything marked as read: the owner's marker is the newest visible date, the button then off.
    auto* tout = ecran->findChild<QPushButton*>(QStringLiteral("toutMarquerCommeLu"));
    // This wait is needed before the click, since `click()` does nothing on a disabled button.
    QTRY_VERIFY(tout->isEnabled());
    QCOMPARE(tout->palette().color(QPalette::Active, QPalette::ButtonText), QColor(0x25, 0x63, 0xEB));
    tout->click();
    // The first half of the condition guards the dereference while the user document may be
    // absent. Polling then continues until the shop's entry is a timestamp, so the comparison that
    // follows reads a written marker.
    QTRY_VERIFY_WITH_TIMEOUT(s.lireStocke(QStringLiteral("utilisateurs/") + uid) &&
                                 s.lireStocke(QStringLiteral("utilisateurs/") + uid)
                                     ->valeur(QStringLiteral("notifications_lues"))[boutique]
                                     .estHorodatage(),
                             10000);
    // The marker must equal n1's creation date to the millisecond. Storing the time of the click,
    // or n2's date, would fail.
    QCOMPARE(s.lireStocke(QStringLiteral("utilisateurs/") + uid)
                 ->valeur(QStringLiteral("notifications_lues"))[boutique]
                 .versHorodatage()
                 .millisecondes(),
             QDateTime(QDate(2026, 3, 5), QTime(23, 59), Qt::UTC).toMSecsSinceEpoch());
    QTRY_VERIFY(!tout->isEnabled());
}

// The three counts run again each time the screen opens, though the bell keeps the state alive in between;
// the reminder lines count on the badge, never for "Tout marquer comme lu".
void TestNotificationsScreen::comptesAChaqueOuverture()
{
    EnvironnementBoutique env;
    const QString boutique = env.nouveauProprietaire(QStringLiteral("Boutique"));
    SessionBackend& s = env.session();
    const QString uid = s.kit().auth().utilisateurActuel()->uid;
    s.semer(QStringLiteral("boutiques/%1/notifications/n1").arg(boutique),
            Carte{{"titre", "Déjà lue"}, {"date_creation", horodatage(dateLue)}});
    // The marker has the same date as the only notification, so nothing is unread and the badge
    // can only count reminder lines.
    marquerLu(s, uid, boutique, dateLue);

    // Shared with the three overrides by copying the pointer, so the test sees their increments.
    // `make_shared` starts the counters at zero.
    auto comptes = std::make_shared<std::array<int, 3>>();
    // Each override counts its runs and returns a fixed positive number, so all three reminder
    // lines appear without seeding articles, lots or appointments. The numbers differ from one
    // another: 3, 2 and 1.
    auto c = env.nouveauConteneur({nombreAReapprovisionnerProvider.surchargerPar(
                                       [comptes](Ref, QString) -> QCoro::Task<std::optional<int>> {
                                           ++(*comptes)[0];
                                           co_return 3;
                                       }),
                                   nombreLotsAPeremptionProvider.surchargerPar(
                                       [comptes](Ref, QString) -> QCoro::Task<std::optional<int>> {
                                           ++(*comptes)[1];
                                           co_return 2;
                                       }),
                                   nombreRdvProchaines24hProvider.surchargerPar(
                                       [comptes](Ref, CleRdvRappel) -> QCoro::Task<std::optional<int>> {
                                           ++(*comptes)[2];
                                           co_return 1;
                                       })});
    c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(boutique));
    QWidget fenetre;
    fenetre.resize(1366, 768);
    // Built before any screen and kept until the end of the test, so the state it listens to is
    // not released between two openings.
    auto* cloche = new ClocheNotificationsWidget(*c, &fenetre);
    fenetre.show();
    auto* badge = cloche->findChild<QLabel*>(QStringLiteral("badgeNotifications"));
    // The badge adds the unread notifications to the number of reminder lines, not to the amounts
    // inside them: 0 + 3 lines gives "3", whereas summing the amounts would give 6.
    QTRY_VERIFY_WITH_TIMEOUT(badge->isVisible() && badge->text() == QStringLiteral("3"), 15000);
    QCOMPARE(*comptes, (std::array<int, 3>{1, 1, 1}));

    for (int ouverture = 1; ouverture <= 2; ++ouverture) {
        // The screen is destroyed at the end of each pass, so the second pass is a real reopening
        // and not a second look at the same widget.
        auto ecran = std::make_unique<NotificationsScreen>(*c, &fenetre);
        ecran->resize(fenetre.size());
        // A child created after its parent is shown stays hidden until it is shown explicitly,
        // unlike in the tests that build the screen before `fenetre.show()`.
        ecran->show();
        // The bell accounts for one run and each opening adds one more, so the first pass expects
        // 2, 2, 2 and the second 3, 3, 3.
        QTRY_COMPARE(*comptes, (std::array<int, 3>{1 + ouverture, 1 + ouverture, 1 + ouverture}));
        QTRY_VERIFY(visible(ecran.get(), QStringLiteral("rappel_reappro")));
        QVERIFY(visible(ecran.get(), QStringLiteral("rappel_lots")));
        QVERIFY(visible(ecran.get(), QStringLiteral("rappel_rdv")));
        QVERIFY(visible(ecran.get(), QStringLiteral("notification_n1")));
        auto* inactif = ecran->findChild<QPushButton*>(QStringLiteral("toutMarquerCommeLu"));
        // Disabled although three reminders are on display: only unread notifications can enable
        // it.
        QVERIFY(!inactif->isEnabled());
        // An alpha of 102 out of 255 is exactly 0.4.
        QCOMPARE(inactif->palette().color(QPalette::Disabled, QPalette::ButtonText),
                 QColor(0x37, 0x41, 0x51, 102)); // dark grey at 40 %
        if (ouverture == 1)
            capturerEcran(&fenetre, QStringLiteral("notifications_tout_lu"));
    }
    QCOMPARE(badge->text(), QStringLiteral("3"));
}

// A marking that fails says so for 4 seconds and gives the button back. The repository reads and writes
// as a member of the shop who is not the owner: the owner's marker is refused to him by the rules.
void TestNotificationsScreen::marquageEchoue()
{
    EnvironnementBoutique env;
    const QString boutique = env.nouveauProprietaire(QStringLiteral("Boutique"));
    SessionBackend& s = env.session();
    StockageSecuriseMemoire stockage;
    // A second kit signed in with its own account, so the owner's session in `env` stays as it
    // was.
    const std::shared_ptr<KitCloud> membre = s.backend().nouveauKit(stockage);
    const QString uidMembre =
        QCoro::waitFor(membre->auth().inscrire(s.backend().nouvelEmail(), SessionBackend::motDePasse)).uid;
    // The shop document is read back before the change so its other fields are written again. The
    // new list keeps the owner and adds the member, which gives him access to the shop's
    // notifications.
    Carte fiche = *s.lireStocke(QStringLiteral("boutiques/") + boutique);
    fiche.inserer(QStringLiteral("membres_ids"), Liste{s.kit().auth().utilisateurActuel()->uid, uidMembre});
    s.semer(QStringLiteral("boutiques/") + boutique, fiche);
    s.semer(QStringLiteral("boutiques/%1/notifications/n1").arg(boutique),
            Carte{{"titre", "Nouvelle"}, {"date_creation", horodatage(dateLue)}});
    // Only the repository is replaced. The rest of the container still works for the owner, so the
    // screen asks for the owner's marker while the write goes out under the member's account.
    auto c = env.nouveauConteneur({notificationRepositoryProvider.surchargerPar([membre](Ref&) {
        return std::make_shared<NotificationRepository>(membre->documents(), Horloge::systeme());
    })});
    c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(boutique));
    QWidget fenetre;
    fenetre.resize(1366, 768);
    auto* ecran = new NotificationsScreen(*c, &fenetre);
    ecran->resize(fenetre.size());
    fenetre.show();
    auto* tout = ecran->findChild<QPushButton*>(QStringLiteral("toutMarquerCommeLu"));
    // No marker is stored for this shop, so n1 is unread and the button becomes available.
    QTRY_VERIFY_WITH_TIMEOUT(tout->isEnabled(), 15000);

    tout->click();
    BarreMessage* barre = nullptr;
    // Searched from the window, not from the screen. The lookup gives null until a bar exists, and
    // the short circuit keeps `texte()` from being called on it.
    QTRY_VERIFY_WITH_TIMEOUT(
        (barre = fenetre.findChild<BarreMessage*>()) &&
            barre->texte() ==
                QStringLiteral("Impossible de marquer les notifications comme lues. Réessayez."),
        15000);
    QCOMPARE(barre->genre(), BarreMessage::Genre::Erreur);
    // Checks the timer's configured interval, so the test does not have to wait four seconds.
    QCOMPARE(barre->findChild<QTimer*>()->interval(), 4000);
    // Still unread: the button is given back.
    QTRY_VERIFY(tout->isEnabled());
    QVERIFY(visible(ecran, QStringLiteral("notification_n1")));
}

// The bell takes no space without a state (a client with an active shop) and shows for the owner.
void TestNotificationsScreen::clocheSansEtat()
{
    EnvironnementBoutique env;
    const QString boutique = env.nouveauProprietaire(QStringLiteral("Boutique"));
    SessionBackend& s = env.session();
    // Switches the session to a new account, whose uid then names the client document. The shop
    // created above stays in the backend and is linked to that client.
    const QString client = s.connecterNouveauCompte();
    s.semer(QStringLiteral("comptes_clients/") + client,
            Carte{{"fiches_liees", Liste{Carte{{"boutique_id", boutique}, {"client_id", "c1"}}}}});
    auto c = env.nouveauConteneur();
    c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(boutique));
    QWidget entete;
    auto* rangee = new QHBoxLayout(&entete);
    // Margins and spacing are zero so that the final position check is exact to the pixel.
    rangee->setContentsMargins(0, 0, 0, 0);
    rangee->setSpacing(0);
    auto* avant = new QLabel(QStringLiteral("A"), &entete);
    auto* cloche = new ClocheNotificationsWidget(*c, &entete);
    auto* apres = new QLabel(QStringLiteral("B"), &entete);
    rangee->addWidget(avant);
    rangee->addWidget(cloche);
    rangee->addWidget(apres);
    rangee->addStretch(1);
    entete.resize(400, 48);
    entete.show();
    // The profile must be loaded before the bell is checked; otherwise it could be hidden simply
    // because nothing is known yet.
    QTRY_VERIFY_WITH_TIMEOUT(profilCourant(c->lire(currentUserProfileProvider)).has_value(), 15000);
    QCOMPARE(profilCourant(c->lire(currentUserProfileProvider))->typeCompte, AppTypeCompte::client);
    c->propager();
    QVERIFY(cloche->isHidden());
    // `right()` is the last pixel inside the label, so the next free one is one further: a label
    // 10 wide at x 0 has its right edge at 9, and "B" must start at 10. Any width kept for the
    // bell would push it further.
    QTRY_COMPARE(apres->x(), avant->geometry().right() + 1);
}

// Creates the `QApplication` that widgets need. The moc include that follows is required because
// the `Q_OBJECT` class is defined in a .cpp file.
QTEST_MAIN(TestNotificationsScreen)
#include "test_notifications_screen.moc"
