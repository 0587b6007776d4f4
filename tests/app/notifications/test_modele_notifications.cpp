/*
 * Checks the notification rules first as plain functions (splitting a permission, reading a
 * record, choosing a destination, unread and badge arithmetic, counting appointments), then as one
 * combined state. For the latter, a container replaces the profile, the permissions, the
 * notification list, the read marker and the three counts with fixed or hand-driven sources, and
 * etatNotificationsProvider joins them for one shop. The table-driven test varies the account and
 * its rights; the last one varies the order in which sources deliver or fail.
 */
#include <QTest>

#include "app/core/providers/current_permissions_provider.h"
#include "app/core/providers/current_user_profile_provider.h"
#include "app/data/models/session/app_user_profile.h"
#include "app/domain/entities/app_type_compte.h"
#include "app/domain/notification/app_notification.h"
#include "app/domain/notification/modele_notifications.h"
#include "app/domain/notification/rappels_notifications.h"
#include "app/presentation/providers/notifications/etat_notifications_provider.h"
#include "platform/state/flux.h"
#include "platform/values/horodatage.h"
#include "platform/values/valeur.h"

namespace
{
// The one reference instant: dates are set as offsets from it, so that results do not depend on
// the real clock.
const QDateTime t0 = QDateTime::fromMSecsSinceEpoch(1'760'000'000'000);
const QString boutique = QStringLiteral("b1");

AppNotification
notification(const QString& id, std::optional<QDateTime> date, std::optional<QString> permission = {})
{
    AppNotification n;
    n.id = id;
    n.dateCreation = date;
    n.permissionRequise = permission;
    return n;
}

// Shapes rights as the permissions provider gives them, a module holding its granted actions:
// droits("stock", {"voir_stock"}) is {stock: {voir_stock: true}}.
Carte droits(const QString& module, const QStringList& actions)
{
    Carte a;
    for (const QString& action : actions)
        a.inserer(action, true);
    return Carte{{module, a}};
}

// Merges at module level and does not combine the actions of a module found in both maps, so it
// suits rights on different modules.
Carte fusion(const Carte& a, const Carte& b)
{
    Carte c = a;
    for (const auto& [cle, v] : b)
        c.inserer(cle, v);
    return c;
}

AppUserProfile profil(AppTypeCompte type)
{
    AppUserProfile p;
    // The override of the read marker in etatParCompte() answers with a date for this uid alone.
    p.uid = QStringLiteral("u1");
    p.typeCompte = type;
    return p;
}
} // namespace

// The notification record, its destination, the read rule and the per-user state, without a backend.
class TestModeleNotifications : public QObject
{
    Q_OBJECT

private slots:
    void permission_data();
    void permission();
    void lecture();
    void destinations();
    void lectureEtBadge();
    void rdvBrut();
    void etatParCompte_data();
    void etatParCompte();
    void etatFluxEtComptes();
};

void TestModeleNotifications::permission_data()
{
    QTest::addColumn<std::optional<QString>>("texte");
    QTest::addColumn<std::optional<PermissionDecoupee>>("attendu");
    const auto paire = [](const char* m, const char* a) {
        return std::optional(PermissionDecoupee{QString::fromUtf8(m), QString::fromUtf8(a)});
    };
    const std::optional<PermissionDecoupee> aucune;
    // Blanks are trimmed around both parts, not just at the ends of the text.
    QTest::newRow("blancs autour") << std::optional(QStringLiteral(" stock . voir_stock "))
                                   << paire("stock", "voir_stock");
    // The cut is made at the first dot; later dots stay in the action, here "voir.x".
    QTest::newRow("points suivants") << std::optional(QStringLiteral("stock.voir.x"))
                                     << paire("stock", "voir.x");
    // Either part being empty gives no permission at all, rather than half of one. With " . " both
    // parts are empty once trimmed.
    QTest::newRow("commence par le point") << std::optional(QStringLiteral(".x")) << aucune;
    QTest::newRow("finit par le point") << std::optional(QStringLiteral("x.")) << aucune;
    QTest::newRow("sans point") << std::optional(QStringLiteral("x")) << aucune;
    QTest::newRow("point seul entre blancs") << std::optional(QStringLiteral(" . ")) << aucune;
    QTest::newRow("aucune") << std::optional<QString>() << aucune;
}

void TestModeleNotifications::permission()
{
    QFETCH(std::optional<QString>, texte);
    QFETCH(std::optional<PermissionDecoupee>, attendu);
    QCOMPARE(decouperPermission(texte), attendu);
}

