#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/presentation/screens/notifications_screen.h"
#include "app/presentation/theme/app_theme.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/state/conteneur.h"
#include "platform/values/horodatage.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/app/session/session_backend.h"
#include "tests/support/capture_ecran.h"

namespace
{

QWidget* visible(QWidget* racine, const QString& nom)
{
    for (QWidget* w : racine->findChildren<QWidget*>(nom))
        if (w->isVisible())
            return w;
    return nullptr;
}

QString texteDans(QWidget* carte, const QString& nom)
{
    auto* l = carte ? carte->findChild<QLabel*>(nom) : nullptr;
    return l ? l->text() : QString();
}

} // namespace

// The notifications screen of a shop owner, on the real backend.
class TestNotificationsScreen final : public QObject
{
    Q_OBJECT

private slots:
    void proprietaire();
};

void TestNotificationsScreen::proprietaire()
{
    AppTheme::appliquer();
    EnvironnementBoutique env;
    const QString boutique = env.nouveauProprietaire(QStringLiteral("Boutique"));
    SessionBackend& s = env.session();
    const QString uid = s.kit().auth().utilisateurActuel()->uid;
    const QString racine = QStringLiteral("boutiques/%1/").arg(boutique);
    // 100 articles under their threshold, and two notifications: one dated 23:59 UTC, one untitled
    // pointing to a sync conflict.
    for (int n = 0; n < 100; ++n) {
        const QString id = QStringLiteral("a%1").arg(n);
        s.semer(racine + QStringLiteral("articles/") + id,
                Carte{{"type", "physique"},
                      {"infos_generales", Carte{{"nom", id}, {"statut", "actif"}}},
                      {"config_stock", Carte{{"seuil_min", 5}}}});
        s.semer(racine + QStringLiteral("stocks/") + id, Carte{{"alerte_active", true}, {"qte_totale", 1}});
    }
    s.semer(racine + QStringLiteral("notifications/n1"),
            Carte{{"titre", "Stock bas"}, {"corps", "Riz"},
                  {"date_creation", Horodatage::depuisQDateTime(QDateTime(QDate(2026, 3, 5), QTime(23, 59), Qt::UTC))}});
    s.semer(racine + QStringLiteral("notifications/n2"),
            Carte{{"titre", 42}, {"lien_conflit_id", "c1"},
                  {"date_creation", Horodatage::depuisQDateTime(QDateTime(QDate(2026, 3, 4), QTime(8, 0), Qt::UTC))}});

    auto c = env.nouveauConteneur();
    c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(boutique));
    QWidget fenetre;
    fenetre.resize(1366, 768);
    auto* ecran = new NotificationsScreen(*c, &fenetre);
    ecran->resize(fenetre.size());
    fenetre.show();

    QWidget* rappel = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((rappel = visible(ecran, QStringLiteral("rappel_reappro"))), 15000);
    QCOMPARE(texteDans(rappel, QStringLiteral("titre")), QStringLiteral("99+ articles à réapprovisionner"));
    QWidget* n1 = nullptr;
    QTRY_VERIFY((n1 = visible(ecran, QStringLiteral("notification_n1"))));
    QCOMPARE(texteDans(n1, QStringLiteral("date")), QStringLiteral("06/03/2026 00:59")); // Africa/Douala, UTC+1
    QWidget* n2 = visible(ecran, QStringLiteral("notification_n2"));
    QVERIFY(n2);
    QCOMPARE(texteDans(n2, QStringLiteral("titre")), QStringLiteral("Notification"));
    QVERIFY(n2->findChild<QWidget*>(QStringLiteral("chevron")));
    capturerEcran(&fenetre, QStringLiteral("notifications_proprietaire"));

    // Everything marked as read: the owner's marker is the newest visible date, the button then off.
    auto* tout = ecran->findChild<QPushButton*>(QStringLiteral("toutMarquerCommeLu"));
    QTRY_VERIFY(tout->isEnabled());
    tout->click();
    QTRY_VERIFY_WITH_TIMEOUT(s.lireStocke(QStringLiteral("utilisateurs/") + uid) &&
                                 s.lireStocke(QStringLiteral("utilisateurs/") + uid)
                                     ->valeur(QStringLiteral("notifications_lues"))[boutique]
                                     .estHorodatage(),
                             10000);
    QCOMPARE(s.lireStocke(QStringLiteral("utilisateurs/") + uid)
                 ->valeur(QStringLiteral("notifications_lues"))[boutique]
                 .versHorodatage()
                 .millisecondes(),
             QDateTime(QDate(2026, 3, 5), QTime(23, 59), Qt::UTC).toMSecsSinceEpoch());
    QTRY_VERIFY(!tout->isEnabled());
}

QTEST_MAIN(TestNotificationsScreen)
#include "test_notifications_screen.moc"
