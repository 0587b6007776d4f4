/*
 * Drives the operators' export centre with three kinds of account and checks what each can do:
 * export commissions, get a message for an empty period, or be refused. Each test gets its own
 * environment, signs an account in, then calls ouvrir(), which builds the container on the fixed
 * clock and the screen on that container. An export is followed from the button to the stored
 * object and the saved file, whose names and bytes are compared. The calls run asynchronously, so
 * the tests wait on visible effects, and cleanup() lets detached tasks end before the objects
 * below them go.
 */
#include <memory>

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app/presentation/screens/exports/centre_export_admin_screen.h"
#include "app/presentation/theme/app_theme.h"
#include "platform/state/conteneur.h"
#include "platform/state/tache_detachee.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/ui/dialogues.h"
#include "tests/app/boutique/environnement_boutique.h"
#include "tests/app/session/session_backend.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"

// The operators' export centre offscreen against the real backend, the clock fixed, the save dialog
// answered through its planned path.
class TestCentreExportAdminScreen final : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        // The theme is applied once for the process, and the folder opener is replaced by one that
        // does nothing, so a saved export opens no file manager during the run.
        AppTheme::appliquer();
        definirOuvreurDossier([](const QString&) {});
    }
    void init()
    {
        // A planned answer that a previous test did not use would otherwise be taken by the next
        // dialog.
        oublierReponsesPrevues();
        m_env = std::make_unique<EnvironnementBoutique>();
        m_sortie = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        // The order matters: the screen refers to the container, and a task detached from it may
        // still be running when it closes. The container and then the environment with its backend
        // are released once no task is left.
        m_ecran.reset();
        QTRY_COMPARE(tachesDetacheesEnCours(), 0);
        m_conteneur.reset();
        m_env.reset();
    }
    void exportStocke();
    void periodeVide();
    void accesRestreint();

private:
    // To be called after the data is seeded and the account signed in, since the screen is shown
    // at once. The container receives the address of m_horloge, which as a member outlives it.
    void ouvrir()
    {
        m_conteneur = m_env->nouveauConteneur({horlogeProvider.surchargerParValeur(&m_horloge)});
        m_ecran = std::make_unique<CentreExportAdminScreen>(*m_conteneur);
        m_ecran->resize(1366, 768);
        m_ecran->show();
    }
    // Returns null when there is no such button; a hidden button is found all the same.
    QPushButton* bouton(const QString& cle)
    {
        return m_ecran->findChild<QPushButton*>(QStringLiteral("export_") + cle);
    }
    // A hidden label reads as an empty string, so comparing with QString() means that no message
    // is shown to the user.
    QString message()
    {
        auto* l = m_ecran->findChild<QLabel*>(QStringLiteral("messageExport"));
        return l->isVisible() ? l->text() : QString();
    }

    // Fixes both the current day, which the seeded movement of 20 March precedes, and the
    // milliseconds that start the stored object's name.
    HorlogeFixe m_horloge{QDateTime(QDate(2026, 3, 31), QTime(10, 0))};
    // Members are destroyed in reverse order, so the screen goes before the container, and the
    // container before the environment, even without cleanup().
    std::unique_ptr<EnvironnementBoutique> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    std::unique_ptr<CentreExportAdminScreen> m_ecran;
    std::unique_ptr<QTemporaryDir> m_sortie;
};

