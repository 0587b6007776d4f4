#include <QCoreApplication>
#include <QStandardPaths>
#include <QTest>

#include "app/data/repositories/notification_repository.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/system/horloge.h"
#include "platform/values/horodatage.h"
#include "tests/app/replay/fixture_rejeu.h"

namespace
{
const QDateTime maintenant(QDate(2026, 5, 10), QTime(12, 0));

Carte article(const QString& type, const QString& statut, Valeur configStock)
{
    Carte a{{QStringLiteral("type"), type}, {QStringLiteral("infos_generales"), Carte{{QStringLiteral("statut"), statut}}}};
    if (!configStock.estNul())
        a.inserer(QStringLiteral("config_stock"), configStock);
    return a;
}

Carte seuil(Valeur s)
{
    return Carte{{QStringLiteral("seuil_min"), s}};
}

Carte lot(Valeur qte, Valeur dateExp)
{
    return Carte{{QStringLiteral("qte"), qte}, {QStringLiteral("date_exp"), dateExp}, {QStringLiteral("num_lot"), "L"}};
}

Valeur dans(qint64 heures)
{
    return Horodatage::depuisQDateTime(maintenant.addSecs(heures * 3600));
}

template <typename T> T resultat(QCoro::Task<T> tache)
{
    return QCoro::waitFor(std::move(tache));
}
} // namespace

// The reminder counts and the read markers against the real backend, in a new shop for each case.
class TestNotificationRepository : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void reapprovisionnement();
    void lotsAPeremption();
    void rdvProchaines24h();
    void marqueurs();
    void dernieresNotifications();

private:
    std::unique_ptr<FixtureRejeu> m_f;
    std::unique_ptr<HorlogeFixe> m_horloge;
    std::unique_ptr<NotificationRepository> m_depot;
};

void TestNotificationRepository::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName(QStringLiteral("test_notification_repository"));
    m_f = std::make_unique<FixtureRejeu>();
    m_horloge = std::make_unique<HorlogeFixe>(maintenant);
    m_depot = std::make_unique<NotificationRepository>(m_f->kit().documents(), *m_horloge);
}

void TestNotificationRepository::init()
{
    m_f->nouvelleBoutique();
}

void TestNotificationRepository::reapprovisionnement()
{
    QCOMPARE(resultat(m_depot->compterAReapprovisionner(m_f->boutique())), 0);
    // 45 counted articles: two chunks of ids.
    for (int i = 0; i < 45; ++i) {
        const QString id = QStringLiteral("a%1").arg(i);
        m_f->ecrireDirectement(QStringLiteral("stocks/") + id, Carte{{QStringLiteral("alerte_active"), true}});
        m_f->ecrireDirectement(QStringLiteral("articles/") + id, article("physique", "actif", seuil(i % 2 ? 5 : 2.5)));
    }
    const QList<std::pair<QString, Carte>> ecartes{
        {QStringLiteral("service"), article("service", "actif", seuil(5))},
        {QStringLiteral("inactif"), article("physique", "archive", seuil(5))},
        {QStringLiteral("sansConfig"), article("physique", "actif", Valeur())},
        {QStringLiteral("seuilNul"), article("physique", "actif", seuil(0))},
    };
    for (const auto& [id, donnees] : ecartes) {
        m_f->ecrireDirectement(QStringLiteral("stocks/") + id, Carte{{QStringLiteral("alerte_active"), true}});
        m_f->ecrireDirectement(QStringLiteral("articles/") + id, donnees);
    }
    m_f->ecrireDirectement(QStringLiteral("stocks/horsAlerte"), Carte{{QStringLiteral("alerte_active"), false}});
    m_f->ecrireDirectement(QStringLiteral("articles/horsAlerte"), article("physique", "actif", seuil(5)));
    QCOMPARE(resultat(m_depot->compterAReapprovisionner(m_f->boutique())), 45);
}

void TestNotificationRepository::lotsAPeremption()
{
    const auto stock = [this](const QString& id, Valeur qteTotale, Liste lots, const QString& type) {
        m_f->ecrireDirectement(QStringLiteral("stocks/") + id,
                               Carte{{QStringLiteral("qte_totale"), qteTotale}, {QStringLiteral("lots"), lots}});
        m_f->ecrireDirectement(QStringLiteral("articles/") + id, article(type, "actif", seuil(1)));
    };
    // Counted: 30 days 23 h, expired, and the two lots of p2.
    stock(QStringLiteral("p1"), 10,
          Liste{lot(2, dans(30 * 24 + 23)), lot(2, dans(31 * 24)), lot(2, dans(-48)), lot(0, dans(24)),
                lot(2, QStringLiteral("pas une date"))},
          QStringLiteral("physique"));
    stock(QStringLiteral("p2"), 4, Liste{lot(1, dans(24)), lot(3, dans(48))}, QStringLiteral("physique"));
    stock(QStringLiteral("s1"), 4, Liste{lot(1, dans(24))}, QStringLiteral("service"));
    stock(QStringLiteral("vide"), 0, Liste{lot(1, dans(24))}, QStringLiteral("physique"));
    QCOMPARE(resultat(m_depot->compterLotsAPeremption(m_f->boutique())), 4);
}

