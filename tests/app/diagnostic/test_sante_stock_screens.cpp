/*
 * Seeds article and stock documents into a test backend, opens a stock screen on a container and
 * compares the texts, colours and buttons that the user would see. init() builds a backend, an
 * owner's shop and a container for each test, and the helpers find labels, cards and buttons by
 * object name. The order of calls is seed, open, then poll with QTRY_COMPARE, since a screen fills
 * after it is shown. A container keeps the stock it has read, so a test that changes the data must
 * click "actualiser" or build another container to see the change.
 */
#include <memory>

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <QToolButton>

#include "app/core/providers/active_boutique_provider.h"
#include "app/presentation/screens/diagnostic/articles_dormants_screen.h"
#include "app/presentation/screens/diagnostic/lots_peremption_screen.h"
#include "app/presentation/theme/app_theme.h"
#include "platform/state/conteneur.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/values/horodatage.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/support/capture_ecran.h"

namespace
{
// Every day count in the expected texts is measured from this instant, so moving it changes the
// dates checked in lotsParGroupe().
const QDateTime maintenant(QDate(2025, 3, 5), QTime(10, 0));

// A negative count gives a date in the future: ilYa(181) is 181 days ago, ilYa(-3) is 8 March
// 2025.
Valeur ilYa(int jours)
{
    return Horodatage::depuisQDateTime(maintenant.addDays(-jours));
}
} // namespace

// The dormant-articles and expiring-lots screens over the real backend, the clock fixed.
class TestSanteStockScreens final : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around each of the test slots, so no test sees the
    // documents or cache of another.
    void init();
    void cleanup();

    void dormantsTriesEtFiltres();
    void sansValeurs();
    void lotsParGroupe();
    void libellesEtDates();
    void echecPuisReessai();
    void cacheEtActualiser();
    void accesRestreint();

private:
    // The new screen is built before reset() deletes the previous one. m_ecran owns it, so the
    // returned pointer is good only until the next ouvrir() or reset. show() is needed because the
    // helpers skip widgets that are not visible.
    template <typename E> E* ouvrir()
    {
        auto* ecran = new E(*m_c);
        m_ecran.reset(ecran);
        ecran->resize(1366, 768);
        ecran->show();
        return ecran;
    }
    // prp is the unit cost behind the displayed values: 12 units at 100 read "1 200 FCFA".
    void article(const QString& id, const QString& nom, double prp)
    {
        m_env->session().semer(QStringLiteral("boutiques/%1/articles/%2").arg(m_boutique, id),
                               Carte{{"type", "physique"},
                                     {"infos_generales", Carte{{"nom", nom}}},
                                     {"config_achat", Carte{{"prp_enc", prp}}}});
    }
    // The fields are passed through as given, so that a test can also seed a document that the
    // screen cannot read.
    void stock(const QString& id, const Carte& champs)
    {
        m_env->session().semer(QStringLiteral("boutiques/%1/stocks/%2").arg(m_boutique, id), champs);
    }
    // Leaves the test signed in with these permissions and a fresh container. The active shop and
    // the fixed clock belong to a container, so both have to be given again to the new one.
    void employe(const Carte& permissions)
    {
        m_env->nouvelEmploye(m_boutique, permissions);
        m_c = m_env->nouveauConteneur({horlogeProvider.surchargerParValeur(&m_horloge)});
        m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    }
    // Texts of the visible labels with this object name, in the order of the widget tree, which is
    // how the tests see the sort order.
    QStringList textes(const QString& nom) const;
    // Each card's labels of these names, joined by " | ".
    QStringList cartes(const QString& carte, const QStringList& noms) const;
    void cliquer(const QString& nom);

    // Containers hold a pointer to this clock. It is declared before them, and members are
    // destroyed in reverse order, so it outlives them.
    HorlogeFixe m_horloge{maintenant};
    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_c;
    std::unique_ptr<QWidget> m_ecran;
    QString m_boutique;
};

void TestSanteStockScreens::init()
{
    AppTheme::appliquer();
    m_env = std::make_unique<EnvironnementBoutique>();
    m_boutique = m_env->nouveauProprietaire(QStringLiteral("Boutique"));
    m_c = m_env->nouveauConteneur({horlogeProvider.surchargerParValeur(&m_horloge)});
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
}

void TestSanteStockScreens::cleanup()
{
    // The screen was built on a reference to the container, so it goes first, then the container,
    // then the backend.
    m_ecran.reset();
    m_c.reset();
    m_env.reset();
}

QStringList TestSanteStockScreens::textes(const QString& nom) const
{
    QStringList t;
    // isVisible() is true only when all the parents are shown too, so labels on a hidden panel are
    // left out.
    for (QLabel* l : m_ecran->findChildren<QLabel*>(nom))
        if (l->isVisible())
            t << l->text();
    return t;
}

