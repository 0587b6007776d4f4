/*
 * Checks unavailability periods at three levels: reading a record from a stored map, testing a
 * period against a time slot, and creating, querying, listening to and deleting periods through
 * the repository. The first two need no backend and take their times from one fixed day; the last
 * opens its own shop, first as owner and then as an employee.
 */
#include <QTest>

#include "app/data/models/agenda/app_indisponibilite.h"
#include "app/data/repositories/agenda/indisponibilite_repository.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/values/erreur.h"
#include "platform/values/valeur.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/platform/attente_erreur.h"

namespace
{

const QDate jour(2024, 3, 5);

// The microseconds are added after the conversion because QTime stops at milliseconds.
// decalageJours moves the day, so a(18, 0, -1) is 18:00 on the day before.
Horodatage a(int heure, int minute, int decalageJours = 0, qint64 microsecondes = 0)
{
    const Horodatage h =
        Horodatage::depuisQDateTime(QDateTime(jour.addDays(decalageJours), QTime(heure, minute)));
    return Horodatage::depuisMicrosecondes(h.microsecondes() + microsecondes);
}

} // namespace

// Unavailability periods: the record, the overlap test and the repository on the real backend.
class TestIndisponibilites final : public QObject
{
    Q_OBJECT

private slots:
    void lecture();
    void chevauchement_data();
    void chevauchement();
    void repository();
};

void TestIndisponibilites::lecture()
{
    const HorlogeFixe horloge(QDateTime(jour, QTime(9, 30)));
    // Missing dates fall back to the given clock, so an empty record starts and ends at the same
    // instant. The fixed clock makes that comparable.
    const AppIndisponibilite vide = AppIndisponibilite::depuisFirestore("i0", Carte{}, horloge);
    QCOMPARE(vide.debut, horloge.maintenant());
    QCOMPARE(vide.fin, horloge.maintenant());
    QCOMPARE(vide.employeId, QString());
    QVERIFY(!vide.motif);
    // Seven microseconds past 10:00 must survive the reading; debutLocal() below gives 10:00
    // because QDateTime holds only milliseconds.
    const Horodatage precis = Horodatage::depuisMicrosecondes(a(10, 0).microsecondes() + 7);
    const AppIndisponibilite lue = AppIndisponibilite::depuisFirestore(
        "i1", Carte{{"employe_id", "e1"}, {"date_debut", precis}, {"motif", nullptr}}, horloge);
    QCOMPARE(lue.debut, precis);
    QCOMPARE(lue.debutLocal(), QDateTime(jour, QTime(10, 0)));
    // A value of the wrong type throws; it is not replaced by the default that a missing one gets.
    for (const Carte& d : {Carte{{"date_debut", "2024-03-05"}}, Carte{{"employe_id", 3}},
                           Carte{{"motif", true}}, Carte{{"modif_timestamp", 12}}})
        QVERIFY_THROWS_EXCEPTION(ErreurValeur, AppIndisponibilite::depuisFirestore("i", d, horloge));
}

void TestIndisponibilites::chevauchement_data()
{
    QTest::addColumn<Horodatage>("debut");
    QTest::addColumn<Horodatage>("fin");
    QTest::addColumn<bool>("occupe");
    // Rows are tested against the slot 10:00–11:00. Periods that merely touch it, starting at
    // 11:00 or ending at 10:00, do not overlap.
    QTest::newRow("11:00–12:00") << a(11, 0) << a(12, 0) << false;
    QTest::newRow("09:00–10:00") << a(9, 0) << a(10, 0) << false;
    QTest::newRow("10:59–12:00") << a(10, 59) << a(12, 0) << true;
    QTest::newRow("08:00–18:00") << a(8, 0) << a(18, 0) << true;
    QTest::newRow("10:15–10:30") << a(10, 15) << a(10, 30) << true;
    QTest::newRow("veille 18:00–lendemain 08:00") << a(18, 0, -1) << a(8, 0, 1) << true;
    // One microsecond beyond the touching case is enough to overlap, so the comparison must not
    // round.
    QTest::newRow("finit 1 µs après le début") << a(9, 0) << a(10, 0, 0, 1) << true;
}