// A success stores one object under plateforme/exports with the file key, whose amounts openpyxl reads as
// numbers, then hands it to the save dialog under the file key.
void TestCentreExportAdminScreen::exportStocke()
{
    SessionBackend& s = m_env->session();
    s.semer(QStringLiteral("reseau/d1"), Carte{{"nom", "Dealer Un"}, {"type", "dealer"}});
    s.semer(QStringLiteral("reseau/d1/mouvements_wallet/m1"),
            Carte{{"type", "commission_creation"},
                  {"montant_enc", 1500},
                  {"date", Horodatage::depuisQDateTime(QDateTime(QDate(2026, 3, 20), QTime(9, 0)))}});
    s.connecterNouveauCompte(Carte{{"supra_admin", true}});
    ouvrir();
    // The button is tested for null first, as the macro evaluates this again and again until it
    // holds or the time runs out.
    QTRY_VERIFY(bouton(QStringLiteral("boutiques")) && bouton(QStringLiteral("boutiques"))->isVisible());
    QVERIFY(!bouton(QStringLiteral("commissions"))->isVisible());
    // The count includes the buttons of closed groups, which exist but are hidden.
    QCOMPARE(m_ecran->findChildren<QPushButton*>(QRegularExpression(QStringLiteral("^export_"))).size(), 6);
    capturerEcran(m_ecran.get(), QStringLiteral("centre_export_admin"));
    m_ecran->findChild<QToolButton*>(QStringLiteral("groupeExport1"))->click();
    QCOMPARE(bouton(QStringLiteral("commissions"))->text(),
             QStringLiteral("Exporter les commissions versées"));

    // The path must be planned before the click, because the save dialog takes its answer from
    // there.
    const QString enregistre = m_sortie->filePath(QStringLiteral("commissions_versees.xlsx"));
    prevoirCheminEnregistrement(enregistre);
    bouton(QStringLiteral("commissions"))->click();
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(enregistre), 15000);
    QCOMPARE(message(), QString());
    // The clock does not move, so the name computed here after the export is the one the export
    // used.
    const QString nom = QStringLiteral("plateforme/exports/%1_commissions_versees.xlsx")
                            .arg(m_horloge.maintenant().millisecondes());
    const std::optional<QByteArray> stocke = m_env->fichierStocke(nom);
    QVERIFY(stocke);
    QFile fichier(enregistre);
    QVERIFY(fichier.open(QIODevice::ReadOnly));
    QCOMPARE(fichier.readAll(), *stocke);
    // One header row and one data row are expected. Python finds '1500' different from 1500, so an
    // amount written as text fails the assertion.
    const QString script =
        QStringLiteral("import openpyxl\n"
                       "f = openpyxl.load_workbook('commissions_versees.xlsx')['Export']\n"
                       "r = [[x.value for x in l] for l in f.iter_rows()]\n"
                       "assert len(r) == 2 and r[1][0] == 'Dealer Un' and r[1][3] == 1500, r\n"
                       "print('ok')\n");
    QProcess python;
    python.setWorkingDirectory(m_sortie->path());
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
    QVERIFY(python.waitForFinished());
    // A failed assertion or a missing module writes to the error output and leaves this one empty,
    // so comparing with "ok" covers those cases too.
    QCOMPARE(python.readAllStandardOutput(), QByteArray("ok\n"));
}

// No movement is seeded, so the fees export has no rows and must end with the message instead of a
// file.
void TestCentreExportAdminScreen::periodeVide()
{
    m_env->session().connecterNouveauCompte(Carte{{"admin_delegue", true}});
    ouvrir();
    QTRY_VERIFY(bouton(QStringLiteral("frais")));
    m_ecran->findChild<QToolButton*>(QStringLiteral("groupeExport1"))->click();
    QTRY_VERIFY(estVisible(bouton(QStringLiteral("frais"))));
    bouton(QStringLiteral("frais"))->click();
    QTRY_COMPARE_WITH_TIMEOUT(message(), QStringLiteral("Aucune donnée à exporter."), 15000);
}

// An owner's account has no operator claim here: the state label replaces the export buttons,
// which are still created but stay hidden.
void TestCentreExportAdminScreen::accesRestreint()
{
    m_env->nouveauProprietaire(QStringLiteral("Boutique"));
    ouvrir();
    auto* etat = m_ecran->findChild<QLabel*>(QStringLiteral("etatCentreExportAdmin"));
    QTRY_VERIFY_WITH_TIMEOUT(etat->isVisible(), 15000);
    QCOMPARE(etat->text(), QStringLiteral("— Accès restreint —"));
    QVERIFY(!bouton(QStringLiteral("boutiques"))->isVisible());
}

QTEST_MAIN(TestCentreExportAdminScreen)
#include "test_centre_export_admin_screen.moc"