QStringList TestSanteStockScreens::cartes(const QString& carte, const QStringList& noms) const
{
    QStringList lignes;
    // With an empty list of names this gives one empty string per visible widget, so its size
    // simply counts them.
    for (QWidget* w : m_ecran->findChildren<QWidget*>(carte)) {
        if (!w->isVisible())
            continue;
        QStringList champs;
        for (const QString& nom : noms) {
            // The label is looked up whether visible or not, so "∅" means that the card has no
            // such label at all, not that it is hidden.
            auto* l = w->findChild<QLabel*>(nom);
            champs << (l ? l->text() : QStringLiteral("∅"));
        }
        lignes << champs.join(QStringLiteral(" | "));
    }
    return lignes;
}

void TestSanteStockScreens::cliquer(const QString& nom)
{
    // Clicks the first visible match. QFAIL below returns from this helper only: the test is
    // marked as failed, but the calling function goes on to its next line.
    for (QAbstractButton* b : m_ecran->findChildren<QAbstractButton*>(nom))
        if (b->isVisible()) {
            QTest::mouseClick(b, Qt::LeftButton);
            return;
        }
    QFAIL(qPrintable(QStringLiteral("pas de bouton ") + nom));
}

// By value, largest first; 180 days dark and hidden by the filter, 181 red and kept.
void TestSanteStockScreens::dormantsTriesEtFiltres()
{
    // Sucre is worth 2.5 × 1000 = 2500 and Farine 12 × 100 = 1200, which gives the order of the
    // cards and the total of 3700. Sel, out 30 days ago, must not appear.
    article("a", "Farine", 100);
    article("b", "Sucre", 1000);
    article("c", "Sel", 10);
    stock("a", Carte{{"qte_totale", 12}, {"derniere_sortie", ilYa(181)}});
    stock("b", Carte{{"qte_totale", 2.5}, {"derniere_sortie", ilYa(180)}});
    stock("c", Carte{{"qte_totale", 1}, {"derniere_sortie", ilYa(30)}});
    auto* ecran = ouvrir<ArticlesDormantsScreen>();
    // The count is polled first because loading takes time. Once it is right the cards are there,
    // and plain QCOMPARE is enough for the rest.
    QTRY_COMPARE(textes(QStringLiteral("nombreDormants")), QStringList{"2 article(s) dormant(s)"});
    QCOMPARE(cartes("carteDormant", {"nomArticle", "joursSansSortie", "quantite", "valeur"}),
             (QStringList{"Sucre | 180 jours sans sortie | 2.5 u. en stock | 2 500 FCFA",
                          "Farine | 181 jours sans sortie | 12 u. en stock | 1 200 FCFA"}));
    QCOMPARE(textes(QStringLiteral("totalDormants")), QStringList{"3 700 FCFA"});
    QCOMPARE(textes(QStringLiteral("noteCout")), QStringList{"Stock immobilisé, au prix de revient actuel"});
    // The labels come in card order: index 0 is Sucre at 180 days, index 1 is Farine at 181, one
    // on each side of the limit for red.
    const QList<QLabel*> jours = ecran->findChildren<QLabel*>(QStringLiteral("joursSansSortie"));
    QVERIFY(jours.at(0)->styleSheet().contains(QStringLiteral("#111827")));
    QVERIFY(jours.at(1)->styleSheet().contains(QStringLiteral("#dc2626"), Qt::CaseInsensitive));
    capturerEcran(ecran, QStringLiteral("articles_dormants"));

    cliquer(QStringLiteral("filtre180"));
    QTRY_COMPARE(cartes("carteDormant", {"nomArticle"}), QStringList{"Farine"});
    QCOMPARE(textes(QStringLiteral("nombreDormants")), QStringList{"1 article(s) dormant(s)"});

    // Only articles of 91 to 180 days under the filter.
    stock("a", Carte{{"qte_totale", 12}, {"derniere_sortie", ilYa(91)}});
    // The filter must survive the refresh. Farine is now at 91 days and Sucre still at 180, so
    // neither is over 180 and the message for an empty list names that limit.
    cliquer(QStringLiteral("actualiser"));
    QTRY_COMPARE(textes(QStringLiteral("aucunDormant")),
                 QStringList{"Aucun article sans sortie depuis plus de 180 jours."});
    // Both articles come back under the lower limit, with no further refresh.
    cliquer(QStringLiteral("filtre90"));
    QTRY_COMPARE(cartes("carteDormant", {"nomArticle"}).size(), 2);
}