void TestModeleNotifications::lecture()
{
    // Mixes usable and unusable values. A title that is not text reads as empty, like the body,
    // which is absent; of the four links, the blank one and the number are dropped and " v1 " is
    // kept trimmed.
    const AppNotification n = AppNotification::depuisDonnee(
        QStringLiteral("n1"),
        Carte{{QStringLiteral("titre"), 12},
              {QStringLiteral("date_creation"), Horodatage::depuisQDateTime(t0)},
              {QStringLiteral("permission_requise"), QStringLiteral("  stock.voir_stock ")},
              {QStringLiteral("lien_rdv_id"), QStringLiteral("   ")},
              {QStringLiteral("lien_fournisseur_id"), 42},
              {QStringLiteral("lien_vente_id"), QStringLiteral(" v1 ")},
              {QStringLiteral("lien_mouvement_id"), QStringLiteral("m1")}});
    QCOMPARE(n.titre, QString());
    QCOMPARE(n.corps, QString());
    QCOMPARE(n.dateCreation, std::optional(t0));
    QCOMPARE(n.permissionRequise, std::optional(QStringLiteral("stock.voir_stock")));
    const QList<QPair<QString, QString>> liens{{QStringLiteral("lien_vente_id"), QStringLiteral("v1")},
                                               {QStringLiteral("lien_mouvement_id"), QStringLiteral("m1")}};
    QCOMPARE(n.liens, liens);
    // A blank permission reads as none rather than as an empty text, and a date that cannot be
    // read leaves the notification undated instead of failing the whole record.
    const AppNotification vide = AppNotification::depuisDonnee(
        QStringLiteral("n2"), Carte{{QStringLiteral("permission_requise"), QStringLiteral("  ")},
                                    {QStringLiteral("date_creation"), QStringLiteral("pas une date")}});
    QCOMPARE(vide.permissionRequise, std::optional<QString>());
    QCOMPARE(vide.dateCreation, std::optional<QDateTime>());
}

void TestModeleNotifications::destinations()
{
    const auto destination = [](Carte liens) {
        return routePourNotification(AppNotification::depuisDonnee("n", liens));
    };
    const auto route = [](const QString& r) {
        return std::optional(DestinationNotification{TypeDestinationNotification::route, r});
    };
    // A sale wins over a conflict when both links are present; the conflict screen is the
    // destination only when no sale is given, as checked further down.
    QCOMPARE(destination({{"lien_conflit_id", "c1"}, {"lien_vente_id", "v1"}}), route("/vente/v1"));
    // The id is percent-encoded so that a slash inside it does not open another path segment.
    QCOMPARE(destination({{"lien_vente_id", "a/b"}}), route("/vente/a%2Fb"));
    // Encoded from UTF-8: the space becomes %20 and é becomes %C3%A9, while !*'()~ stay as they
    // are.
    QCOMPARE(destination({{"lien_rdv_id", "r é!*'()~"}}), route("/rdv/r%20%C3%A9!*'()~"));
    QCOMPARE(destination({{"lien_fournisseur_id", "f1"}}), route("/fournisseurs/f1/dette"));
    QCOMPARE(destination({{"lien_conflit_id", "c1"}}),
             std::optional(DestinationNotification{TypeDestinationNotification::ecranConflits, {}}));
    // Receptions and charges lead to their list, so the id, even one with a slash, does not appear
    // in the route.
    QCOMPARE(destination({{"lien_reception_id", "r/1"}}), route("/receptions"));
    QCOMPARE(destination({{"lien_charge_id", "c9"}}), route("/charges"));
    // A link to a movement is read into the record but has no destination, so there is nothing to
    // open.
    QCOMPARE(destination({{"lien_mouvement_id", "m1"}}), std::optional<DestinationNotification>());
}

