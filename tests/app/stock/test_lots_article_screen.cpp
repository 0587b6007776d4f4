/*
 * Opens the lots screen on article a1 and checks its rows, search, empty state and cleanup button
 * as a user would meet them. Data reaches the screen by two routes: a row written straight into
 * the local database, or a server document brought in by the synchronisation. Cleanup takes the
 * second route both ways, since it changes the backend and the list then follows. Each test has
 * its own container and shop, and the shop must be active before the screen opens. The screen
 * updates asynchronously, so most results are waited for.
 */
#include <memory>

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/firestore_sync_service_provider.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/daos/emplacements_dao.h"
#include "app/data/local/daos/stocks_dao.h"
#include "app/presentation/screens/stock/lots_article_screen.h"
#include "platform/state/conteneur.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/dialogues.h"
#include "platform/values/valeur.h"
#include "tests/app/sync/environnement_sync.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/saisie_clavier.h"

// The lots of an article from the cache, and the cleanup of its empty lots through the backend.
class TestLotsArticleScreen : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void sansLots_data();
    void sansLots();
    void lignesEtRecherche();
    void nettoyageDesLotsVides();

private:
    void stockEnCache(const std::optional<QString>& lotsJson);
    void ouvrir();
    QStringList lignes();
    QString message();
    // Looked up for the current container, which changes with each test, so the reference must not
    // be kept from one test to the next.
    AppDatabase& db() { return *m_env->database(*m_conteneur); }

    std::unique_ptr<EnvironnementSync> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    // Holds a reference to the container, hence its place after it: reverse destruction removes
    // the screen first.
    std::unique_ptr<LotsArticleScreen> m_ecran;
    QString m_boutique;
};

void TestLotsArticleScreen::initTestCase()
{
    m_env = std::make_unique<EnvironnementSync>();
}

void TestLotsArticleScreen::init()
{
    // Planned dialog answers are kept outside this class; one left unused by a failed test could
    // otherwise answer a dialog in the next.
    oublierReponsesPrevues();
    m_conteneur = m_env->nouveauConteneur();
    m_boutique = m_env->nouvelleBoutique();
    // The screen is given only an article, so it has to find the shop through the container.
    m_conteneur->ecrire(activeBoutiqueIdProvider, std::optional<QString>(m_boutique));
}

void TestLotsArticleScreen::cleanup()
{
    // The screen goes before the container it refers to.
    m_ecran.reset();
    m_conteneur.reset();
}

// Writes to the local database only, with no server document. An unset argument gives a row
// without lots, which is a different case from the text of an empty list.
void TestLotsArticleScreen::stockEnCache(const std::optional<QString>& lotsJson)
{
    StocksTableCompanion s;
    s.articleId = QStringLiteral("a1");
    s.boutiqueId = m_boutique;
    s.lotsJson = lotsJson;
    attendre(db().stocksDao().upsertStock(s));
}

void TestLotsArticleScreen::ouvrir()
{
    m_ecran =
        std::make_unique<LotsArticleScreen>(*m_conteneur, QStringLiteral("a1"), QStringLiteral("Savon"));
    m_ecran->resize(1366, 768);
    // Needed by the checks as well: isVisible is false for any child of a window that has not been
    // shown.
    m_ecran->show();
}

// Each row's lines, joined by " | ", in the order shown.
QStringList TestLotsArticleScreen::lignes()
{
    QStringList textes;
    for (QWidget* l : m_ecran->findChildren<QWidget*>(QStringLiteral("ligneLot"))) {
        // Skipping hidden rows makes the result the same whether the search hides them or removes
        // them.
        if (!l->isVisible())
            continue;
        QStringList parties;
        for (QLabel* label : l->findChildren<QLabel*>())
            parties << label->text();
        textes << parties.join(QStringLiteral(" | "));
    }
    return textes;
}

QString TestLotsArticleScreen::message()
{
    auto* barre = m_ecran->window()->findChild<BarreMessage*>();
    // Gives an empty string when there is no bar or it is hidden, so callers can poll it before
    // the message appears.
    return barre && barre->isVisible() ? barre->findChild<QLabel*>()->text() : QString();
}

void TestLotsArticleScreen::sansLots_data()
{
    // When this is false no row is written and the lots column is ignored.
    QTest::addColumn<bool>("ligne");
    QTest::addColumn<std::optional<QString>>("lots");
    QTest::newRow("pas de ligne en cache") << false << std::optional<QString>();
    QTest::newRow("ligne sans lots") << true << std::optional<QString>();
    QTest::newRow("liste vide") << true << std::optional<QString>(QStringLiteral("[]"));
}

void TestLotsArticleScreen::sansLots()
{
    QFETCH(bool, ligne);
    QFETCH(std::optional<QString>, lots);
    if (ligne)
        stockEnCache(lots);
    ouvrir();
    QTRY_VERIFY(m_ecran->findChild<QLabel*>(QStringLiteral("aucunLot")));
    QCOMPARE(m_ecran->findChild<QLabel*>(QStringLiteral("aucunLot"))->text(),
             QStringLiteral("Aucun lot enregistré."));
    QVERIFY(m_ecran->findChild<QPushButton*>(QStringLiteral("boutonNettoyerLots"))->isVisible());
}

