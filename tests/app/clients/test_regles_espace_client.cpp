/*
 * Checks rules that need no backend, screen or application object by calling them directly with
 * fixed input. Each slot ending in _data fills a table, and Qt Test runs the slot of the same base
 * name once per row, where QFETCH reads the columns by name. Dates derive from one fixed Monday,
 * so weekday lookups give the same result whatever day the tests run.
 */
#include <QTest>

#include "app/data/models/agenda/app_config_rdv_en_ligne.h"
#include "app/presentation/screens/clients/regles_espace_client.h"
#include "platform/values/valeur.h"

namespace
{

// Monday 10 March 2025.
const QDate lundi(2025, 3, 10);

// Sets only the default day's hours. The other fields keep their initial values, so the slot step
// seen in the tests is the configuration's own default.
AppConfigRdvEnLigne horaires(const QString& debut, const QString& fin, bool ferme = false)
{
    AppConfigRdvEnLigne config;
    config.horaires.horaireDefaut = AppHoraireJour{debut, fin, ferme};
    return config;
}

// Text lets a whole list be compared with literals in one QCOMPARE.
QStringList textes(const QList<QTime>& heures)
{
    QStringList t;
    for (const QTime& h : heures)
        t << h.toString(QStringLiteral("HH:mm"));
    return t;
}

} // namespace

// The client space's rules on the device: the PIN typed, the cancellation delay, the booking slots.
class TestReglesEspaceClient final : public QObject
{
    Q_OBJECT

private slots:
    void pin_data();
    void pin();
    void annulation_data();
    void annulation();
    void rendezVousParBoutique();
    void creneaux();
    void occupation_data();
    void occupation();
};

void TestReglesEspaceClient::pin_data()
{
    QTest::addColumn<QString>("saisie");
    QTest::addColumn<std::optional<QString>>("envoye");
    // An empty optional means the typed text is refused. The values are wrapped in
    // std::optional<QString> because a row's value must have exactly the type declared for its
    // column.
    const std::optional<QString> aucun;
    QTest::newRow("quatre chiffres") << "1234" << std::optional<QString>("1234");
    // Outer spaces are dropped before the check, while a space between the digits, as in "12 34"
    // below, makes the input invalid.
    QTest::newRow("entre espaces") << " 1234 " << std::optional<QString>("1234");
    QTest::newRow("six chiffres") << "123456" << std::optional<QString>("123456");
    QTest::newRow("trois") << "123" << aucun;
    QTest::newRow("sept") << "1234567" << aucun;
    QTest::newRow("une lettre") << "12a4" << aucun;
    QTest::newRow("espace au milieu") << "12 34" << aucun;
    // These characters count as digits in Unicode, so a check built on QChar::isDigit would let
    // them through. The row holds the rule to the digits 0 to 9.
    QTest::newRow("chiffres arabes-indiens") << QStringLiteral("١٢٣٤") << aucun;
}

void TestReglesEspaceClient::pin()
{
    QFETCH(QString, saisie);
    QFETCH(std::optional<QString>, envoye);
    QCOMPARE(pinClientSaisi(saisie), envoye);
}

void TestReglesEspaceClient::annulation_data()
{
    QTest::addColumn<QString>("statut");
    QTest::addColumn<qint64>("avanceSecondes");
    QTest::addColumn<bool>("possible");
    // The limit is inclusive: with exactly the 24 hours of the default delay left, cancelling is
    // still possible. One minute less, in the next row, is too late.
    QTest::newRow("24 h avant") << "planifie" << qint64(24 * 3600) << true;
    QTest::newRow("23 h 59 avant") << "confirme" << qint64(24 * 3600 - 60) << false;
    QTest::newRow("confirmé 2 jours avant") << "confirme" << qint64(48 * 3600) << true;
    // 48 hours would satisfy the delay, so this row fails on the status alone.
    QTest::newRow("en cours") << "en_cours" << qint64(48 * 3600) << false;
    QTest::newRow("passé") << "planifie" << qint64(-3600) << false;
}