void TestModeleNotifications::lectureEtBadge()
{
    const AppNotification n = notification("n", t0);
    // The comparison is strict: a notification dated exactly at the marker is read, and one
    // millisecond later it is unread. Without a marker, or without a date, it counts as unread.
    QVERIFY(!estNonLue(n, t0));
    QVERIFY(estNonLue(notification("n", t0.addMSecs(1)), t0));
    QVERIFY(estNonLue(n, std::nullopt));
    QVERIFY(estNonLue(notification("n", std::nullopt), t0));

    EtatNotifications etat;
    etat.nbNonLues = 7;
    etat.nbAReapprovisionner = 3;
    etat.nbRdvProchaines24h = 1;
    // Unread notifications count one by one, but a reminder adds a single point however large its
    // number: 7 + 1 for the 3 articles + 1 for the appointment = 9, not 11.
    QCOMPARE(etat.nbBadge(), 9);
    QCOMPARE(texteBadge(etat.nbBadge()), QStringLiteral("9"));
    etat.nbNonLues = 8;
    // One more unread gives 10, past the single digit. Zero gives an empty text below, so no "0"
    // is displayed.
    QCOMPARE(texteBadge(etat.nbBadge()), QStringLiteral("9+"));
    QCOMPARE(texteBadge(0), QString());

    QCOMPARE(texteLigneReappro(1), QStringLiteral("1 article à réapprovisionner"));
    // The cap starts at 100; the next check shows that 99 is still written out in full.
    QCOMPARE(texteLigneReappro(100), QStringLiteral("99+ articles à réapprovisionner"));
    QCOMPARE(texteLigneLots(99), QStringLiteral("99 lots à surveiller (péremption)"));
    QCOMPARE(texteLigneRdv(2), QStringLiteral("2 rendez-vous dans les prochaines 24 h"));
    // Undated notifications are passed over in the search for the latest, and a list with no date
    // at all gives no date.
    QCOMPARE(dateLaPlusRecente(
                 {notification("a", std::nullopt), notification("b", t0), notification("c", t0.addSecs(-5))}),
             std::optional(t0));
    QCOMPARE(dateLaPlusRecente({notification("a", std::nullopt)}), std::optional<QDateTime>());
}

void TestModeleNotifications::rdvBrut()
{
    // A missing or null status means planned, whereas a value of the wrong type reads as empty
    // text and so is not taken for a planned appointment.
    QCOMPARE(RdvBrutRappel::depuisDonnee("r", Carte()).statut, QStringLiteral("planifie"));
    QCOMPARE(RdvBrutRappel::depuisDonnee("r", Carte{{"statut", nullptr}}).statut, QStringLiteral("planifie"));
    QCOMPARE(RdvBrutRappel::depuisDonnee("r", Carte{{"statut", 3}}).statut, QString());
    const auto rdv = [](const char* id, qint64 minutes, const char* statut, std::optional<QString> employe) {
        return RdvBrutRappel{QString::fromUtf8(id), t0.addSecs(minutes * 60), QString::fromUtf8(statut),
                             employe};
    };
    // The window runs from t0 to exactly 24 hours later, both for planned and confirmed
    // appointments. Counted are "a" (once, although listed twice), "b" and "e", which lies on the
    // limit. Left out are "c" and "d" for their status, "f" for one minute too many and "g" for
    // being past.
    const QList<RdvBrutRappel> rdvs{rdv("a", 10, "planifie", QStringLiteral("u1")),
                                    rdv("a", 10, "planifie", QStringLiteral("u1")),
                                    rdv("b", 60, "confirme", QStringLiteral("u2")),
                                    rdv("c", 60, "en_cours", std::nullopt),
                                    rdv("d", 60, "annule", std::nullopt),
                                    rdv("e", 24 * 60, "planifie", std::nullopt),
                                    rdv("f", 24 * 60 + 1, "planifie", std::nullopt),
                                    rdv("g", -1, "planifie", std::nullopt)};
    QCOMPARE(compterRdvAVenir(rdvs, std::nullopt, t0), 3);
    // For one employee "a" remains; "e" has no employee and is not attributed to him.
    QCOMPARE(compterRdvAVenir(rdvs, QStringLiteral("u1"), t0), 1);
}

