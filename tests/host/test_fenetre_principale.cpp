#include <cstdio>
#include <optional>
#include <unistd.h>

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/data/local/appareil_id_service.h"
#include "app/main.h"
#include "app/presentation/demarrage/demarrage_application.h"
#include "app/presentation/fenetre/geometrie_fenetre.h"
#include "host/arguments_entree.h"
#include "host/fenetre_principale.h"
#include "host/win32/placement_dpi.h"
#include "platform/system/connectivite.h"
#include "platform/system/dossiers.h"
#include "platform/system/stockage_securise.h"

using namespace Qt::StringLiterals;

namespace
{

// Content that notes whether its window was still hidden when it painted its first frame.
class ContenuEssai final : public QWidget
{
public:
    using QWidget::QWidget;
    bool peint = false;
    bool fenetreCacheeAuPremierPeint = false;

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!peint)
            fenetreCacheeAuPremierPeint = !window()->isVisible();
        peint = true;
        QPainter(this).fillRect(rect(), Qt::white);
    }
};

// What the test writes on standard error while it lives.
class CaptureErreurStandard final
{
public:
    explicit CaptureErreurStandard(const QString& fichier)
        : m_fichier(fichier)
    {
        std::fflush(stderr);
        m_sauvee = ::dup(STDERR_FILENO);
        std::FILE* f = std::fopen(qPrintable(fichier), "w");
        ::dup2(::fileno(f), STDERR_FILENO);
        std::fclose(f);
    }
    ~CaptureErreurStandard() { rendre(); }
    QString texte()
    {
        rendre();
        QFile f(m_fichier);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private:
    void rendre()
    {
        if (m_sauvee < 0)
            return;
        std::fflush(stderr);
        ::dup2(m_sauvee, STDERR_FILENO);
        ::close(m_sauvee);
        m_sauvee = -1;
    }
    QString m_fichier;
    int m_sauvee = -1;
};

} // namespace

// The talvo program's main window and entry: title, placement, shown with its first frame, the
// application run in it and its exit codes.
class TestFenetrePrincipale final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void argumentsEntree_data();
    void argumentsEntree();
    void placementPourDpi_data();
    void placementPourDpi();
    void montreeAvecSaPremiereImage();
    void fermetureRendZero();
    void demarrageApresLaPremiereImage();
    void premiereVueImpossible();

private:
    OptionsDemarrage options();

    QTemporaryDir m_dossier;
};

void TestFenetrePrincipale::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName(u"talvo-test-fenetre-principale"_s);
    definirDossierDocuments(m_dossier.filePath(u"documents"_s));
    QSettings().clear();
    AppareilIdService::definirPourTests(std::nullopt);
}

void TestFenetrePrincipale::argumentsEntree_data()
{
    QTest::addColumn<QStringList>("ligne");
    QTest::addColumn<QStringList>("attendus");
    QTest::newRow("un argument avec un blanc, puis un autre")
        << QStringList{u"/opt/talvo/talvo"_s, u"a b"_s, u"c"_s} << QStringList{u"a b"_s, u"c"_s};
    QTest::newRow("aucun argument") << QStringList{u"talvo"_s} << QStringList{};
    QTest::newRow("arguments vides gardés")
        << QStringList{u"talvo"_s, QString(), u" "_s} << QStringList{QString(), u" "_s};
}

void TestFenetrePrincipale::argumentsEntree()
{
    QFETCH(QStringList, ligne);
    QFETCH(QStringList, attendus);
    QCOMPARE(::argumentsEntree(ligne), attendus);
}

void TestFenetrePrincipale::placementPourDpi_data()
{
    QTest::addColumn<unsigned>("dpi");
    QTest::addColumn<QRect>("attendu");
    QTest::newRow("100 %") << 96u << QRect(10, 10, 1280, 720);
    QTest::newRow("125 %") << 120u << QRect(12, 12, 1600, 900);
    QTest::newRow("150 %") << 144u << QRect(15, 15, 1920, 1080);
    QTest::newRow("tronqué vers zéro") << 100u << QRect(10, 10, 1333, 750);
}

// The Windows layer's placement (its pure part, built natively).
void TestFenetrePrincipale::placementPourDpi()
{
    QFETCH(unsigned, dpi);
    QFETCH(QRect, attendu);
    const hote_win32::Placement p = hote_win32::placementPourDpi(10, 10, 1280, 720, dpi);
    QCOMPARE(QRect(p.x, p.y, p.largeur, p.hauteur), attendu);
}

