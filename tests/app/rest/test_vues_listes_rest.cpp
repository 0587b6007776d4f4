// Qt's headers first: moc cannot parse <concepts> when it comes before them.
#include <QProgressBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <qcoro/qcorotimer.h>

#include "app/presentation/widgets/ecrans/boutons_actualiser_liste.h"
#include "app/presentation/widgets/ecrans/message_recherche_limitee.h"
#include "tests/platform/attente_erreur.h"

namespace
{
// Waits one turn of the event loop, as a backend read would.
QCoro::Task<void> unTour()
{
    // Suspending here leaves the list in its loading state until the event loop runs again, so a
    // test can look at the busy button before the page arrives.
    QTimer tour;
    tour.setSingleShot(true);
    tour.start(0);
    co_await tour;
}

// A paginated list over the items 1 to `total`, item n dated n seconds after the epoch, newest first.
std::shared_ptr<ListeRestPaginee<int>> listeDe(int total, int* appels)
{
    // The cursor is the number of items already served. With 120 items and pages of 50, the first
    // call gives 120 down to 71 and cursor 50, the second 70 down to 21 and cursor 100, the third
    // 20 down to 1 and cursor 120 with no next page.
    return std::make_shared<ListeRestPaginee<int>>(
        [total, appels](std::optional<Valeur> curseur, int taille) -> QCoro::Task<PageRest<int>> {
            // Counted before the suspension, so a read shows in the total as soon as it starts.
            ++*appels;
            co_await unTour();
            const int debut = curseur ? static_cast<int>(curseur->versEntier()) : 0;
            PageRest<int> page;
            for (int i = debut; i < std::min(total, debut + taille); ++i)
                page.elements << total - i;
            page.curseur = Valeur(debut + page.elements.size());
            // The comparison is strict: a total that ends exactly on a page boundary announces no
            // further page.
            page.suite = debut + taille < total;
            co_return page;
        },
        [](const int& n) { return std::optional(Horodatage(n, 0)); },
        [](const int& n) { return QString::number(n); });
}

// Checks the button idle or busy: icon button shown and enabled, or the progress indicator in its place.
void verifierOccupe(const QWidget& vue, bool occupe)
{
    // Both widgets are looked up by object name, so renaming them in the view breaks this helper.
    // The view must already be shown, as isVisible() is false for a child of a hidden window.
    auto* bouton = vue.findChild<QToolButton*>(QStringLiteral("boutonActualiser"));
    QCOMPARE(bouton->isEnabled(), !occupe);
    QCOMPARE(bouton->isVisible(), !occupe);
    QCOMPARE(vue.findChild<QProgressBar*>(QStringLiteral("indicateurActualisation"))->isVisible(), occupe);
}
} // namespace

class TestVuesListesRest : public QObject
{
    Q_OBJECT

private slots:
    void boutonActualiserPagine();
    void boutonActualiserListe_data();
    void boutonActualiserListe();
    void messageRechercheLimitee_data();
    void messageRechercheLimitee();
};

void TestVuesListesRest::boutonActualiserPagine()
{
    int appels = 0;
    auto liste = listeDe(120, &appels);
    BoutonActualiserPagine vue(liste);
    vue.show();
    auto* bouton = vue.findChild<QToolButton*>(QStringLiteral("boutonActualiser"));
    QCOMPARE(bouton->toolTip(), QStringLiteral("Actualiser"));
    QVERIFY(!bouton->icon().isNull());
    verifierOccupe(vue, false);

    QTest::mouseClick(bouton, Qt::LeftButton);
    // No event loop turn has passed since the click, so the read is still held in unTour.
    verifierOccupe(vue, true);
    QTest::mouseClick(bouton, Qt::LeftButton); // disabled during the load: no second read
    QTRY_VERIFY(!liste->etat().valeur().enCours);
    verifierOccupe(vue, false);
    QCOMPARE(appels, 1);
    QCOMPARE(liste->elements()->size(), 50);

    // A next-page load makes the button busy too.
    auto suite = liste->voirPlus();
    // A QCoro task runs up to its first suspension when called, so the load is already under way
    // here without being awaited.
    verifierOccupe(vue, true);
    QTRY_VERIFY(!liste->etat().valeur().enCours);
    verifierOccupe(vue, false);
}