// With voir_stock only: quantities and days, no value, no total, no cost line; sorted by days.
void TestSanteStockScreens::sansValeurs()
{
    // Sucre would come first by value, 2500 against 1200. Farine comes first here because its 200
    // days exceed 100, which shows that the order does not give away the hidden values.
    article("a", "Farine", 100);
    article("b", "Sucre", 1000);
    stock("a", Carte{{"qte_totale", 12}, {"derniere_sortie", ilYa(200)}});
    // The lot expires in 3 days and serves the second screen. Its own quantity, 2, differs from
    // the stock total of 2.5, so the card shows which of the two is read.
    stock("b", Carte{{"qte_totale", 2.5},
                     {"derniere_sortie", ilYa(100)},
                     {"lots", Liste{Carte{{"num_lot", "L1"}, {"qte", 2}, {"date_exp", ilYa(-3)}}}}});
    employe(Carte{{"stock", Carte{{"voir_stock", true}}}});
    ouvrir<ArticlesDormantsScreen>();
    QTRY_COMPARE(cartes("carteDormant", {"nomArticle", "joursSansSortie", "quantite", "valeur"}),
                 (QStringList{"Farine | 200 jours sans sortie | 12 u. en stock | ∅",
                              "Sucre | 100 jours sans sortie | 2.5 u. en stock | ∅"}));
    QVERIFY(textes(QStringLiteral("totalDormants")).isEmpty());
    QVERIFY(textes(QStringLiteral("noteCout")).isEmpty());

    // Same employee and same container: the lots screen must hide the amounts too.
    ouvrir<LotsPeremptionScreen>();
    QTRY_COMPARE(cartes("carteLot", {"nomArticle", "quantite", "valeur"}), QStringList{"Sucre | 2 u. | ∅"});
    QVERIFY(textes(QStringLiteral("totalLots")).isEmpty());
    QVERIFY(textes(QStringLiteral("noteCout")).isEmpty());
}

// Soonest first under their headings; the bar red up to 7 days, amber after; "Lot —" for a blank number.
void TestSanteStockScreens::lotsParGroupe()
{
    article("a", "Lait", 100);
    // Here a positive count means days left, hence the sign change before ilYa().
    const auto lot = [](const char* numero, int jours) {
        return Valeur(Carte{{"num_lot", numero}, {"qte", 1}, {"date_exp", ilYa(-jours)}});
    };
    // The lots are seeded out of order so that the sort is really tested. L40 lies beyond the 30
    // days covered and is dropped, which leaves four lots.
    stock("a",
          Carte{{"qte_totale", 5},
                {"lots", Liste{lot("L20", 20), lot(" ", 8), lot("L0", 0), lot("L-3", -3), lot("L40", 40)}}});
    auto* ecran = ouvrir<LotsPeremptionScreen>();
    QTRY_COMPARE(textes(QStringLiteral("nombreLots")), QStringList{"4 lot(s) à surveiller"});
    QCOMPARE(textes(QStringLiteral("groupeLots")),
             (QStringList{"Déjà expirés", "7 jours ou moins", "8 à 14 jours", "15 à 30 jours"}));
    // The dates follow from 5 March: 3 days back is the 2nd, 8 days on is the 13th, 20 days on is
    // the 25th. A lot that expires today belongs to the group of 7 days or less, not to the
    // expired ones.
    QCOMPARE(cartes("carteLot", {"numeroLot", "dateExpiration", "joursRestants", "valeur"}),
             (QStringList{"Lot L-3 | Expire le 02/03/2025 | Expiré depuis 3 jours | 100 FCFA",
                          "Lot L0 | Expire le 05/03/2025 | Expire aujourd'hui | 100 FCFA",
                          "Lot — | Expire le 13/03/2025 | 8 jours restants | 100 FCFA",
                          "Lot L20 | Expire le 25/03/2025 | 20 jours restants | 100 FCFA"}));
    // Four lots of 1 unit at 100 each; with L40 it would be 500.
    QCOMPARE(textes(QStringLiteral("totalLots")), QStringList{"400 FCFA"});
    QStringList barres;
    for (QWidget* b : ecran->findChildren<QWidget*>(QStringLiteral("barreLot")))
        barres << b->property("couleur").toString();
    // One bar per lot in card order: -3 and 0 days are red, 8 and 20 amber. The text of the days
    // differs, turning dark and not amber at 8 days, as checked below.
    QCOMPARE(barres, (QStringList{"#dc2626", "#dc2626", "#f2b705", "#f2b705"}));
    const QList<QLabel*> jours = ecran->findChildren<QLabel*>(QStringLiteral("joursRestants"));
    QVERIFY(jours.at(1)->styleSheet().contains(QStringLiteral("#dc2626")));
    QVERIFY(jours.at(2)->styleSheet().contains(QStringLiteral("#111827")));
    capturerEcran(ecran, QStringLiteral("lots_peremption"));
}