void TestNotificationRepository::rdvProchaines24h()
{
    const qint64 ms = maintenant.toMSecsSinceEpoch();
    const auto rdv = [this](const QString& id, Valeur date, Valeur statut, Valeur employe) {
        Carte c{{QStringLiteral("date_heure"), date}};
        if (!statut.estNul())
            c.inserer(QStringLiteral("statut"), statut);
        if (!employe.estNul())
            c.inserer(QStringLiteral("employe_id"), employe);
        m_f->ecrireDirectement(QStringLiteral("rdv/") + id, c);
    };
    rdv(QStringLiteral("entier"), ms + 3'600'000, QStringLiteral("planifie"), QStringLiteral("e1"));
    rdv(QStringLiteral("horodatage"), dans(2), QStringLiteral("confirme"), QStringLiteral("e2"));
    rdv(QStringLiteral("sansStatut"), dans(23), Valeur(), QStringLiteral("e1"));
    rdv(QStringLiteral("enCours"), dans(1), QStringLiteral("en_cours"), QStringLiteral("e1"));
    rdv(QStringLiteral("annule"), ms + 60'000, QStringLiteral("annule"), QStringLiteral("e1"));
    rdv(QStringLiteral("sansEmploye"), dans(3), QStringLiteral("planifie"), Valeur());
    rdv(QStringLiteral("apres"), dans(25), QStringLiteral("planifie"), QStringLiteral("e1"));
    rdv(QStringLiteral("avant"), ms - 1, QStringLiteral("planifie"), QStringLiteral("e1"));
    QCOMPARE(resultat(m_depot->compterRdvProchaines24h(m_f->boutique(), std::nullopt)), 4);
    QCOMPARE(resultat(m_depot->compterRdvProchaines24h(m_f->boutique(), QStringLiteral("e1"))), 2);
}

void TestNotificationRepository::marqueurs()
{
    const QString a = m_f->boutique();
    m_f->nouvelleBoutique();
    const QString b = m_f->boutique();
    const QDateTime dateA = maintenant.addMSecs(123);
    QCoro::waitFor(m_depot->marquerCommeLues(a, true, dateA, m_f->uid()));
    QCoro::waitFor(m_depot->marquerCommeLues(b, true, maintenant.addDays(1), m_f->uid()));
    QCOMPARE(resultat(m_depot->ecouterDerniereLue(a, true, m_f->uid()).premier()), std::optional(dateA));
    QCOMPARE(resultat(m_depot->ecouterDerniereLue(b, true, m_f->uid()).premier()), std::optional(maintenant.addDays(1)));
    // An employee's marker lies on his record of the shop.
    QCOMPARE(resultat(m_depot->ecouterDerniereLue(b, false, m_f->uid()).premier()), std::optional<QDateTime>());
    m_f->ecrireDirectement(QStringLiteral("employes/") + m_f->uid(), Carte{{QStringLiteral("uid"), m_f->uid()}});
    QCoro::waitFor(m_depot->marquerCommeLues(b, false, dateA, m_f->uid()));
    const std::optional<Carte> employe = m_f->lire(QStringLiteral("employes/") + m_f->uid());
    QVERIFY(employe);
    QCOMPARE(employe->valeur(QStringLiteral("derniere_notification_lue")), Valeur(Horodatage::depuisQDateTime(dateA)));
    QCOMPARE(employe->valeur(QStringLiteral("uid")), Valeur(m_f->uid()));
    QVERIFY(!employe->contient(QStringLiteral("modif_timestamp")));
}

void TestNotificationRepository::dernieresNotifications()
{
    for (int i = 0; i < 52; ++i)
        m_f->ecrireDirectement(QStringLiteral("notifications/n%1").arg(i, 2, 10, QLatin1Char('0')),
                               Carte{{QStringLiteral("titre"), QStringLiteral("T%1").arg(i)},
                                     {QStringLiteral("date_creation"), dans(i)}});
    const QList<AppNotification> dernieres = resultat(m_depot->ecouterDernieresNotifications(m_f->boutique()).premier());
    QCOMPARE(dernieres.size(), 50);
    QCOMPARE(dernieres.first().id, QStringLiteral("n51"));
    QCOMPARE(dernieres.last().id, QStringLiteral("n02"));
}

QTEST_GUILESS_MAIN(TestNotificationRepository)
#include "test_notification_repository.moc"