void TestModeleNotifications::etatParCompte_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<Carte>("permissions");
    QTest::addColumn<bool>("aUnEtat");
    QTest::addColumn<QStringList>("visibles");
    QTest::addColumn<int>("reappro");
    QTest::addColumn<int>("lots");
    QTest::addColumn<bool>("lotsCliquable");
    QTest::addColumn<int>("rdv");
    QTest::addColumn<int>("badge");
    const Carte alertes = droits("reapprovisionnement", {"voir_alertes_reappro"});
    const Carte rdv = droits("services_rdv", {"creer_gerer_rdv"});
    // Three kinds of account have no state at all, which differs from a state with zeros such as
    // that of an employee without rights.
    QTest::newRow("client") << int(AppTypeCompte::client) << Carte() << false << QStringList() << 0 << 0
                            << false << 0 << 0;
    QTest::newRow("réseau") << int(AppTypeCompte::reseau) << Carte() << false << QStringList() << 0 << 0
                            << false << 0 << 0;
    QTest::newRow("administrateur") << int(AppTypeCompte::supraAdmin) << Carte() << false << QStringList()
                                    << 0 << 0 << false << 0 << 0;
    // The owner sees everything with an empty permission map. His badge is 3 unread + 1 for
    // articles + 1 for batches + 1 for appointments = 6.
    QTest::newRow("propriétaire") << int(AppTypeCompte::proprietaire) << Carte() << true
                                  << QStringList{"sans", "stock", "rdv"} << 4 << 2 << true << 5 << 6;
    // Even the notification "sans", which requires no permission, stays hidden from an employee:
    // it is shown to the owner alone.
    QTest::newRow("employé sans permission")
        << int(AppTypeCompte::employe) << Carte() << true << QStringList() << 0 << 0 << false << 0 << 0;
    // The right to the alerts brings both the article and the batch counts; opening the batches
    // also needs stock.voir_stock, which the next row adds.
    QTest::newRow("employé alertes") << int(AppTypeCompte::employe) << alertes << true << QStringList() << 4
                                     << 2 << false << 0 << 2;
    QTest::newRow("employé alertes et stock")
        << int(AppTypeCompte::employe) << fusion(alertes, droits("stock", {"voir_stock"})) << true
        << QStringList{"stock"} << 4 << 2 << true << 0 << 3;
    // His own appointments only: the count for his uid is 1.
    QTest::newRow("employé rdv") << int(AppTypeCompte::employe) << rdv << true << QStringList{"rdv"} << 0 << 0
                                 << false << 1 << 2;
    // The right to the whole agenda lifts the restriction to his uid, so the count becomes 5. The
    // badge stays at 2, since a reminder weighs one point whatever its number.
    QTest::newRow("employé rdv de tous")
        << int(AppTypeCompte::employe)
        << droits("services_rdv", {"creer_gerer_rdv", "voir_agenda_tous_employes"}) << true
        << QStringList{"rdv"} << 0 << 0 << false << 5 << 2;
}

void TestModeleNotifications::etatParCompte()
{
    QFETCH(int, type);
    QFETCH(Carte, permissions);
    QFETCH(bool, aUnEtat);
    QFETCH(QStringList, visibles);
    QFETCH(int, reappro);
    QFETCH(int, lots);
    QFETCH(bool, lotsCliquable);
    QFETCH(int, rdv);
    QFETCH(int, badge);
    // One notification for each case: no permission, a plain one, and one with blanks around the
    // dot that matches a right only if the split trims them.
    const QList<AppNotification> notifications{
        notification("sans", t0), notification("stock", t0, QStringLiteral("stock.voir_stock")),
        notification("rdv", t0, QStringLiteral("services_rdv . creer_gerer_rdv"))};
    const std::optional<AppUserProfile> p = profil(AppTypeCompte(type));
    Conteneur c({currentUserProfileProvider.surchargerPar(
                     [p](Ref&) { return Flux<std::optional<AppUserProfile>>::valeur(p); }),
                 currentPermissionsProvider.surchargerPar(
                     [permissions](Ref&) { return Flux<Carte>::valeur(permissions); }),
                 notificationsBoutiqueProvider.surchargerPar([notifications](Ref&, const QString&) {
                     return Flux<QList<AppNotification>>::valeur(notifications);
                 }),
                 derniereNotificationLueProvider.surchargerPar([](Ref&, const CleDerniereLue& cle) {
                     // One second before t0, so all the notifications, dated t0, are unread for
                     // this user.
                     return Flux<std::optional<QDateTime>>::valeur(
                         cle.uid == QStringLiteral("u1") ? std::optional(t0.addSecs(-1)) : std::nullopt);
                 }),
                 nombreAReapprovisionnerProvider.surchargerPar(
                     [](Ref, QString) -> QCoro::Task<std::optional<int>> { co_return 4; }),
                 nombreLotsAPeremptionProvider.surchargerPar(
                     [](Ref, QString) -> QCoro::Task<std::optional<int>> { co_return 2; }),
                 nombreRdvProchaines24hProvider.surchargerPar(
                     [](Ref, CleRdvRappel cle) -> QCoro::Task<std::optional<int>> {
                         // The second part of the key is the employee asked for: 1 for a given
                         // one, 5 for all. The column "rdv" thus tells which key the state used.
                         co_return cle.second ? 1 : 5;
                     })});
    // The subscription is held to the end of the test so that the state stays listened to while
    // its sources deliver.
    Abonnement a = c.ecouter(etatNotificationsProvider(boutique), [](const auto&) {});
    // The counts come from coroutines and may reach the state after the list, so a first value can
    // be incomplete; waiting for the expected badge waits for them all. Accounts without a state
    // pass at once.
    QTRY_VERIFY(!aUnEtat || (c.lire(etatNotificationsProvider(boutique)) &&
                             c.lire(etatNotificationsProvider(boutique))->aDonnee() &&
                             c.lire(etatNotificationsProvider(boutique))->valeur()->nbBadge() == badge));
    const auto etat = c.lire(etatNotificationsProvider(boutique));
    QCOMPARE(etat.has_value(), aUnEtat);
    if (!etat)
        return;
    const EtatNotifications& e = *etat->valeur();
    QStringList ids;
    for (const AppNotification& n : e.notifications)
        ids.append(n.id);
    QCOMPARE(ids, visibles);
    // All the visible notifications are unread here, so filtering by rights must apply to the
    // number as well as to the list.
    QCOMPARE(e.nbNonLues, int(visibles.size()));
    QCOMPARE(e.nbAReapprovisionner, reappro);
    QCOMPARE(e.nbLotsAPeremption, lots);
    QCOMPARE(e.lotsCliquable, lotsCliquable);
    QCOMPARE(e.nbRdvProchaines24h, rdv);
    QCOMPARE(e.nbBadge(), badge);
}