void TestReglesEspaceClient::annulation()
{
    QFETCH(QString, statut);
    QFETCH(qint64, avanceSecondes);
    QFETCH(bool, possible);
    const QDateTime maintenant(lundi, QTime(8, 0));
    RdvClient rdv;
    rdv.statut = statut;
    rdv.dateHeure = maintenant.addSecs(avanceSecondes);
    QCOMPARE(rdv.peutEncoreAnnuler(maintenant), possible);
    // A decimal delay (half an hour) scales the same cases.
    rdv.delaiAnnulationClientHeures = Nombre(0.5);
    // Half an hour is 24 h / 48, so dividing the advance by 48 keeps each row on its side of the
    // limit: 86400 s becomes 1800 s, exactly the delay, and 86340 s becomes 1798 s, just short of
    // it. The past row gives a moment 75 s after the appointment.
    QCOMPARE(rdv.peutEncoreAnnuler(rdv.dateHeure.addSecs(-avanceSecondes / 48)), possible);
}

void TestReglesEspaceClient::rendezVousParBoutique()
{
    // Built from local time and compared with local time below, so the result does not depend on
    // the machine's time zone.
    const qint64 neufHeures = QDateTime(lundi, QTime(9, 0)).toMSecsSinceEpoch();
    // The later appointment r2 is listed before r1 to show the sorting by date. The shop "vide"
    // has no appointment, and the one of "b1" carries only an id, which leaves the remaining
    // fields to their defaults.
    const Carte reponse{
        {"fiches",
         Liste{Valeur(Carte{
                   {"boutique_id", "b2"},
                   {"nom_boutique", "Salon Awa"},
                   {"visibilite_creneaux", false},
                   {"delai_annulation_client_heures", 2.5},
                   {"rdv", Liste{Valeur(Carte{{"rdv_id", "r2"}, {"date_heure_ms", neufHeures + 3600000}}),
                                 Valeur(Carte{{"rdv_id", "r1"},
                                              {"nom_service", "Coupe"},
                                              {"date_heure_ms", neufHeures},
                                              {"statut", "confirme"},
                                              {"nom_employe", "Paul"},
                                              {"surbooking", true}})}}}),
               Valeur(Carte{{"boutique_id", "vide"}, {"rdv", Liste{}}}),
               Valeur(Carte{{"boutique_id", "b1"}, {"rdv", Liste{Valeur(Carte{{"rdv_id", "r3"}})}}})}}};
    const auto groupes = rdvClientParBoutique(reponse);
    // Three shops go in and two come out, because a shop without appointments gets no group.
    // Groups keep the reply's order: b2 stays ahead of b1.
    QCOMPARE(groupes.size(), 2);
    QCOMPARE(groupes[0].first, QStringLiteral("b2"));
    QCOMPARE(groupes[1].first, QStringLiteral("b1"));
    const QList<RdvClient>& b2 = groupes[0].second;
    QCOMPARE(b2.size(), 2);
    QCOMPARE(b2[0].rdvId, QStringLiteral("r1"));
    QCOMPARE(b2[0].dateHeure, QDateTime(lundi, QTime(9, 0)));
    QCOMPARE(b2[0].nomEmploye, std::optional<QString>("Paul"));
    // Visibility and cancellation delay are given once per shop in the reply, and are read here
    // from the appointment itself.
    QVERIFY(b2[0].surbooking && !b2[0].visibiliteCreneaux);
    QCOMPARE(b2[0].delaiAnnulationClientHeures.versReel(), 2.5);
    // r2 has neither status nor service name: the status falls back to "planifie", the service
    // name to an empty string.
    QCOMPARE(b2[1].statut, QStringLiteral("planifie"));
    QCOMPARE(b2[1].nomService, QString());
    const RdvClient& defaut = groupes[1].second.first();
    QCOMPARE(defaut.nomBoutique, QStringLiteral("Boutique"));
    QVERIFY(defaut.visibiliteCreneaux && !defaut.nomEmploye && !defaut.surbooking);
    QCOMPARE(defaut.delaiAnnulationClientHeures.versReel(), 24.0);
    // A reply without "fiches" gives an empty list, not an error.
    QVERIFY(rdvClientParBoutique(Carte{}).isEmpty());
}

