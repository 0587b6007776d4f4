/*
 * Drives the losses screen as a user would, through its period chips and its date dialogue, and
 * reads the results back from the labels on display. Each test gets a new environment, owner, shop
 * and container, puts stock movements straight into the backend's store, opens the screen and
 * waits for the figures, since loading is asynchronous. Widgets are found by object name, so
 * renaming one in the screen breaks these tests. A test that changes user has to build a new
 * container before it opens the screen again.
 */
#include <future>
#include <memory>
#include <thread>

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QDeadlineTimer>
#include <QLabel>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/presentation/screens/diagnostic/pertes_screen.h"
#include "app/presentation/theme/app_theme.h"
#include "app/presentation/widgets/dialogues/dialogue_intervalle_dates.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/store/ecriture.h"
#include "platform/state/conteneur.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/values/horodatage.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/platform/cloud/backend_test_cloud.h"
#include "tests/support/capture_ecran.h"

namespace
{
// A Wednesday.
const QDateTime mercredi(QDate(2025, 3, 5), QTime(10, 0));
} // namespace

// The losses screen over the real backend, the clock fixed.
class TestPertesScreen final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void totauxEtLimite();
    void sansMontants();
    void periodes();
    void intervallePersonnalise();
    void chargementDepasse();
    void accesRestreint();

private:
    // Needs a container from conteneur(). m_ecran owns the screen, so the returned pointer is good
    // until the next ouvrir, conteneur or cleanup.
    PertesScreen* ouvrir()
    {
        auto* ecran = new PertesScreen(*m_c);
        m_ecran.reset(ecran);
        ecran->resize(1366, 768);
        // Has to be shown: textes, cartes and cliquer disregard or refuse widgets that are not
        // visible.
        ecran->show();
        return ecran;
    }
    // Called again after a change of user, so that the screen does not run on the state of the
    // user before.
    void conteneur()
    {
        // The screen was built on the container about to be replaced, so it goes first.
        m_ecran.reset();
        // The container receives the address of m_horloge, so a later fixer also changes the time
        // it sees.
        m_c = m_env->nouveauConteneur({horlogeProvider.surchargerParValeur(&m_horloge)});
        m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    }
    void semer(const QList<std::pair<QString, Carte>>& documents);
    // Takes the lost quantity as a positive number and stores it negative: perte("riz", 3, ...)
    // writes -3, always as breakage.
    Carte perte(const char* article, double qte, const QDateTime& quand) const
    {
        return Carte{{"article_id", article},
                     {"type", "casse"},
                     {"qte", -qte},
                     {"horodatage", Horodatage::depuisQDateTime(quand)}};
    }
    QStringList textes(const QString& nom) const;
    // One text for each visible card, its labels joined in the order of noms.
    QStringList cartes(const QString& carte, const QStringList& noms) const;
    void cliquer(const QString& nom);
    QString puceChoisie() const;

    // Declared before the container that points to it, and therefore destroyed after it.
    HorlogeFixe m_horloge{mercredi};
    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_c;
    std::unique_ptr<PertesScreen> m_ecran;
    QString m_boutique;
};

void TestPertesScreen::init()
{
    AppTheme::appliquer();
    m_horloge.fixer(Horodatage::depuisQDateTime(mercredi));
    m_env = std::make_unique<EnvironnementBoutique>();
    m_boutique = m_env->nouveauProprietaire(QStringLiteral("Boutique"));
    // Comes after the owner, because it makes m_boutique the active shop.
    conteneur();
    // The only article with a document: each riz lost is worth 10, and any other id stands for a
    // deleted article.
    semer({{QStringLiteral("articles/riz"), Carte{{"type", "physique"},
                                                  {"infos_generales", Carte{{"nom", "Riz"}}},
                                                  {"config_achat", Carte{{"prp_enc", 10}}}}}});
}

void TestPertesScreen::cleanup()
{
    // Taken down against the order of construction: the screen uses the container, which came from
    // the environment.
    m_ecran.reset();
    m_c.reset();
    m_env.reset();
}

void TestPertesScreen::semer(const QList<std::pair<QString, Carte>>& documents)
{
    QList<Ecriture> ecritures;
    for (const auto& [chemin, champs] : documents) {
        Ecriture e;
        // Callers give paths relative to the shop, which keeps the new shop's id out of the tests.
        e.chemin = QStringLiteral("boutiques/%1/%2").arg(m_boutique, chemin);
        e.champs = champs;
        ecritures.append(e);
    }
    const QString projet = m_env->session().backend().options().projet;
    // All documents go in with a single commit, so a screen does not load half of a seeded set.
    m_env->session().backend().serveur().executer(
        [&](ServeurBackend& s) { s.magasin().valider(projet, ecritures); });
}