void TestModeleNotifications::etatFluxEtComptes()
{
    // Declared before the container because its overrides capture both emitters by reference; they
    // must outlive it.
    Emetteur<QList<AppNotification>> flux;
    Emetteur<std::optional<QDateTime>> marqueur;
    const std::optional<AppUserProfile> p = profil(AppTypeCompte::proprietaire);
    Conteneur c(
        {currentUserProfileProvider.surchargerPar(
             [p](Ref&) { return Flux<std::optional<AppUserProfile>>::valeur(p); }),
         notificationsBoutiqueProvider.surchargerPar([&flux](Ref&, const QString&) { return flux.flux(); }),
         derniereNotificationLueProvider.surchargerPar(
             [&marqueur](Ref&, const CleDerniereLue&) { return marqueur.flux(); }),
         nombreAReapprovisionnerProvider.surchargerPar(
             [](Ref, QString) -> QCoro::Task<std::optional<int>> { co_return std::nullopt; }),
         nombreLotsAPeremptionProvider.surchargerPar(
             [](Ref, QString) -> QCoro::Task<std::optional<int>> { co_return 3; }),
         nombreRdvProchaines24hProvider.surchargerPar(
             [](Ref, CleRdvRappel) -> QCoro::Task<std::optional<int>> { co_return 0; })});
    Abonnement a = c.ecouter(etatNotificationsProvider(boutique), [](const auto&) {});
    // Pending changes are propagated before each read, so a check sees the effect of the last
    // emission. The dereference relies on the owner's account, which has a state.
    const auto etat = [&c] {
        c.propager();
        return *c.lire(etatNotificationsProvider(boutique));
    };
    // Failing before a value: the error.
    flux.echouer(std::make_exception_ptr(std::runtime_error("hors ligne")));
    QTRY_VERIFY(etat().aErreur());
    QVERIFY(!etat().aDonnee());

    // The failure ended the first listening; invalidating makes the provider run its override
    // again and listen to the emitter anew.
    c.invalider(notificationsBoutiqueProvider(boutique));
    c.propager();
    flux.emettre({notification("n1", t0)});
    // The marker has no first value yet.
    QVERIFY(etat().enChargement());
    marqueur.emettre(t0);
    QTRY_VERIFY(etat().genre() == EtatAsync<EtatNotifications>::Genre::Donnee);
    // The notification and the marker both bear t0, and equality means read.
    QCOMPARE(etat().valeur()->nbNonLues, 0);
    // A failed count hides its line only.
    QTRY_COMPARE(etat().valeur()->nbLotsAPeremption, 3);
    QCOMPARE(etat().valeur()->nbAReapprovisionner, 0);

    // Failing after a value keeps the last list.
    flux.echouer(std::make_exception_ptr(std::runtime_error("hors ligne")));
    // The error is not surfaced once a list is known: the state still has data, with n1 in it.
    QTRY_VERIFY(etat().aDonnee());
    QCOMPARE(etat().valeur()->notifications.size(), 1);
    // A failed marker counts as none.
    marqueur.echouer(std::make_exception_ptr(std::runtime_error("refus")));
    // With the marker gone n1 becomes unread again, so a failure shows too many unread rather than
    // hiding some.
    QTRY_COMPARE(etat().valeur()->nbNonLues, 1);
}

QTEST_GUILESS_MAIN(TestModeleNotifications)
#include "test_modele_notifications.moc"
