/*
 * Runs the notification repository against a real backend with two clients: the fixture writes
 * documents directly, and a second kit, signed in as the same owner, reads and writes through a
 * recording relay. The repository is given a clock fixed at one instant, and test dates are set
 * around it, so that limits in days and hours can be checked exactly. The kit, the relay and the
 * repository serve all the cases, while each case starts in a new shop and so with counts at zero.
 * The last case goes through the providers to see what they make of a failure.
 */
#include <QCoreApplication>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include "app/data/repositories/notifications/notification_repository.h"
#include "app/data/sources/session_providers.h"
#include "platform/cloud/erreur_cloud.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/values/horodatage.h"
#include "tests/app/replay/fixture_rejeu.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/backend_test_cloud.h"
#include "tests/support/proxy_coupure.h"

namespace
{
const QDateTime maintenant(QDate(2026, 5, 10), QTime(12, 0));

Carte article(const QString& type, const QString& statut, Valeur configStock)
{
    Carte a{{QStringLiteral("type"), type},
            {QStringLiteral("infos_generales"), Carte{{QStringLiteral("statut"), statut}}}};
    // A null configuration leaves the key out, which gives an article without configuration rather
    // than one holding a null.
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
    return Carte{{QStringLiteral("qte"), qte},
                 {QStringLiteral("date_exp"), dateExp},
                 {QStringLiteral("num_lot"), "L"}};
}

// Hours from the fixed instant; a negative number gives a date in the past, as dans(-48) for an
// expired batch.
Valeur dans(qint64 heures)
{
    return Horodatage::depuisQDateTime(maintenant.addSecs(heures * 3600));
}

// Blocks by running an event loop until the task ends, with no deadline of its own;
// issueEcriture() is the variant for a write that might not end.
template <typename T> T resultat(QCoro::Task<T> tache)
{
    return QCoro::waitFor(std::move(tache));
}

// The number of ids of each read of the shop's articles among the requests of that traffic, in order.
QList<int> lecturesArticles(const QByteArray& trafic)
{
    QList<int> tailles;
    const QByteArray debutRequete = "POST /";
    // Each request is taken to run from its "POST /" to the next one, the last to the end of the
    // traffic. A query on the articles then gives the number of string values in it, so a string
    // besides the ids would be counted too.
    for (qsizetype debut = trafic.indexOf(debutRequete); debut >= 0;) {
        const qsizetype suivante = trafic.indexOf(debutRequete, debut + 1);
        const QByteArray requete = trafic.mid(debut, suivante < 0 ? -1 : suivante - debut);
        if (requete.contains(":runQuery") && requete.contains(R"("collectionId":"articles")"))
            tailles.append(int(requete.count(R"("stringValue")")));
        debut = suivante;
    }
    return tailles;
}

// Awaits the task within a deadline; the error code it ended with, empty when it succeeded.
std::optional<QString> issueEcriture(QCoro::Task<> tache)
{
    // Shared with the coroutine, which may still be running when the deadline passes and this
    // function returns; a reference to a local would then dangle.
    auto issue = std::make_shared<std::optional<QString>>();
    // Takes what it needs as parameters, which are copied into the coroutine's frame, whereas
    // captures would belong to the lambda object and end with it.
    auto suivre = [](QCoro::Task<> t, std::shared_ptr<std::optional<QString>> fin) -> QCoro::Task<> {
        try {
            co_await std::move(t);
            *fin = QString();
        } catch (const ErreurCloud& e) {
            *fin = e.code();
        }
    };
    auto suivi = suivre(std::move(tache), issue);
    (void)QTest::qWaitFor([&issue] { return issue->has_value(); }, 20000);
    // Three outcomes stay distinct: empty text for success, a code for a cloud error, and no value
    // when the write did not finish in 20 seconds or ended with another exception.
    return *issue;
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
    void marquageRefuse();
    void dernieresNotifications();
    void horsLigne();

private:
    std::unique_ptr<FixtureRejeu> m_f;
    std::unique_ptr<HorlogeFixe> m_horloge;
    // The owner signed in on a second device, whose requests pass a relay that records them; its kit
    // keeps a local copy, as the application's does.
    std::unique_ptr<ProxyCoupure> m_relais;
    // The local copy and the storage are declared before the kit that is built with them, and the
    // kit before the repository that uses its documents; destruction in reverse order respects
    // this.
    QTemporaryDir m_copie;
    StockageSecuriseMemoire m_stockage;
    std::unique_ptr<KitCloud> m_kit;
    std::unique_ptr<NotificationRepository> m_depot;
};

void TestNotificationRepository::initTestCase()
{
    // Set before the fixture and the kit are created, so that standard paths point to test
    // locations instead of the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName(QStringLiteral("test_notification_repository"));
    m_f = std::make_unique<FixtureRejeu>();
    m_horloge = std::make_unique<HorlogeFixe>(maintenant);
    m_relais = std::make_unique<ProxyCoupure>(m_f->backend().options().urlBackend);
    OptionsCloud options = m_f->backend().options();
    // Everything else is taken from the fixture's options; changing the address alone is what
    // sends this kit's requests through the relay.
    options.urlBackend = QUrl(m_relais->racine());
    options.dossierCopieLocale = m_copie.path();
    // The kit runs on the system clock; the fixed one is for the repository alone, whose counts
    // depend on the current time.
    m_kit = std::make_unique<KitCloud>(options, m_stockage, Horloge::systeme());
    attendre(m_kit->auth().connecter(m_f->email(), QStringLiteral("secret1")));
    m_depot = std::make_unique<NotificationRepository>(m_kit->documents(), *m_horloge);
}

void TestNotificationRepository::init()
{
    m_f->nouvelleBoutique();
}

void TestNotificationRepository::reapprovisionnement()
{
    QCOMPARE(resultat(m_depot->compterAReapprovisionner(m_f->boutique())), 0);
    // 45 stocks in alert, 41 of them counted.
    for (int i = 0; i < 41; ++i) {
        const QString id = QStringLiteral("a%1").arg(i);
        m_f->ecrireDirectement(QStringLiteral("stocks/") + id,
                               Carte{{QStringLiteral("alerte_active"), true}});
        // Whole and fractional thresholds alternate: both 5 and 2.5 must be accepted as set.
        m_f->ecrireDirectement(QStringLiteral("articles/") + id,
                               article("physique", "actif", seuil(i % 2 ? 5 : 2.5)));
    }
    // Each of these has an active alert but fails one condition on the article: its type, its
    // status, a missing configuration or a zero threshold. They are therefore read but not
    // counted.
    const QList<std::pair<QString, Carte>> ecartes{
        {QStringLiteral("service"), article("service", "actif", seuil(5))},
        {QStringLiteral("inactif"), article("physique", "archive", seuil(5))},
        {QStringLiteral("sansConfig"), article("physique", "actif", Valeur())},
        {QStringLiteral("seuilNul"), article("physique", "actif", seuil(0))},
    };
    for (const auto& [id, donnees] : ecartes) {
        m_f->ecrireDirectement(QStringLiteral("stocks/") + id,
                               Carte{{QStringLiteral("alerte_active"), true}});
        m_f->ecrireDirectement(QStringLiteral("articles/") + id, donnees);
    }
    // Without an active alert the article is not a candidate, so it is absent even from the reads:
    // 41 + 4 = 45 ids, not 46.
    m_f->ecrireDirectement(QStringLiteral("stocks/horsAlerte"),
                           Carte{{QStringLiteral("alerte_active"), false}});
    m_f->ecrireDirectement(QStringLiteral("articles/horsAlerte"), article("physique", "actif", seuil(5)));
    // Forgets the traffic of the first count and leaves that of the next call alone to be
    // examined.
    m_relais->viderTrafic();
    QCOMPARE(resultat(m_depot->compterAReapprovisionner(m_f->boutique())), 41);
    // The candidates' articles read 30 ids, then the other 15, one read after the other.
    QCOMPARE(lecturesArticles(m_relais->traficRecu()), QList<int>({30, 15}));
}

void TestNotificationRepository::lotsAPeremption()
{
    const auto stock = [this](const QString& id, Valeur qteTotale, Liste lots, const QString& type) {
        m_f->ecrireDirectement(
            QStringLiteral("stocks/") + id,
            Carte{{QStringLiteral("qte_totale"), qteTotale}, {QStringLiteral("lots"), lots}});
        m_f->ecrireDirectement(QStringLiteral("articles/") + id, article(type, "actif", seuil(1)));
    };
    // Counted: 30 days 23 h, expired, and the two lots of p2.
    stock(QStringLiteral("p1"), 10,
          Liste{lot(2, dans(30 * 24 + 23)), lot(2, dans(31 * 24)), lot(2, dans(-48)), lot(0, dans(24)),
                lot(2, QStringLiteral("pas une date"))},
          QStringLiteral("physique"));
    stock(QStringLiteral("p2"), 4, Liste{lot(1, dans(24)), lot(3, dans(48))}, QStringLiteral("physique"));
    // These two are excluded by what surrounds the batch: the article is a service, or the total
    // stock is zero although the batch itself still has a quantity.
    stock(QStringLiteral("s1"), 4, Liste{lot(1, dans(24))}, QStringLiteral("service"));
    stock(QStringLiteral("vide"), 0, Liste{lot(1, dans(24))}, QStringLiteral("physique"));
    QCOMPARE(resultat(m_depot->compterLotsAPeremption(m_f->boutique())), 4);
}

void TestNotificationRepository::rdvProchaines24h()
{
    const qint64 ms = maintenant.toMSecsSinceEpoch();
    // A null status or employee leaves its field out of the document, which is how "sansStatut"
    // and "sansEmploye" are made.
    const auto rdv = [this](const QString& id, Valeur date, Valeur statut, Valeur employe) {
        Carte c{{QStringLiteral("date_heure"), date}};
        if (!statut.estNul())
            c.inserer(QStringLiteral("statut"), statut);
        if (!employe.estNul())
            c.inserer(QStringLiteral("employe_id"), employe);
        m_f->ecrireDirectement(QStringLiteral("rdv/") + id, c);
    };
    // The date is stored here as an integer in milliseconds and in the next one as a timestamp;
    // appointments in both forms must be found.
    rdv(QStringLiteral("entier"), ms + 3'600'000, QStringLiteral("planifie"), QStringLiteral("e1"));
    rdv(QStringLiteral("horodatage"), dans(2), QStringLiteral("confirme"), QStringLiteral("e2"));
    rdv(QStringLiteral("sansStatut"), dans(23), Valeur(), QStringLiteral("e1"));
    rdv(QStringLiteral("enCours"), dans(1), QStringLiteral("en_cours"), QStringLiteral("e1"));
    rdv(QStringLiteral("annule"), ms + 60'000, QStringLiteral("annule"), QStringLiteral("e1"));
    rdv(QStringLiteral("sansEmploye"), dans(3), QStringLiteral("planifie"), Valeur());
    rdv(QStringLiteral("apres"), dans(25), QStringLiteral("planifie"), QStringLiteral("e1"));
    rdv(QStringLiteral("avant"), ms - 1, QStringLiteral("planifie"), QStringLiteral("e1"));
    // Counted are "entier", "horodatage", "sansStatut", since a missing status means planned, and
    // "sansEmploye". Of these "entier" and "sansStatut" belong to e1. The others fail on their
    // status, or lie beyond 24 hours or one millisecond in the past.
    QCOMPARE(resultat(m_depot->compterRdvProchaines24h(m_f->boutique(), std::nullopt)), 4);
    QCOMPARE(resultat(m_depot->compterRdvProchaines24h(m_f->boutique(), QStringLiteral("e1"))), 2);
}

void TestNotificationRepository::marqueurs()
{
    const QString a = m_f->boutique();
    // From here on the fixture points to the second shop, which its direct writes and reads
    // address; the first is reached through the id kept above.
    m_f->nouvelleBoutique();
    const QString b = m_f->boutique();
    // The odd milliseconds show that the marker is stored and read back without being cut to the
    // second.
    const QDateTime dateA = maintenant.addMSecs(123);
    QCoro::waitFor(m_depot->marquerCommeLues(a, true, dateA, m_f->uid()));
    QCoro::waitFor(m_depot->marquerCommeLues(b, true, maintenant.addDays(1), m_f->uid()));
    QCOMPARE(resultat(m_depot->ecouterDerniereLue(a, true, m_f->uid()).premier()), std::optional(dateA));
    QCOMPARE(resultat(m_depot->ecouterDerniereLue(b, true, m_f->uid()).premier()),
             std::optional(maintenant.addDays(1)));
    // An employee's marker lies on his record of the shop.
    QCOMPARE(resultat(m_depot->ecouterDerniereLue(b, false, m_f->uid()).premier()),
             std::optional<QDateTime>());
    m_f->ecrireDirectement(QStringLiteral("employes/") + m_f->uid(),
                           Carte{{QStringLiteral("uid"), m_f->uid()}});
    QCoro::waitFor(m_depot->marquerCommeLues(b, false, dateA, m_f->uid()));
    const std::optional<Carte> employe = m_f->lire(QStringLiteral("employes/") + m_f->uid());
    QVERIFY(employe);
    QCOMPARE(employe->valeur(QStringLiteral("derniere_notification_lue")),
             Valeur(Horodatage::depuisQDateTime(dateA)));
    // The uid written beforehand is still there, so marking merges one field into the record
    // instead of replacing it. The modification stamp is not added either.
    QCOMPARE(employe->valeur(QStringLiteral("uid")), Valeur(m_f->uid()));
    QVERIFY(!employe->contient(QStringLiteral("modif_timestamp")));
}

// A marker that the rules refuse (another user's record) reaches the caller as a refusal, though the
// kit first keeps the write in its copy and the reader's own marker is being listened to.
void TestNotificationRepository::marquageRefuse()
{
    // Declared before the subscription, whose callback writes into it by reference.
    std::vector<std::optional<QDateTime>> recus;
    const Abonnement ecoute =
        m_depot->ecouterDerniereLue(m_f->boutique(), true, m_f->uid())
            .ecouter([&recus](const std::optional<QDateTime>& d) { recus.push_back(d); });
    // Waits for the first value, so that the listener is really active when the refused write
    // takes place.
    QTRY_VERIFY(!recus.empty());
    QCOMPARE(issueEcriture(
                 m_depot->marquerCommeLues(m_f->boutique(), true, maintenant, QStringLiteral("autre-uid"))),
             std::optional(QStringLiteral("permission-denied")));
    BaseDocuments& d = m_kit->documents();
    // The same refusal is checked on a write made straight through the kit, without the
    // repository, so the error comes from the kit's own handling of the write.
    QCOMPARE(issueEcriture(d.definir(d.document(QStringLiteral("utilisateurs/autre-uid")),
                                     donneesLueEmploye(Horodatage::depuisQDateTime(maintenant)))),
             std::optional(QStringLiteral("permission-denied")));
    // The kit goes on sending: the reader's own marker is written and heard.
    QCOMPARE(issueEcriture(m_depot->marquerCommeLues(m_f->boutique(), true, maintenant, m_f->uid())),
             std::optional(QString()));
    QTRY_COMPARE(recus.back(), std::optional(maintenant));
}

void TestNotificationRepository::dernieresNotifications()
{
    // Numbers are padded to two digits and dates rise by an hour: n00 is the oldest and n51 the
    // newest. With a limit of 50, newest first, n00 and n01 drop out and n02 closes the list.
    for (int i = 0; i < 52; ++i)
        m_f->ecrireDirectement(QStringLiteral("notifications/n%1").arg(i, 2, 10, QLatin1Char('0')),
                               Carte{{QStringLiteral("titre"), QStringLiteral("T%1").arg(i)},
                                     {QStringLiteral("date_creation"), dans(i)}});
    const QList<AppNotification> dernieres =
        resultat(m_depot->ecouterDernieresNotifications(m_f->boutique()).premier());
    QCOMPARE(dernieres.size(), 50);
    QCOMPARE(dernieres.first().id, QStringLiteral("n51"));
    QCOMPARE(dernieres.last().id, QStringLiteral("n02"));
}

// Offline, each count fails and its provider gives no value (not a count of what the copy holds).
void TestNotificationRepository::horsLigne()
{
    // One article serves two counts: its alert and threshold make it one to reorder, and its batch
    // ends within the day.
    m_f->ecrireDirectement(QStringLiteral("stocks/a"),
                           Carte{{QStringLiteral("alerte_active"), true},
                                 {QStringLiteral("qte_totale"), 2},
                                 {QStringLiteral("lots"), Liste{lot(2, dans(24))}}});
    m_f->ecrireDirectement(QStringLiteral("articles/a"), article("physique", "actif", seuil(5)));
    m_f->ecrireDirectement(QStringLiteral("rdv/r"),
                           Carte{{QStringLiteral("date_heure"), dans(1)},
                                 {QStringLiteral("statut"), QStringLiteral("planifie")}});
    const Horloge* horloge = m_horloge.get();
    Conteneur c({firestoreProvider.surchargerParValeur(&m_kit->documents()),
                 horlogeProvider.surchargerParValeur(horloge)});
    const QString b = m_f->boutique();
    const CleRdvRappel tous{b, std::nullopt};
    // Counted online first: the value 1 shows that there is something to find, so the absence of a
    // value later comes from the cut and not from missing data.
    QCOMPARE(attendre(c.attendre(nombreAReapprovisionnerProvider(b))), std::optional(1));
    QCOMPARE(attendre(c.attendre(nombreLotsAPeremptionProvider(b))), std::optional(1));
    QCOMPARE(attendre(c.attendre(nombreRdvProchaines24hProvider(tous))), std::optional(1));
    m_kit->definirEnLigne(false);
    // Without invalidation the providers could answer with the values they already hold, and no
    // read would be attempted offline.
    c.invalider(nombreAReapprovisionnerProvider(b));
    c.invalider(nombreLotsAPeremptionProvider(b));
    c.invalider(nombreRdvProchaines24hProvider(tous));
    QCOMPARE(attendre(c.attendre(nombreAReapprovisionnerProvider(b))), std::optional<int>());
    QCOMPARE(attendre(c.attendre(nombreLotsAPeremptionProvider(b))), std::optional<int>());
    QCOMPARE(attendre(c.attendre(nombreRdvProchaines24hProvider(tous))), std::optional<int>());
    // The kit is shared by the cases of this class, so it is put back online before leaving.
    m_kit->definirEnLigne(true);
}

QTEST_GUILESS_MAIN(TestNotificationRepository)
#include "test_notification_repository.moc"