void TestSanteStockScreens::libellesEtDates()
{
    // One day, past or left, takes the singular, and zero has a wording of its own. The functions
    // are called directly, without opening a screen.
    const QList<std::pair<qint64, QString>> cas{{-1, "Expiré depuis 1 jour"},
                                                {-3, "Expiré depuis 3 jours"},
                                                {0, "Expire aujourd'hui"},
                                                {1, "1 jour restant"},
                                                {5, "5 jours restants"}};
    for (const auto& [jours, libelle] : cas)
        QCOMPARE(LotsPeremptionScreen::_libelleJours(jours), libelle);
    // An hour late in the evening must still give the same day.
    QCOMPARE(LotsPeremptionScreen::_formaterDate(QDateTime(QDate(2025, 3, 5), QTime(23, 0))),
             QStringLiteral("05/03/2025"));
}

// An unreadable stock document fails the read: the error and "Réessayer", which reads again.
void TestSanteStockScreens::echecPuisReessai()
{
    article("a", "Lait", 100);
    // A text stands where a number is expected, so the document exists but cannot be read as
    // stock.
    stock("a", Carte{{"qte_totale", "beaucoup"}});
    ouvrir<LotsPeremptionScreen>();
    QTRY_COMPARE(textes(QStringLiteral("erreur")),
                 QStringList{"Impossible de charger les lots. Vérifiez votre connexion et réessayez."});
    // The document is readable again but has no lots, so a successful retry ends on the message
    // for an empty list, not on a card.
    stock("a", Carte{{"qte_totale", 1}});
    cliquer(QStringLiteral("reessayer"));
    QTRY_COMPARE(textes(QStringLiteral("aucunLot")),
                 QStringList{"Aucun lot expiré ou proche de la péremption."});

    // A new container: the stock cached by the retry is not there.
    stock("a", Carte{{"qte_totale", "beaucoup"}});
    // The old screen must go before the container it refers to is replaced.
    m_ecran.reset();
    m_c = m_env->nouveauConteneur({horlogeProvider.surchargerParValeur(&m_horloge)});
    m_c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
    ouvrir<ArticlesDormantsScreen>();
    QTRY_COMPARE(
        textes(QStringLiteral("erreur")),
        QStringList{"Impossible de charger les articles dormants. Vérifiez votre connexion et réessayez."});
    // No label names are asked for, so this only counts the visible retry buttons.
    QCOMPARE(cartes("reessayer", {}).size(), 1);
}

// A second screen of the same container shows the cached stock; "Actualiser" reads it again.
void TestSanteStockScreens::cacheEtActualiser()
{
    article("a", "Farine", 100);
    stock("a", Carte{{"qte_totale", 1}, {"derniere_sortie", ilYa(100)}});
    ouvrir<ArticlesDormantsScreen>();
    QTRY_COMPARE(cartes("carteDormant", {"quantite"}), QStringList{"1 u. en stock"});
    // The backend now says 3. The second screen must still show 1, which proves that it took the
    // stock from the container and did not read it again.
    stock("a", Carte{{"qte_totale", 3}, {"derniere_sortie", ilYa(100)}});
    ouvrir<ArticlesDormantsScreen>();
    QTRY_COMPARE(cartes("carteDormant", {"quantite"}), QStringList{"1 u. en stock"});
    cliquer(QStringLiteral("actualiser"));
    QTRY_COMPARE(cartes("carteDormant", {"quantite"}), QStringList{"3 u. en stock"});
}

void TestSanteStockScreens::accesRestreint()
{
    // With both permissions refused the screen shows only the notice. The test grants one of them
    // further down, and sansValeurs() grants the other: either one is enough to open the lots.
    employe(Carte{{"stock", Carte{{"voir_stock", false}}},
                  {"finance", Carte{{"voir_conseils_strategiques", false}}}});
    ouvrir<LotsPeremptionScreen>();
    QTRY_COMPARE(textes(QStringLiteral("accesRestreint")), QStringList{"— Accès restreint —"});
    // The button exists but is hidden, so it is looked up directly and not through a helper that
    // skips hidden widgets.
    QVERIFY(!m_ecran->findChild<QToolButton*>(QStringLiteral("actualiser"))->isVisible());

    // No stock was seeded, so an open screen shows its message for an empty list in place of the
    // notice.
    employe(Carte{{"finance", Carte{{"voir_conseils_strategiques", true}}}});
    ouvrir<LotsPeremptionScreen>();
    QTRY_COMPARE(textes(QStringLiteral("aucunLot")),
                 QStringList{"Aucun lot expiré ou proche de la péremption."});
}

QTEST_MAIN(TestSanteStockScreens)
#include "test_sante_stock_screens.moc"
