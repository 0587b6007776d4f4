/*
 * Drives the pairing screen from search to printed receipt, with a file standing for the printer.
 * The USB source sits behind a door, Porte, so that a test decides when the search may go on and
 * can check the screen while it is still running. init() gives each test an empty storage and a
 * new discovery. The container hands both to the screen, and the test keeps its own access to them
 * to check what was saved. cleanup() opens the door again so that no search stays suspended.
 */
#include <QCoroSignal>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "app/core/providers/active_boutique_provider.h"
#include "app/core/providers/impression_providers.h"
#include "app/core/services/documents/imprimante_locale_service.h"
#include "app/core/services/documents/thermal_print_service_native.h"
#include "app/data/models/caisse/app_infos_facturation.h"
#include "app/data/models/reference/app_devise.h"
#include "app/data/models/ventes/app_vente_resume.h"
#include "app/presentation/screens/documents/appairage_imprimante_screen_native.h"
#include "app/presentation/theme/app_theme.h"
#include "platform/printers/decouverte_imprimantes.h"
#include "platform/printers/service_imprimantes.h"
#include "platform/printers/source_ble.h"
#include "platform/printers/source_usb.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/stockage_securise.h"
#include "platform/ui/barre_message.h"
#include "platform/values/valeur.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/port_ferme.h"

// Holds a search until the test opens it.
class Porte final : public QObject
{
    Q_OBJECT

public:
    // The flag is set before the signal, so code woken by it already finds the door open.
    void ouvrir()
    {
        m_ouverte = true;
        emit ouverte();
    }
    // Emits nothing: it holds back the next search and does not touch one that has already passed.
    void fermer() { m_ouverte = false; }
    bool estOuverte() const { return m_ouverte; }

signals:
    void ouverte();

private:
    bool m_ouverte = false;
};

// The real USB source (and so the file printer) behind a door, with two more printers of the test: a
// network printer on a closed loopback port and a printer without name.
class SourceUsbEssai final : public SourceDecouverte
{
public:
    // The port behind this address refuses connections, which gives the test a printer that is
    // listed but cannot be paired.
    SourceUsbEssai(Porte& porte, QString adresseFermee)
        : m_porte(porte)
        , m_autres{PoigneeImprimante(
                       adresseFermee, ConnexionImprimante::reseau, QStringLiteral("Imprimante réseau")),
                   PoigneeImprimante(QStringLiteral("sans-nom"), ConnexionImprimante::usb, QString())}
    {
    }

    // Each report from the real source gets the two extra printers added. The lambda copies the
    // callback and the list, so it can still be called after this coroutine has ended.
    QCoro::Task<> demarrer(Rapport rapport) override
    {
        m_rapport = [rapport, autres = m_autres](QList<PoigneeImprimante> liste) { rapport(liste + autres); };
        // An empty report before the door lists the extra printers alone, while the search is
        // still going on.
        if (m_avantPorte)
            m_rapport({});
        // The flag is checked first because the signal is not repeated: waiting at a door already
        // open would never end.
        if (!m_porte.estOuverte())
            co_await qCoro(&m_porte, &Porte::ouverte);
        QCoro::Task<> usb = m_usb.demarrer(m_rapport);
        co_await std::move(usb);
    }
    // Stops the USB source but does not wake a search waiting at the door; cleanup() does that.
    void arreter() override { m_usb.arreter(); }

    // Public so that a test can send a report itself, even after the screen is gone.
    Rapport m_rapport;
    bool m_avantPorte = false;

private:
    Porte& m_porte;
    QList<PoigneeImprimante> m_autres;
    SourceUsb m_usb;
};

namespace
{

// The amounts agree: 2 × 500 = 1000, paid in full in cash. Each call builds an equal sale, so the
// receipt printed and the one expected can be compared byte for byte.
AppVenteResume vente()
{
    AppVenteResume v;
    v.numFacture = QStringLiteral("F-1");
    v.date = QDateTime(QDate(2024, 3, 5), QTime(7, 4));
    v.totalTtc = 1000;
    v.lignes = {Carte{{"nom_article", "Pain"}, {"qte", 2}, {"prix_unitaire", 500}}};
    v.paiements = {Carte{{"mode", "especes"}, {"montant", 1000}}};
    return v;
}

QListWidgetItem* ligne(QListWidget* liste, const QString& nom)
{
    for (int i = 0; i < liste->count(); ++i)
        if (liste->item(i)->text() == nom)
            return liste->item(i);
    return nullptr;
}

// List rows are not widgets, so the click goes to the viewport at the centre of the row's
// rectangle.
void toucher(QListWidget* liste, const QString& nom)
{
    QListWidgetItem* item = ligne(liste, nom);
    QVERIFY(item);
    QTest::mouseClick(liste->viewport(), Qt::LeftButton, {}, liste->visualItemRect(item).center());
}

} // namespace

// The pairing screen with the file printer, over the real USB and Bluetooth LE sources of this machine.
class TestAppairageImprimante final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void appairerPuisImprimer();
    void arreterEtRelancer();
    void sansBoutiqueActive();