void TestIndisponibilites::chevauchement()
{
    QFETCH(Horodatage, debut);
    QFETCH(Horodatage, fin);
    QFETCH(bool, occupe);
    AppIndisponibilite periode;
    periode.debut = debut;
    periode.fin = fin;
    QCOMPARE(periode.chevauche(a(10, 0), a(11, 0)), occupe);
}

void TestIndisponibilites::repository()
{
    EnvironnementBoutique env;
    const QString boutique = env.nouveauProprietaire(QStringLiteral("Salon"));
    SessionBackend& s = env.session();
    const QString proprietaire = s.kit().auth().utilisateurActuel()->uid;
    IndisponibiliteRepository depot(s.kit().documents(), Horloge::systeme());
    const QString racine = QStringLiteral("boutiques/%1/indisponibilites/").arg(boutique);

    QList<QList<AppIndisponibilite>> listes;
    const Abonnement abonnement = depot.ecouterIndisponibilites(boutique).ecouter(
        [&listes](const QList<AppIndisponibilite>& l) { listes.append(l); });
    // Ends at 10:00 plus 1 µs: it blocks a slot starting at 10:00 but not one starting at that
    // extra microsecond, as the queries below check.
    const QString id = attendre(depot.creerIndisponibilite(proprietaire, boutique, a(9, 0), a(10, 0, 0, 1),
                                                           proprietaire, std::nullopt));
    const std::optional<Carte> stocke = s.lireStocke(racine + id);
    QVERIFY(stocke);
    QCOMPARE(stocke->cles(), (QStringList{"employe_id", "date_debut", "date_fin", "motif", "appareil_id",
                                          "auteur_id", "modif_timestamp"}));
    // An absent reason is stored as an explicit null, and its key stays in the document.
    QVERIFY(stocke->valeur("motif").estNul());
    s.semer(racine + "autre", Carte{{"employe_id", "e2"}, {"date_debut", a(8, 0)}, {"date_fin", a(18, 0)}});
    s.semer(racine + "personne", Carte{{"date_debut", a(8, 0)}, {"date_fin", a(18, 0)}});

    // Only the collaborator's own periods count; a period without collaborator blocks nobody.
    QVERIFY(attendre(depot.estIndisponible(boutique, a(10, 0), a(11, 0), proprietaire)));
    QVERIFY(!attendre(depot.estIndisponible(boutique, a(10, 0, 0, 1), a(11, 0), proprietaire)));
    QVERIFY(attendre(depot.estIndisponible(boutique, a(10, 0), a(11, 0), "e2")));
    QVERIFY(!attendre(depot.estIndisponible(boutique, a(10, 0), a(11, 0), "e3")));
    QVERIFY(!attendre(depot.estIndisponible(boutique, a(10, 0), a(11, 0), "")));

    // The listener may not have fired yet, and last() must not be called on an empty list, hence
    // the −1. Three counts the created period and the two seeded ones.
    QTRY_COMPARE(listes.isEmpty() ? -1 : listes.last().size(), 3);
    attendre(depot.supprimerIndisponibilite(boutique, "autre"));
    QTRY_COMPARE(listes.last().size(), 2);

    // An employee without gerer_indisponibilites_employe cannot delete someone else's period.
    env.nouvelEmploye(boutique, Carte{{"services_rdv", Carte{{"gerer_indisponibilites_employe", false}}}});
    // Waits for the failure of the deletion and throws it again, so that the macro can check its
    // type.
    QVERIFY_THROWS_EXCEPTION(Erreur,
                             relancer(attendre(erreurDe(depot.supprimerIndisponibilite(boutique, id)))));
    // The refusal must also leave the document in place.
    QVERIFY(s.lireStocke(racine + id));
}

QTEST_GUILESS_MAIN(TestIndisponibilites)
#include "test_indisponibilites.moc"