QStringList TestPertesScreen::textes(const QString& nom) const
{
    QStringList t;
    // Hidden labels are left out, and a label that is not there gives an empty list; tests use
    // this to check that a figure is not displayed.
    for (QLabel* l : m_ecran->findChildren<QLabel*>(nom))
        if (l->isVisible())
            t << l->text();
    return t;
}

QStringList TestPertesScreen::cartes(const QString& carte, const QStringList& noms) const
{
    QStringList lignes;
    for (QWidget* w : m_ecran->findChildren<QWidget*>(carte)) {
        if (!w->isVisible())
            continue;
        QStringList champs;
        for (const QString& nom : noms) {
            auto* l = w->findChild<QLabel*>(nom);
            // The sign marks a label the card does not have, which an empty text would not tell
            // apart from a label without content.
            champs << (l ? l->text() : QStringLiteral("∅"));
        }
        lignes << champs.join(QStringLiteral(" | "));
    }
    return lignes;
}

void TestPertesScreen::cliquer(const QString& nom)
{
    auto* b = m_ecran->findChild<QAbstractButton*>(nom);
    // On a missing or hidden button the macro records the failure and leaves this helper before
    // the click, so a null pointer is not used; the calling test goes on.
    QVERIFY2(b && b->isVisible(), qPrintable(nom));
    QTest::mouseClick(b, Qt::LeftButton);
}

QString TestPertesScreen::puceChoisie() const
{
    // Limited to buttons whose name starts with periode, as the screen may have other checkable
    // ones; empty when no chip is chosen.
    for (QAbstractButton* b : m_ecran->findChildren<QAbstractButton*>())
        if (b->objectName().startsWith(QLatin1String("periode")) && b->isChecked())
            return b->objectName();
    return {};
}

// 250 losses and one of an article that is not physical: totals over all, the 200 most recent cards.
void TestPertesScreen::totauxEtLimite()
{
    QList<std::pair<QString, Carte>> mouvements;
    // One unit a minute from 08:00 on 2 March: the last, number 249, falls at 12:09.
    for (int i = 0; i < 250; ++i)
        mouvements.append({QStringLiteral("mouvements_stock/m%1").arg(i),
                           perte("riz", 1, QDateTime(QDate(2025, 3, 2), QTime(8, 0)).addSecs(i * 60))});
    // The most recent loss, of an article without a document, so it must head the list despite its
    // missing name and cost.
    mouvements.append({QStringLiteral("mouvements_stock/x"), perte("ancien", 2.5, mercredi.addSecs(-60))});
    // A sale takes stock out too but is no loss; counted, its 4 units would turn 252.5 into 256.5.
    mouvements.append({QStringLiteral("mouvements_stock/vente"),
                       Carte{{"article_id", "riz"},
                             {"type", "sortie_vente"},
                             {"qte", -4},
                             {"horodatage", Horodatage::depuisQDateTime(mercredi.addSecs(-60))}}});
    semer(mouvements);
    auto* ecran = ouvrir();
    QTRY_COMPARE(textes(QStringLiteral("quantiteTotale")), QStringList{"252.5 unité(s) perdue(s)"});
    // 250 units at 10; the 2.5 units of unknown cost add nothing.
    QCOMPARE(textes(QStringLiteral("valeurTotale")), QStringList{"2 500 FCFA"});
    QCOMPARE(textes(QStringLiteral("noteValeur")), QStringList{"Valeur au prix de revient actuel, hors TVA"});
    // The four origins are listed even when nothing falls under them.
    QCOMPARE(cartes("ligneOrigine", {"origine", "totalOrigine"}),
             (QStringList{"Casse | 252.5 u. · 2 500 FCFA", "Péremption | 0 u. · 0 FCFA",
                          "Autre motif | 0 u. · 0 FCFA", "Ajustements d'inventaire | 0 u. · 0 FCFA"}));
    const QStringList lignes = cartes("carteLignePerte", {"nomArticle", "detail", "quantite", "valeur"});
    // 251 losses were found, yet the totals above cover them all: the limit applies to the cards
    // alone.
    QCOMPARE(lignes.size(), 200);
    QCOMPARE(lignes.front(),
             QStringLiteral("Article supprimé ou non physique | 05/03/2025 09:59 · Casse | 2.5 u. | "
                            "PRP inconnu"));
    // The newest riz, number 249, follows the deleted article's loss, which confirms the
    // descending order.
    QCOMPARE(lignes.at(1), QStringLiteral("Riz | 02/03/2025 12:09 · Casse | 1 u. | 10 FCFA"));
    QCOMPARE(textes(QStringLiteral("noteLimite")), QStringList{"Résultats limités aux 200 plus récents"});
    QCOMPARE(textes(QStringLiteral("periodeTexte")), QStringList{"Du 01/03/2025 au 05/03/2025"});
    QCOMPARE(puceChoisie(), QStringLiteral("periodeMois"));
    // The labels can be filled before the layout has run; waiting for a real height avoids
    // capturing a collapsed panel.
    QTRY_VERIFY(ecran->findChild<QWidget*>(QStringLiteral("totalPertes"))->height() > 0);
    capturerEcran(ecran, QStringLiteral("pertes"));
}