void TestReglesEspaceClient::creneaux()
{
    const AppConfigRdvEnLigne defaut;
    const QStringList journee = textes(creneauxJournee(defaut, lundi));
    // 17 steps of half an hour lead from 09:00 to 17:30, which makes 18 slots.
    QCOMPARE(journee.size(), 18);
    QCOMPARE(journee.first(), QStringLiteral("09:00"));
    QCOMPARE(journee.last(), QStringLiteral("17:30"));
    // Only the start has to fall before closing: 09:30 is offered although half an hour from there
    // goes past 09:45.
    QCOMPARE(textes(creneauxJournee(horaires("09:00", "09:45"), lundi)), (QStringList{"09:00", "09:30"}));
    // QTime cannot represent 24:00, so this closing time needs handling as the end of the day. The
    // slots must stop at 23:30 without wrapping past midnight.
    QCOMPARE(textes(creneauxJournee(horaires("23:00", "24:00"), lundi)), (QStringList{"23:00", "23:30"}));
    QVERIFY(creneauxJournee(horaires("09:00", "18:00", true), lundi).isEmpty());
    QVERIFY(jourFerme(horaires("09:00", "18:00", true), lundi));
    QVERIFY(!jourFerme(defaut, lundi));

    // Hours per day: the day's own entry, else the default.
    AppConfigRdvEnLigne parJour;
    // With this flag off, the map is looked up by the French weekday name in lower case.
    parJour.horaires.memeHoraireTousJours = false;
    parJour.horaires.horairesParJour.insert(QStringLiteral("dimanche"),
                                            AppHoraireJour{"09:00", "18:00", true});
    parJour.horaires.horairesParJour.insert(QStringLiteral("samedi"),
                                            AppHoraireJour{"10:00", "11:00", false});
    // Monday plus 6 days is Sunday, closed by its own entry. Plus 5 is Saturday, and Monday itself
    // has no entry, so it takes the default hours.
    QVERIFY(jourFerme(parJour, lundi.addDays(6)));
    QCOMPARE(textes(creneauxJournee(parJour, lundi.addDays(5))), (QStringList{"10:00", "10:30"}));
    QCOMPARE(creneauxJournee(parJour, lundi).size(), 18);
}

void TestReglesEspaceClient::occupation_data()
{
    QTest::addColumn<bool>("visibilite");
    QTest::addColumn<QString>("employe");
    QTest::addColumn<QTime>("debut");
    QTest::addColumn<bool>("occupe");
    QTest::newRow("10:00 pour A") << true << "A" << QTime(10, 0) << true;
    // For a half-hour slot, 09:45 to 10:15 overlaps the busy 10:00 to 10:30, while 09:30 to 10:00
    // only touches it. Touching at either end leaves the slot free, as the 10:30 row shows for the
    // other side.
    QTest::newRow("09:45 pour A") << true << "A" << QTime(9, 45) << true;
    QTest::newRow("09:30 pour A") << true << "A" << QTime(9, 30) << false;
    QTest::newRow("10:30 pour A") << true << "A" << QTime(10, 30) << false;
    QTest::newRow("10:00 pour B") << true << "B" << QTime(10, 0) << false;
    // With no employee chosen, or with visibility off as in the next row, nothing is reported as
    // occupied, even at a time when A is busy.
    QTest::newRow("sans collaborateur") << true << "" << QTime(10, 0) << false;
    QTest::newRow("sans visibilité") << false << "A" << QTime(10, 0) << false;
}

void TestReglesEspaceClient::occupation()
{
    QFETCH(bool, visibilite);
    QFETCH(QString, employe);
    QFETCH(QTime, debut);
    QFETCH(bool, occupe);
    AppConfigRdvEnLigne config;
    config.visibiliteCreneaux = visibilite;
    // The second entry is on Tuesday from 09:30 to 10:00. If only times of day were compared, it
    // would wrongly occupy Monday's 09:30 row.
    const QList<CreneauOccupe> occupes{
        {QStringLiteral("A"), QDateTime(lundi, QTime(10, 0)), QDateTime(lundi, QTime(10, 30))},
        {QStringLiteral("A"), QDateTime(lundi.addDays(1), QTime(9, 30)),
         QDateTime(lundi.addDays(1), QTime(10, 0))}};
    const std::optional<QString> choisi = employe.isEmpty() ? std::nullopt : std::optional<QString>(employe);
    QCOMPARE(creneauOccupe(config, occupes, choisi, lundi, debut), occupe);
}

QTEST_APPLESS_MAIN(TestReglesEspaceClient)
#include "test_regles_espace_client.moc"