// Titled "talvo", placed where the opening geometry says, hidden until its content has painted, then
// shown, and given the application icon after that first frame.
void TestFenetrePrincipale::montreeAvecSaPremiereImage()
{
    QList<QRect> zones{QGuiApplication::primaryScreen()->availableGeometry()};
    FenetrePrincipale fenetre;
    QCOMPARE(fenetre.windowTitle(), u"talvo"_s);
    QCOMPARE(fenetre.geometry(), geometrieOuverture(QRect(), QRect(10, 10, 1280, 720), zones));
    QVERIFY(!fenetre.isVisible());

    auto* contenu = new ContenuEssai(&fenetre);
    contenu->show();
    QVERIFY(!fenetre.isVisible());
    QTRY_VERIFY(fenetre.isVisible());
    QVERIFY(contenu->peint);
    QVERIFY(contenu->fenetreCacheeAuPremierPeint);
    QVERIFY(fenetre.premiereImagePeinte());
    QTRY_VERIFY(!fenetre.windowIcon().isNull());
    QCOMPARE(fenetre.windowIcon().availableSizes().size(), 6);
}

OptionsDemarrage TestFenetrePrincipale::options()
{
    OptionsDemarrage o;
    o.dossierBackend = m_dossier.filePath(u"backend"_s);
    o.creerStockage = [] { return std::unique_ptr<StockageSecurise>(new StockageSecuriseMemoire); };
    o.creerConnectivite = [] { return std::unique_ptr<SourceConnectivite>(new SourceConnectiviteManuelle); };
    return o;
}

// The application runs in the window (the start-up screen, then the root view); closing the window
// ends the event loop with 0.
void TestFenetrePrincipale::fermetureRendZero()
{
    FenetrePrincipale fenetre;
    bool vueRacineVue = false;
    QTimer guet;
    connect(&guet, &QTimer::timeout, &fenetre, [&] {
        if (fenetre.isVisible() && fenetre.findChild<QWidget*>(u"myApp"_s)) {
            vueRacineVue = true;
            fenetre.close();
        }
    });
    guet.start(50);
    QTimer::singleShot(60000, &fenetre, [&fenetre] { fenetre.close(); });
    QCOMPARE(lancerTalvo(fenetre, {u"a b"_s, u"c"_s}, options()), 0);
    QVERIFY(vueRacineVue);
}

namespace
{

// Notes, at a window's first update (its first frame), whether a widget of that name is in it.
class GuetPremiereImage final : public QObject
{
public:
    GuetPremiereImage(QWidget& fenetre, QString nom)
        : m_nom(std::move(nom))
    {
        fenetre.installEventFilter(this);
    }
    std::optional<bool> present;

protected:
    bool eventFilter(QObject* objet, QEvent* evenement) override
    {
        if (evenement->type() == QEvent::UpdateRequest && !present)
            present = objet->findChild<QWidget*>(m_nom) != nullptr;
        return false;
    }

private:
    QString m_nom;
};

} // namespace

// The start's own work comes after the first frame: with an address that fails at once, the first
// frame is still the start-up screen, and the error screen follows.
void TestFenetrePrincipale::demarrageApresLaPremiereImage()
{
    FenetrePrincipale fenetre;
    GuetPremiereImage guet(fenetre, u"erreurDemarrageScreen"_s);
    QTimer fin;
    connect(&fin, &QTimer::timeout, &fenetre, [&fenetre] {
        if (fenetre.findChild<QWidget*>(u"erreurDemarrageScreen"_s))
            fenetre.close();
    });
    fin.start(20);
    QTimer::singleShot(60000, &fenetre, [&fenetre] { fenetre.close(); });
    OptionsDemarrage o = options();
    o.urlBackend = u"pas une adresse"_s;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"Démarrage : L'adresse du serveur"_s));
    QCOMPARE(lancerTalvo(fenetre, {}, std::move(o)), 0);
    QCOMPARE(guet.present, std::optional<bool>(false));
}

// A first view that cannot be made: 1, the message on standard error, and no event loop.
void TestFenetrePrincipale::premiereVueImpossible()
{
    FenetrePrincipale fenetre;
    OptionsDemarrage o = options();
    o.creerEcranDemarrage = []() -> std::unique_ptr<QWidget> { throw std::runtime_error("vue impossible"); };
    int code = -1;
    QString sortie;
    {
        CaptureErreurStandard capture(m_dossier.filePath(u"stderr.txt"_s));
        code = lancerTalvo(fenetre, {}, std::move(o));
        sortie = capture.texte();
    }
    QCOMPARE(code, 1);
    QVERIFY2(sortie.contains(u"Failed to create view controller.\n"_s), qPrintable(sortie));
    QVERIFY(!fenetre.isVisible());
}

QTEST_MAIN(TestFenetrePrincipale)
#include "test_fenetre_principale.moc"