// Without voir_prix_achat_prp the quantities only, the total quantity as main figure.
void TestPertesScreen::sansMontants()
{
    semer({{QStringLiteral("mouvements_stock/m1"), perte("riz", 3, mercredi)}});
    // This right opens the screen but does not give access to purchase prices.
    m_env->nouvelEmploye(m_boutique, Carte{{"finance", Carte{{"voir_tableau_bord_financier", true}}}});
    conteneur();
    ouvrir();
    QTRY_COMPARE(textes(QStringLiteral("quantiteTotale")), QStringList{"3 unité(s) perdue(s)"});
    QVERIFY(textes(QStringLiteral("valeurTotale")).isEmpty());
    QCOMPARE(cartes("ligneOrigine", {"totalOrigine"}).front(), QStringLiteral("3 u."));
    // The card has no value label at all, rather than one left blank.
    QCOMPARE(cartes("carteLignePerte", {"quantite", "valeur"}), QStringList{"3 u. | ∅"});
}

// "Aujourd'hui" up to 23:59:59.999; "Cette semaine" on a Sunday from the Monday.
void TestPertesScreen::periodes()
{
    const QDateTime dimanche(QDate(2025, 3, 9), QTime(10, 0));
    m_horloge.fixer(Horodatage::depuisQDateTime(dimanche));
    // Quantities 1, 2 and 4 give a different sum for each combination, so a total tells exactly
    // which movements were counted.
    semer({{QStringLiteral("mouvements_stock/tard"),
            perte("riz", 1, QDateTime(dimanche.date(), QTime(23, 59, 59, 999)))},
           {QStringLiteral("mouvements_stock/lundi"),
            perte("riz", 2, QDateTime(QDate(2025, 3, 3), QTime(0, 0)))},
           {QStringLiteral("mouvements_stock/avant"),
            perte("riz", 4, QDateTime(QDate(2025, 3, 2), QTime(23, 0)))}});
    ouvrir();
    // The month holds all three: 1 + 2 + 4.
    QTRY_COMPARE(textes(QStringLiteral("quantiteTotale")), QStringList{"7 unité(s) perdue(s)"});
    cliquer(QStringLiteral("periodeJour"));
    QTRY_COMPARE(textes(QStringLiteral("quantiteTotale")), QStringList{"1 unité(s) perdue(s)"});
    QCOMPARE(textes(QStringLiteral("periodeTexte")), QStringList{"Du 09/03/2025 au 09/03/2025"});
    cliquer(QStringLiteral("periodeSemaine"));
    // 1 + 2: Monday at midnight is included, while the Sunday before, though in the same month, is
    // not.
    QTRY_COMPARE(textes(QStringLiteral("quantiteTotale")), QStringList{"3 unité(s) perdue(s)"});
    QCOMPARE(textes(QStringLiteral("periodeTexte")), QStringList{"Du 03/03/2025 au 09/03/2025"});
    QCOMPARE(puceChoisie(), QStringLiteral("periodeSemaine"));
}