private:
    std::unique_ptr<Conteneur> conteneur(bool avecBoutique);
    // The same path serves three times: as the printer's output, as part of its saved id and as
    // the file read back.
    QString cheminFichier() const { return m_dossier.filePath(QStringLiteral("tickets.bin")); }

    QTemporaryDir m_dossier;
    Porte m_porte;
    PortFerme m_portFerme;
    StockageSecuriseMemoire m_stockage;
    std::shared_ptr<DecouverteImprimantes> m_decouverte;
    std::shared_ptr<SourceUsbEssai> m_source;
};

void TestAppairageImprimante::initTestCase()
{
    AppTheme::appliquer();
    // Set before any source is created or started, so that the file printer is there from the
    // first search.
    qputenv("TALVO_IMPRIMANTE_FICHIER", cheminFichier().toUtf8());
}

void TestAppairageImprimante::init()
{
    m_porte.fermer();
    // Assigned in place: the pairing of the previous test is gone, while the object that the
    // services refer to stays the same.
    m_stockage = StockageSecuriseMemoire();
    m_source = std::make_shared<SourceUsbEssai>(m_porte, m_portFerme.adresse());
    m_decouverte = std::make_shared<DecouverteImprimantes>();
    m_decouverte->enregistrerSource(ConnexionImprimante::usb, m_source);
    m_decouverte->enregistrerSource(ConnexionImprimante::ble, std::make_shared<SourceBle>());
}

void TestAppairageImprimante::cleanup()
{
    // A search still waiting at the door would keep its detached task alive, and the count below
    // would not reach 0.
    m_porte.ouvrir();
    QTRY_COMPARE(tachesDetacheesEnCours(), 0);
}

std::unique_ptr<Conteneur> TestAppairageImprimante::conteneur(bool avecBoutique)
{
    auto c = std::make_unique<Conteneur>(std::vector<Surcharge>{
        decouverteImprimantesProvider.surchargerParValeur(m_decouverte),
        imprimanteLocaleServiceProvider.surchargerParValeur(
            std::make_shared<ImprimanteLocaleService>(m_stockage)),
    });
    // The shop id is part of the storage key, here "imprimante_thermique_b1".
    if (avecBoutique)
        c->ecrire(activeBoutiqueIdProvider, std::optional<QString>(QStringLiteral("b1")));
    return c;
}

void TestAppairageImprimante::appairerPuisImprimer()
{
    const std::unique_ptr<Conteneur> c = conteneur(true);
    // Besides silencing the message, ignoreMessage() fails the test if it does not come, so this
    // test expects a machine without usable Bluetooth.
    QTest::ignoreMessage(QtDebugMsg,
                         QRegularExpression("^Bluetooth indisponible ou désactivé sur cet appareil : .+"));
    QWidget fenetre;
    fenetre.resize(1366, 768);
    auto* ecran = new AppairageImprimanteScreen(*c, &fenetre);
    ecran->resize(fenetre.size());
    fenetre.show();
    auto* etat = ecran->findChild<QLabel*>(QStringLiteral("etatListe"));
    auto* bouton = ecran->findChild<QPushButton*>(QStringLiteral("boutonRecherche"));
    auto* liste = ecran->findChild<QListWidget*>(QStringLiteral("listeImprimantes"));
    auto* panneau = ecran->findChild<QWidget*>(QStringLiteral("panneauImprimante"));
    auto* erreur = ecran->findChild<QLabel*>(QStringLiteral("erreurImprimantes"));
    // The door is still closed, so the screen can be checked in the middle of its search.
    QCOMPARE(etat->text(), QStringLiteral("Recherche en cours..."));
    QCOMPARE(bouton->text(), QStringLiteral("Arrêter la recherche"));
    QVERIFY(!panneau->isVisible());

    m_porte.ouvrir();
    QTRY_COMPARE(bouton->text(), QStringLiteral("Rechercher à nouveau"));
    QCOMPARE(liste->count(), 2); // the printer without name is left out
    QVERIFY(ligne(liste, "Imprimante fichier") && ligne(liste, "Imprimante réseau"));
    QVERIFY(!etat->isVisible() && !erreur->isVisible());

    // A printer is saved only once the connection has worked: the refused one leaves an error, an
    // empty storage and no panel.
    toucher(liste, "Imprimante réseau");
    QTRY_VERIFY(erreur->isVisible());
    QVERIFY(erreur->text().startsWith(QStringLiteral("Erreur de connexion : ")));
    QVERIFY(m_stockage.contenu().isEmpty());
    QVERIFY(!panneau->isVisible());

    // Pairing the second printer must also clear the error left by the first.
    toucher(liste, "Imprimante fichier");
    QTRY_VERIFY(panneau->isVisible());
    QCOMPARE(m_stockage.contenu().value(QStringLiteral("imprimante_thermique_b1")),
             QStringLiteral(R"({"id":"fichier:%1","nom":"Imprimante fichier","connexion":"USB"})")
                 .arg(cheminFichier()));
    QCOMPARE(ecran->findChild<QLabel*>(QStringLiteral("nomImprimanteAppareil"))->text(),
             QStringLiteral("Imprimante fichier"));
    // The row carries a flag in this role, which is true once its printer is paired.
    QVERIFY(ligne(liste, "Imprimante fichier")->data(Qt::UserRole + 2).toBool());
    QVERIFY(!erreur->isVisible());
    QCOMPARE(fenetre.findChild<BarreMessage*>()->texte(),
             QStringLiteral("Imprimante \"Imprimante fichier\" configurée sur cet appareil."));
    QTest::qWait(50); // the list lays its rows out on the next turn of the event loop
    capturerEcran(&fenetre, QStringLiteral("appairage_imprimante"));

    // The paired printer takes exactly that receipt's bytes.
    ThermalPrintService impression(m_stockage, *c->lire(serviceImprimantesProvider));
    AppDevise devise;
    devise.code = "XAF";
    devise.symbole = "FCFA";
    // The service is given no printer: it finds the paired one in the shared storage under the
    // shop's id.
    QVERIFY(attendre(impression.imprimer("b1", devise, {}, "Chez Awa", "Awa", std::nullopt, vente())).succes);
    QFile fichier(cheminFichier());
    QVERIFY(fichier.open(QIODevice::ReadOnly));
    QCOMPARE(fichier.readAll(), attendre(ThermalPrintService::_genererBytesTicket(
                                    devise, {}, "Chez Awa", "Awa", std::nullopt, vente())));

    // The panel goes at once, the stored entry a little later, hence QVERIFY for one and
    // QTRY_VERIFY for the other.
    QTest::mouseClick(ecran->findChild<QPushButton*>(QStringLiteral("retirerImprimante")), Qt::LeftButton);
    QVERIFY(!panneau->isVisible());
    QTRY_VERIFY(m_stockage.contenu().isEmpty());
    // With the entry removed, the same call must answer with a message and not print to the last
    // printer used.
    QCOMPARE(
        attendre(impression.imprimer("b1", devise, {}, "Chez Awa", "Awa", std::nullopt, vente())).message,
        std::optional<QString>("Aucune imprimante thermique configurée sur cet appareil."));

    // Closing stops the discovery: a late report changes nothing.
    delete ecran;
    // This calls the callback kept from the search after the screen has been deleted; reaching the
    // end without a crash is the check.
    m_source->m_rapport({});
}