void TestVuesListesRest::boutonActualiserListe_data()
{
    QTest::addColumn<bool>("avecAction");
    QTest::newRow("sans action: actualise la liste") << false;
    QTest::newRow("avec action: lance l'action") << true;
}

// Runs once per row. With an action, the click must call it and start no read; without one, the
// click must read the list once.
void TestVuesListesRest::boutonActualiserListe()
{
    QFETCH(bool, avecAction);
    int lectures = 0;
    auto liste = std::make_shared<ListeRestRafraichissable<int>>(
        [&lectures]() -> QCoro::Task<ResultatChargement<int>> {
            ++lectures;
            co_await unTour();
            co_return ResultatChargement<int>{{1, 2}, 2, false};
        });
    int actions = 0;
    // An empty std::function stands for "no action given" and selects the refresh.
    BoutonActualiserListe vue(liste, avecAction ? std::function<void()>([&actions] { ++actions; })
                                                : std::function<void()>());
    vue.show();
    auto* bouton = vue.findChild<QToolButton*>(QStringLiteral("boutonActualiser"));
    QCOMPARE(bouton->toolTip(), QStringLiteral("Actualiser"));

    QTest::mouseClick(bouton, Qt::LeftButton);
    QCOMPARE(actions, avecAction ? 1 : 0);
    verifierOccupe(vue, !avecAction);
    // Holds at once in the action row, where the click started no load.
    QTRY_VERIFY(!liste->etat().valeur().enCours);
    QCOMPARE(lectures, avecAction ? 0 : 1);
    verifierOccupe(vue, false);

    // Busy while the list refreshes, whoever started it.
    auto actualisation = liste->actualiser();
    // The refresh comes from the list and not from the button, so both rows must show busy, the
    // one with an action included.
    verifierOccupe(vue, true);
    QTest::mouseClick(bouton, Qt::LeftButton);
    QCOMPARE(actions, avecAction ? 1 : 0);
    QTRY_VERIFY(!liste->etat().valeur().enCours);
    verifierOccupe(vue, false);
}

void TestVuesListesRest::messageRechercheLimitee_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("pagesSuivantes");
    QTest::addColumn<QString>("note");
    QTest::newRow("tout est chargé") << 30 << 0 << QString();
    QTest::newRow("d'autres pages existent")
        << 120 << 0 << QStringLiteral("Recherche limitée aux 50 lignes affichées");
    // The first page and three more give 4 x 50 = 200 lines out of 260, so the note quotes 200
    // while items remain unread.
    QTest::newRow("plafond atteint") << 260 << 3
                                     << QStringLiteral("Recherche limitée aux 200 lignes affichées");
}

void TestVuesListesRest::messageRechercheLimitee()
{
    QFETCH(int, total);
    QFETCH(int, pagesSuivantes);
    QFETCH(QString, note);
    int appels = 0;
    auto liste = listeDe(total, &appels);
    // Declared before the message, its child: the child is destroyed first and leaves its parent,
    // which would otherwise try to delete an object on the stack.
    QWidget ecran;
    MessageRechercheLimitee vue(liste, 0, &ecran);
    ecran.show();
    QVERIFY(!vue.isVisible()); // nothing loaded yet

    attendre(liste->actualiser());
    // Each page is awaited before the next is asked for, since the cursor of one page is where the
    // next begins.
    for (int i = 0; i < pagesSuivantes; ++i)
        attendre(liste->voirPlus());
    vue.definirLignesAffichees(static_cast<int>(liste->elements()->size()));
    // An empty note in the row means that the message must stay hidden.
    QCOMPARE(vue.isVisible(), !note.isEmpty());
    QCOMPARE(vue.text(), note);
}

QTEST_MAIN(TestVuesListesRest)
#include "test_vues_listes_rest.moc"