// Cancelling keeps chip and period; a confirmed range becomes the period.
void TestPertesScreen::intervallePersonnalise()
{
    // February lies outside the default period, so the screen starts empty and the 5 units can
    // only come from the range chosen later.
    semer({{QStringLiteral("mouvements_stock/fevrier"),
            perte("riz", 5, QDateTime(QDate(2025, 2, 10), QTime(9, 0)))}});
    auto* ecran = ouvrir();
    QTRY_COMPARE(textes(QStringLiteral("aucunePerte")), QStringList{"Aucune perte sur cette période."});
    cliquer(QStringLiteral("periodePersonnalisee"));
    QTRY_VERIFY(ecran->dialogue());
    QCOMPARE(ecran->dialogue()->premiereDate(), QDate(2020, 1, 1));
    QCOMPARE(ecran->dialogue()->derniereDate(), QDate(2100, 1, 1));
    ecran->dialogue()->reject();
    QTRY_VERIFY(!ecran->dialogue());
    // The click on the custom chip must not stay in effect once the dialogue is dismissed.
    QCOMPARE(puceChoisie(), QStringLiteral("periodeMois"));
    QCOMPARE(ecran->debut(), QDate(2025, 3, 1));

    cliquer(QStringLiteral("periodePersonnalisee"));
    QTRY_VERIFY(ecran->dialogue());
    ecran->dialogue()
        ->findChild<QCalendarWidget*>(QStringLiteral("calendrierDebut"))
        ->setSelectedDate(QDate(2025, 2, 1));
    ecran->dialogue()
        ->findChild<QCalendarWidget*>(QStringLiteral("calendrierFin"))
        ->setSelectedDate(QDate(2025, 2, 28));
    ecran->dialogue()->accept();
    QTRY_COMPARE(textes(QStringLiteral("quantiteTotale")), QStringList{"5 unité(s) perdue(s)"});
    QCOMPARE(textes(QStringLiteral("periodeTexte")), QStringList{"Du 01/02/2025 au 28/02/2025"});
    QCOMPARE(puceChoisie(), QStringLiteral("periodePersonnalisee"));
}

// "Cette année" chosen while the month's load is held back on the backend: only the year's losses end on
// screen.
void TestPertesScreen::chargementDepasse()
{
    // One loss in the month and two more units in January: 1 means the month's result, 3 the
    // year's.
    semer({{QStringLiteral("mouvements_stock/mars"),
            perte("riz", 1, QDateTime(QDate(2025, 3, 3), QTime(9, 0)))},
           {QStringLiteral("mouvements_stock/janvier"),
            perte("riz", 2, QDateTime(QDate(2025, 1, 10), QTime(9, 0)))}});
    ouvrir();
    // The first load has to be over before the backend is held, otherwise it would be a third one
    // in the race.
    QTRY_COMPARE(textes(QStringLiteral("quantiteTotale")), QStringList{"1 unité(s) perdue(s)"});
    std::promise<void> liberation;
    std::promise<void> retenu;
    // The closure blocks until liberation is set, which this thread does further down; waiting for
    // it here would leave nobody to set it.
    std::thread retenue([&] {
        m_env->session().backend().serveur().executer([&](ServeurBackend&) {
            retenu.set_value();
            liberation.get_future().wait();
        });
    });
    // Clicks start only once the backend is known to be held, so neither load can be answered
    // early.
    retenu.get_future().wait();
    cliquer(QStringLiteral("periodeMois"));
    cliquer(QStringLiteral("periodeAnnee"));
    liberation.set_value();
    // The thread has to be joined before it goes out of scope, or the program terminates. A check
    // macro of this test placed between its start and this line could return early and cause just
    // that.
    retenue.join();
    // Event after event until the year shows: the month's figures never do.
    QStringList vus;
    const QStringList annee{"3 unité(s) perdue(s)"};
    QDeadlineTimer limite(10000);
    while (textes(QStringLiteral("quantiteTotale")) != annee && !limite.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        // Sampled after each round of events, to catch a figure that shows only briefly. The 1
        // displayed before the clicks must be gone by the first sample too.
        vus << textes(QStringLiteral("quantiteTotale"));
    }
    QCOMPARE(textes(QStringLiteral("quantiteTotale")), annee);
    QVERIFY2(!vus.contains(QStringLiteral("1 unité(s) perdue(s)")), qPrintable(vus.join(u',')));
    QCOMPARE(textes(QStringLiteral("periodeTexte")), QStringList{"Du 01/01/2025 au 05/03/2025"});
}

void TestPertesScreen::accesRestreint()
{
    // The right to see purchase prices does not open the screen by itself, and the period chips
    // are then not created either.
    m_env->nouvelEmploye(m_boutique, Carte{{"stock", Carte{{"voir_prix_achat_prp", true}}}});
    conteneur();
    ouvrir();
    QTRY_COMPARE(textes(QStringLiteral("accesRestreint")), QStringList{"— Accès restreint —"});
    QVERIFY(!m_ecran->findChild<QAbstractButton*>(QStringLiteral("periodeMois")));

    // The strategic advice right is enough, just as the dashboard right is in sansMontants; the
    // empty-period message shows that the content was loaded.
    m_env->nouvelEmploye(m_boutique, Carte{{"finance", Carte{{"voir_conseils_strategiques", true}}}});
    conteneur();
    ouvrir();
    QTRY_COMPARE(textes(QStringLiteral("aucunePerte")), QStringList{"Aucune perte sur cette période."});
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestPertesScreen)
#include "test_pertes_screen.moc"
