/*
 * Checks the day text written by texteJourActivite and the update map that
 * miseAJourActiviteBoutique builds from a stored list of days and today's date. The tests turn
 * plain texts into a Valeur, call the function once and read the days back as texts. An unseen day
 * is added, and the list is sorted and cut to 60 entries. A day already listed leaves only the
 * connection mark in the map, and a badly typed stored value throws ErreurValeur.
 */
#include <QDate>
#include <QTest>

#include "app/core/utils/shell/marqueurs_activite.h"
#include "platform/values/erreur.h"
#include "platform/values/valeur.h"

namespace
{

const QString derniereConnexion = QStringLiteral("derniere_connexion");
const QString jours = QStringLiteral("jours_actifs_recents");

Valeur listeTextes(const QStringList& textes)
{
    Liste l;
    for (const QString& t : textes)
        l.emplace_back(t);
    return Valeur(std::move(l));
}

QStringList textesDe(const Valeur& v)
{
    QStringList textes;
    for (const Valeur& e : v.liste())
        textes.append(e.versTexte());
    return textes;
}

// The n consecutive days that end the day before `fin`.
QStringList joursAvant(const QDate& fin, int n)
{
    // Counts down so the oldest day comes first: for 2026-12-15 and n = 3 this gives the 12th,
    // 13th and 14th.
    QStringList textes;
    for (int i = n; i >= 1; --i)
        textes.append(texteJourActivite(fin.addDays(-i)));
    return textes;
}

} // namespace

// Qt Test runs the private slots in declaration order; a slot ending in _data only fills the rows
// of the slot it is named after.
class TestMarqueursActivite final : public QObject
{
    Q_OBJECT

private slots:
    void texteDuJour_data();
    void texteDuJour();
    void premierJour();
    void soixanteJoursEtUnNouveau();
    void memeJourSeulementDerniereConnexion();
    void listeDesordonneeTrieeALAjout();
    void garderLesSoixanteDerniersQuelQueSoitLAge();
    void valeurStockeeMalTypee_data();
    void valeurStockeeMalTypee();
};

void TestMarqueursActivite::texteDuJour_data()
{
    QTest::addColumn<QDate>("jour");
    QTest::addColumn<QString>("texte");
    QTest::newRow("zeros devant mois et jour") << QDate(2026, 3, 7) << QStringLiteral("2026-03-07");
    QTest::newRow("fin d'annee") << QDate(2026, 12, 31) << QStringLiteral("2026-12-31");
    // The year is not padded to four digits, while month and day take two.
    QTest::newRow("annee en nombre simple") << QDate(987, 1, 2) << QStringLiteral("987-01-02");
}

void TestMarqueursActivite::texteDuJour()
{
    QFETCH(QDate, jour);
    QFETCH(QString, texte);
    QCOMPARE(texteJourActivite(jour), texte);
}

void TestMarqueursActivite::premierJour()
{
    const Carte m = miseAJourActiviteBoutique(Valeur(), QDate(2026, 12, 15));
    QCOMPARE(m.cles(), QStringList({derniereConnexion, jours}));
    // The connection mark is a server-time sentinel, so the test needs no clock.
    QCOMPARE(m.valeur(derniereConnexion), Valeur(Sentinelle::heureServeur()));
    QCOMPARE(textesDe(m.valeur(jours)), QStringList({"2026-12-15"}));
}

void TestMarqueursActivite::soixanteJoursEtUnNouveau()
{
    const QDate aujourdhui(2026, 12, 15);
    // Gives 2026-10-16 to 2026-12-14. Today makes 61 days, so 2026-10-16 drops out and 2026-10-17
    // becomes the first.
    const QStringList stockes = joursAvant(aujourdhui, 60);
    const Carte m = miseAJourActiviteBoutique(listeTextes(stockes), aujourdhui);
    const QStringList nouveaux = textesDe(m.valeur(jours));
    QCOMPARE(nouveaux.size(), 60);
    QVERIFY(!nouveaux.contains(stockes.first()));
    QCOMPARE(nouveaux.first(), stockes[1]);
    QCOMPARE(nouveaux.last(), QStringLiteral("2026-12-15"));
}

void TestMarqueursActivite::memeJourSeulementDerniereConnexion()
{
    const QDate aujourdhui(2026, 12, 15);
    // Left unsorted by another writer: it stays as it is.
    const QStringList stockes{"2026-12-15", "2026-11-02", "2026-12-01"};
    const Carte m = miseAJourActiviteBoutique(listeTextes(stockes), aujourdhui);
    // Comparing the whole map also proves that the key of the day list is absent.
    QCOMPARE(m, (Carte{{derniereConnexion, Sentinelle::heureServeur()}}));
}

void TestMarqueursActivite::listeDesordonneeTrieeALAjout()
{
    const QStringList stockes{"2026-12-01", "2026-01-20", "2025-12-31"};
    const Carte m = miseAJourActiviteBoutique(listeTextes(stockes), QDate(2026, 6, 30));
    QCOMPARE(textesDe(m.valeur(jours)),
             QStringList({"2025-12-31", "2026-01-20", "2026-06-30", "2026-12-01"}));
}

// The 60 latest in text order are kept, today included or not.
void TestMarqueursActivite::garderLesSoixanteDerniersQuelQueSoitLAge()
{
    const QDate ancien(2020, 1, 1);
    // Runs from 2026-12-31 to 2027-02-28. The added 2020-01-01 sorts first of 61 and is the one
    // cut, which leaves the stored list.
    QStringList stockes = joursAvant(QDate(2027, 3, 1), 60); // all after today
    const Carte m = miseAJourActiviteBoutique(listeTextes(stockes), ancien);
    QCOMPARE(textesDe(m.valeur(jours)), stockes);
}

void TestMarqueursActivite::valeurStockeeMalTypee_data()
{
    QTest::addColumn<Valeur>("stockee");
    QTest::newRow("texte") << Valeur("2026-12-01");
    // One wrong entry is enough to refuse the whole list.
    QTest::newRow("liste avec un nombre") << Valeur(Liste{Valeur("2026-12-01"), Valeur(3)});
}

void TestMarqueursActivite::valeurStockeeMalTypee()
{
    QFETCH(Valeur, stockee);
    QVERIFY_THROWS_EXCEPTION(ErreurValeur, miseAJourActiviteBoutique(stockee, QDate(2026, 12, 15)));
}

QTEST_APPLESS_MAIN(TestMarqueursActivite)
#include "test_marqueurs_activite.moc"