void TestAppairageImprimante::arreterEtRelancer()
{
    m_porte.ouvrir();
    const std::unique_ptr<Conteneur> c = conteneur(true);
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Bluetooth indisponible"));
    AppairageImprimanteScreen ecran(*c);
    auto* bouton = ecran.findChild<QPushButton*>(QStringLiteral("boutonRecherche"));
    auto* liste = ecran.findChild<QListWidget*>(QStringLiteral("listeImprimantes"));
    QTRY_COMPARE(liste->count(), 2);

    // A new search empties the list, then the first results come while it still searches.
    m_porte.fermer();
    // The early report holds the network printer and the nameless one, which is left out. A count
    // of 1 thus shows that the two rows of the first search were cleared.
    m_source->m_avantPorte = true;
    QTest::mouseClick(bouton, Qt::LeftButton);
    QCOMPARE(bouton->text(), QStringLiteral("Arrêter la recherche"));
    QCOMPARE(liste->count(), 1);
    QTest::mouseClick(bouton, Qt::LeftButton);
    QCOMPARE(bouton->text(), QStringLiteral("Rechercher à nouveau"));
    QCOMPARE(liste->count(), 1); // stopping keeps the list
    // The screen is never shown in this test, so isVisible() would be false in any case;
    // isVisibleTo() tells whether the label itself is hidden.
    QVERIFY(!ecran.findChild<QLabel*>(QStringLiteral("etatListe"))->isVisibleTo(&ecran));
}

void TestAppairageImprimante::sansBoutiqueActive()
{
    m_porte.ouvrir();
    const std::unique_ptr<Conteneur> c = conteneur(false);
    QTest::ignoreMessage(QtDebugMsg, QRegularExpression("^Bluetooth indisponible"));
    AppairageImprimanteScreen ecran(*c);
    ecran.resize(800, 600);
    ecran.show();
    auto* liste = ecran.findChild<QListWidget*>(QStringLiteral("listeImprimantes"));
    QTRY_COMPARE(liste->count(), 2);
    QVERIFY(!ecran.findChild<QWidget*>(QStringLiteral("panneauImprimante"))->isVisible());
    toucher(liste, "Imprimante fichier");
    // Nothing is expected to happen, so there is no condition to poll. The pause gives a save time
    // to show up before the storage is checked.
    QTest::qWait(50);
    QVERIFY(m_stockage.contenu().isEmpty());
    QVERIFY(!ecran.findChild<QWidget*>(QStringLiteral("panneauImprimante"))->isVisible());
}

QTEST_MAIN(TestAppairageImprimante)
#include "test_appairage_imprimante.moc"