void TestLotsArticleScreen::lignesEtRecherche()
{
    EmplacementsTableCompanion e;
    e.id = QStringLiteral("e1");
    e.boutiqueId = m_boutique;
    e.site = QStringLiteral("Douala");
    e.warehouse = QStringLiteral("Entrepôt A");
    e.locationNum = QStringLiteral("L01");
    e.estDefaut = false;
    // An inactive location must still be named on the lots stored there.
    e.statut = QStringLiteral("inactif");
    attendre(db().emplacementsDao().upsertEmplacement(e));
    // The second lot has no number and an unreadable date, which is left out of its row rather
    // than shown raw. The third has a quantity of 0, still listed here, and a location missing
    // from the table.
    stockEnCache(QStringLiteral(
        R"([{"num_lot":"L-1","qte":2.5,"date_exp":"2025-06-30T00:00:00.000","emplacement_id":"e1","num_serie":"S9","numero_bl":"BL7"},)"
        R"({"qte":3,"date_exp":"pas une date","emplacement_id":"e1"},)"
        R"({"num_lot":"L-3","qte":0,"emplacement_id":"ailleurs"}])"));
    ouvrir();
    const QStringList attendues{
        QStringLiteral("Lot : L-1 | Qté : 2.5 | Douala / Entrepôt A / L01 | Péremption : 30/06/2025 | N° "
                       "série : S9 | BL : BL7"),
        QStringLiteral("Sans numéro de lot | Qté : 3 | Douala / Entrepôt A / L01"),
        QStringLiteral("Lot : L-3 | Qté : 0 | Emplacement inconnu"),
    };
    QTRY_COMPARE(lignes(), attendues);
    auto* recherche = m_ecran->findChild<QLineEdit*>(QStringLiteral("recherche"));
    QCOMPARE(recherche->placeholderText(), QStringLiteral("Rechercher un lot..."));
    // Typed without accent or capital, it must match "Entrepôt A", which belongs to the first two
    // lots only.
    saisirTexte(recherche, QStringLiteral("entrepot a"));
    QTRY_COMPARE(lignes(), attendues.mid(0, 2));
    // Typing adds to what the field holds, so the earlier search has to be removed first.
    recherche->clear();
    // Matches the replacement label "Emplacement inconnu", so the search also covers text that is
    // not in the lot's data.
    saisirTexte(recherche, QStringLiteral("inconnu"));
    QTRY_COMPARE(lignes(), attendues.mid(2));
}

// Lots of 0, 0 and 5: two removed from the backend, the list follows through the mirror; again, none.
void TestLotsArticleScreen::nettoyageDesLotsVides()
{
    const auto lot = [](const char* num, int qte) {
        return Valeur(Carte{{QStringLiteral("num_lot"), QString::fromLatin1(num)},
                            {QStringLiteral("qte"), qte},
                            {QStringLiteral("emplacement_id"), QStringLiteral("e1")}});
    };
    m_env->ecrireSurServeur(QStringLiteral("boutiques/%1/stocks/a1").arg(m_boutique),
                            Carte{{QStringLiteral("article_id"), QStringLiteral("a1")},
                                  {QStringLiteral("qte_totale"), 5},
                                  {QStringLiteral("lots"), Liste{lot("V1", 0), lot("V2", 0), lot("P", 5)}}});
    // Starts the synchronisation; the lots exist only on the server so far, and the three rows
    // awaited below depend on it.
    m_conteneur->lire(demarrerSyncProvider);
    ouvrir();
    QTRY_COMPARE(lignes().size(), 3);
    // The answer has to be planned before the click that opens the confirmation.
    prevoirReponseConfirmation(false);
    m_ecran->findChild<QPushButton*>(QStringLiteral("boutonNettoyerLots"))->click();
    // A waiting check would pass at once on the unchanged count, so pending events are run before
    // looking.
    QCoreApplication::processEvents();
    QCOMPARE(lignes().size(), 3);

    prevoirReponseConfirmation(true);
    m_ecran->findChild<QPushButton*>(QStringLiteral("boutonNettoyerLots"))->click();
    QTRY_COMPARE(message(), QStringLiteral("2 lot(s) vide(s) supprimé(s)."));
    // Waited for separately from the message, because the shorter list comes back through the
    // synchronisation.
    QTRY_COMPARE(lignes().size(), 1);
    QVERIFY(lignes().first().startsWith(QStringLiteral("Lot : P | Qté : 5")));

    prevoirReponseConfirmation(true);
    m_ecran->findChild<QPushButton*>(QStringLiteral("boutonNettoyerLots"))->click();
    // This text differs from the previous message, so the wait cannot be satisfied by the one
    // already on screen.
    QTRY_COMPARE(message(), QStringLiteral("Aucun lot vide à supprimer."));
}

// Widgets need a full QApplication, which this macro creates.
QTEST_MAIN(TestLotsArticleScreen)
#include "test_lots_article_screen.moc"
