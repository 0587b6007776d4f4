/*
 * Checks the shop's export centre from its opening state to the stored workbook: period, groups,
 * one export at a time, large volumes, a refused upload and closing midway. One fixture with its
 * backend serves the whole run, while init() gives each test a new shop, so data from one test is
 * not seen by the next. Tests write documents, call ouvrir(), plan the save dialog's answer, then
 * click. Results are looked up in the backend's storage under a name built from the shop, the
 * fixed clock and a file key, so moving the clock between an export and its lookup changes which
 * object is found.
 */
#include <memory>

#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include "app/presentation/screens/exports/centre_export_screen.h"
#include "app/presentation/widgets/exports/flux_export.h"
#include "app/presentation/widgets/money/selecteur_periode.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/services_backend.h"
#include "backend/storage/stockage_fichiers.h"
#include "platform/state/tache_detachee.h"
#include "platform/ui/dialogues.h"
#include "tests/app/stock/fixture_operations_stock.h"
#include "tests/support/capture_ecran.h"
#include "tests/support/lecture_widgets.h"

// The shop's export centre driven offscreen against the real backend, the owner signed in, the save
// dialog answered through its planned path.
class TestCentreExportScreen : public QObject
{
    Q_OBJECT

private slots:
    // The fixture is built once and kept for all the tests; init() only changes the shop.
    void initTestCase()
    {
        m_f = std::make_unique<FixtureOperationsStock>();
        definirOuvreurDossier([](const QString&) {});
    }
    void init()
    {
        oublierReponsesPrevues();
        m_f->nouvelleBoutique();
        m_sortie = std::make_unique<QTemporaryDir>();
    }
    // The screen goes first, then the tasks it left behind are awaited, and only then is the
    // fixture's per-test state ended, as those tasks may still use it.
    void cleanup()
    {
        m_ecran.reset();
        QTRY_COMPARE(tachesDetacheesEnCours(), 0);
        m_f->terminer();
    }

    void ouverture()
    {
        ouvrir();
        // The default period has 31 days, both ends included: 30 days from 2 to 31 May, plus 1
        // June, the day of the fixed clock.
        QCOMPARE(m_ecran->findChild<SelecteurPeriode*>(QStringLiteral("selecteurPeriode"))->texte(),
                 QStringLiteral("02/05/2025 → 01/06/2025"));
        QVERIFY(groupe(0)->isChecked());
        // The first of the five groups starts open and the others closed, which is why tests on
        // other exports click groupe(n) before their button.
        for (int g = 1; g < 5; ++g)
            QVERIFY(!groupe(g)->isChecked());
        QVERIFY(bouton(QStringLiteral("ventes"))->isVisible());
        QVERIFY(!bouton(QStringLiteral("prestations"))->isVisible());
        QCOMPARE(bouton(QStringLiteral("bc_fournisseur"))->text(),
                 QStringLiteral("Exporter les BC fournisseur"));
        // Counts the buttons of all the groups, hidden ones included.
        QCOMPARE(m_ecran->findChildren<QPushButton*>(QRegularExpression(QStringLiteral("^export_"))).size(),
                 16);
        capturerEcran(m_ecran.get(), QStringLiteral("centre_export"));
    }

    void sansDonnees()
    {
        ouvrir();
        bouton(QStringLiteral("ventes"))->click();
        QTRY_COMPARE(message(), QStringLiteral("Aucune donnée à exporter sur cette période."));
        // An empty export stops before the upload, so nothing is left in the storage.
        QVERIFY(!objet(QStringLiteral("ventes")));
    }

    void exportStockeEtEnregistre()
    {
        // The last chosen day is in the period whole.
        m_f->ecrire(QStringLiteral("ventes/v1"),
                    {{QStringLiteral("statut"), QStringLiteral("validee")},
                     {QStringLiteral("date"),
                      Horodatage::depuisQDateTime(QDateTime(QDate(2025, 5, 20), QTime(23, 59)))},
                     {QStringLiteral("num_facture"), QStringLiteral("F-1")},
                     {QStringLiteral("total_ttc"), 1500}});
        ouvrir();
        auto* selecteur = m_ecran->findChild<SelecteurPeriode*>(QStringLiteral("selecteurPeriode"));
        // The signal is emitted in place of the user's choice in the picker, which avoids driving
        // its calendar.
        emit selecteur->periodeChoisie(QDate(2025, 5, 10), QDate(2025, 5, 20));
        QCOMPARE(m_ecran->debut(), QDateTime(QDate(2025, 5, 10), QTime(0, 0)));
        // fin() is the start of the last day, not its end. The sale of 20 May at 23:59 is
        // therefore 23 h 59 min after fin(), and finding it in the workbook proves that the export
        // extends the period to the whole day.
        QCOMPARE(m_ecran->fin(), QDateTime(QDate(2025, 5, 20), QTime(0, 0)));
        const QString enregistre = m_sortie->filePath(QStringLiteral("ventes.xlsx"));
        prevoirCheminEnregistrement(enregistre);
        // One export at a time: the others and the period do nothing meanwhile.
        auto* flux = m_ecran->findChild<FluxExport*>();
        QStringList pendant;
        // The slot runs directly inside the signal, while the export is in progress, so it tries
        // to disturb the flow at moments that a wait from outside could miss.
        connect(flux, &FluxExport::etatChange, this, [&] {
            if (!flux->enCours())
                return;
            // Records "1" for an enabled button and "0" for a disabled one; the checks after the
            // export accept no "1".
            pendant << QString::number(bouton(QStringLiteral("clients"))->isEnabled());
            bouton(QStringLiteral("clients"))->click();
            // This choice must be ignored during the export; debut() is compared below with the 10
            // May chosen before.
            emit selecteur->periodeChoisie(QDate(2025, 1, 1), QDate(2025, 1, 2));
        });
        bouton(QStringLiteral("ventes"))->click();
        QTRY_VERIFY(QFile::exists(enregistre));
        // The lambda refers to local variables and would act again on the second export below, so
        // it is removed as soon as the first file exists.
        disconnect(flux, nullptr, this, nullptr);
        // Without this check the next one would pass on an empty list, that is, if no state change
        // had been seen during the export.
        QVERIFY(!pendant.isEmpty());
        QVERIFY(!pendant.contains(QStringLiteral("1")));
        QCOMPARE(m_ecran->debut(), QDateTime(QDate(2025, 5, 10), QTime(0, 0)));
        QVERIFY(!objet(QStringLiteral("clients")));
        // The file can exist a little before the flow has ended, so the test waits for the buttons
        // to come back before it reads the message.
        QTRY_VERIFY(estActif(bouton(QStringLiteral("clients"))));
        QCOMPARE(message(), QString());
        const std::optional<ObjetStocke> stocke = objet(QStringLiteral("ventes"));
        QVERIFY(stocke);
        QCOMPARE(stocke->typeContenu,
                 QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet"));
        // Expects the header and one row that starts with the invoice number; the file name is
        // relative, hence the working directory set on the process.
        const QString script = QStringLiteral("import openpyxl\n"
                                              "f = openpyxl.load_workbook('ventes.xlsx')['Export']\n"
                                              "r = [[x.value for x in l] for l in f.iter_rows()]\n"
                                              "assert len(r) == 2 and r[1][0] == 'F-1', r\n"
                                              "print('ok')\n");
        QProcess python;
        python.setWorkingDirectory(m_sortie->path());
        python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
        QVERIFY(python.waitForFinished());
        QCOMPARE(python.readAllStandardOutput(), QByteArray("ok\n"));

        // A millisecond later the same export is a second object.
        m_f->horloge().avancerMillisecondes(1);
        // With no path as the answer, no file is saved, yet the object must still be stored: the
        // upload does not depend on the save dialog.
        prevoirCheminEnregistrement(std::nullopt);
        bouton(QStringLiteral("ventes"))->click();
        QTRY_VERIFY(objet(QStringLiteral("ventes")));
        // The clock is now one millisecond later, so an offset of -1 gives the name of the first
        // export, which must still be there beside the second.
        QVERIFY(objet(QStringLiteral("ventes"), -1));
    }

    // The file key can differ from the button's key: the bc_fournisseur button stores an object
    // named with bons_commande_fournisseur. The order is dated at the clock's current time, so it
    // falls in the default period.
    void cleFichierDesBonsCommande()
    {
        m_f->ecrire(QStringLiteral("bons_commande/b1"),
                    {{QStringLiteral("date_creation"),
                      Horodatage::depuisQDateTime(m_f->horloge().maintenantDateTime())},
                     {QStringLiteral("lignes"), Liste{Carte{{QStringLiteral("quantite"), 1}}}}});
        ouvrir();
        prevoirCheminEnregistrement(std::nullopt);
        groupe(2)->click();
        bouton(QStringLiteral("bc_fournisseur"))->click();
        QTRY_VERIFY(objet(QStringLiteral("bons_commande_fournisseur")));
    }

    // The two rows sit on either side of the threshold: 5000 lines go through without a question,
    // 5001 ask for confirmation.
    void volumineux_data()
    {
        QTest::addColumn<int>("lots");
        QTest::addColumn<bool>("question");
        QTest::newRow("5000") << 5000 << false;
        QTest::newRow("5001") << 5001 << true;
    }
    void volumineux()
    {
        QFETCH(int, lots);
        QFETCH(bool, question);
        // One stock document with many lots gives one exported line per lot, so a single write is
        // enough to reach the volume.
        Liste liste;
        for (int i = 0; i < lots; ++i)
            liste.push_back(Carte{{QStringLiteral("qte"), 1}});
        m_f->ecrire(QStringLiteral("stocks/a1"), {{QStringLiteral("lots"), liste}});
        ouvrir();
        groupe(1)->click();
        prevoirCheminEnregistrement(std::nullopt);
        bouton(QStringLiteral("lots_peremption"))->click();
        // No confirmation is answered here. If the dialog opened at 5000 lines, the export would
        // wait on it and the object would not appear in time.
        if (!question) {
            QTRY_VERIFY(objet(QStringLiteral("lots_peremption")));
            return;
        }
        QTRY_VERIFY(m_ecran->findChild<QDialog*>(QStringLiteral("dialogueConfirmation")));
        auto* dialogue = m_ecran->findChild<QDialog*>(QStringLiteral("dialogueConfirmation"));
        QCOMPARE(dialogue->windowTitle(), QStringLiteral("Volume important"));
        QStringList textes;
        for (QLabel* l : dialogue->findChildren<QLabel*>())
            textes << l->text();
        // On failure the texts found in the dialog are printed, which shows a changed wording or
        // count at once.
        QVERIFY2(
            textes.contains(QStringLiteral("Cet export contient 5001 lignes — cela peut générer un fichier "
                                           "volumineux. Voulez-vous continuer ?")),
            qPrintable(textes.join('|')));
        // Cancelling is not an error: the buttons come back, nothing is stored and no message is
        // shown.
        dialogue->findChild<QAbstractButton*>(QStringLiteral("boutonAnnuler"))->click();
        QTRY_VERIFY(estActif(bouton(QStringLiteral("lots_peremption"))));
        QVERIFY(!objet(QStringLiteral("lots_peremption")));
        QCOMPARE(message(), QString());
    }

    void televersementRefuse()
    {
        // An object already at that name: the exports are never overwritten.
        m_f->ecrire(QStringLiteral("clients/c1"), {{QStringLiteral("nom"), QStringLiteral("Awa")}});
        // The clock stands still between this line and the click, so the export computes the same
        // name and meets the object written just below.
        const QString nom = nomObjet(QStringLiteral("clients"));
        m_f->env().backend().serveur().executer([&](ServeurBackend& s) {
            s.services().stockage().ecrire(m_f->env().backend().options().bucket, nom, "x", {});
        });
        ouvrir();
        groupe(3)->click();
        // A path is planned although no file is expected: its absence then shows that the failed
        // upload ended the export before saving, not that the dialog lacked an answer.
        const QString enregistre = m_sortie->filePath(QStringLiteral("clients.xlsx"));
        prevoirCheminEnregistrement(enregistre);
        bouton(QStringLiteral("clients"))->click();
        QTRY_VERIFY(message().startsWith(QStringLiteral("Erreur lors de l'export : ")));
        QVERIFY(!QFile::exists(enregistre));
        oublierReponsesPrevues();
    }

    // The screen is destroyed right after the click, with the export still under way. The work
    // left behind must finish without the screen, and the count of detached tasks must return to
    // zero.
    void fermetureEnCours()
    {
        m_f->ecrire(QStringLiteral("clients/c1"), {{QStringLiteral("nom"), QStringLiteral("Awa")}});
        ouvrir();
        groupe(3)->click();
        prevoirCheminEnregistrement(std::nullopt);
        bouton(QStringLiteral("clients"))->click();
        m_ecran.reset();
        QTRY_COMPARE(tachesDetacheesEnCours(), 0);
    }

private:
    void ouvrir()
    {
        m_ecran = std::make_unique<CentreExportScreen>(m_f->conteneur());
        m_ecran->resize(1366, 768);
        m_ecran->show();
        // Waits for a button of the open group, so that a test can click as soon as this returns.
        QTRY_VERIFY(estVisible(bouton(QStringLiteral("ventes"))));
    }
    QPushButton* bouton(const QString& cle)
    {
        return m_ecran->findChild<QPushButton*>(QStringLiteral("export_") + cle);
    }
    QToolButton* groupe(int g)
    {
        return m_ecran->findChild<QToolButton*>(QStringLiteral("groupeExport%1").arg(g));
    }
    // Gives an empty string when the label is hidden, whatever text it still holds.
    QString message()
    {
        auto* l = m_ecran->findChild<QLabel*>(QStringLiteral("messageExport"));
        return l->isVisible() ? l->text() : QString();
    }
    // The object an export stores now (or decalage milliseconds from now) on the fixed clock.
    QString nomObjet(const QString& cleFichier, qint64 decalage = 0)
    {
        return QStringLiteral("boutiques/%1/exports/%2_%3.xlsx")
            .arg(m_f->boutique())
            .arg(m_f->horloge().maintenant().millisecondes() + decalage)
            .arg(cleFichier);
    }
    // Reads the storage on the server itself, without the client's access path, and returns an
    // empty optional when no object has that name. The result is written through a reference, so
    // this relies on executer() having run the lambda before it returns.
    std::optional<ObjetStocke> objet(const QString& cleFichier, qint64 decalage = 0)
    {
        std::optional<ObjetStocke> trouve;
        const QString nom = nomObjet(cleFichier, decalage);
        const QString bucket = m_f->env().backend().options().bucket;
        m_f->env().backend().serveur().executer(
            [&](ServeurBackend& s) { trouve = s.services().stockage().lire(bucket, nom); });
        return trouve;
    }

    // Declared first and so destroyed last: the screen uses the fixture's container.
    std::unique_ptr<FixtureOperationsStock> m_f;
    std::unique_ptr<CentreExportScreen> m_ecran;
    std::unique_ptr<QTemporaryDir> m_sortie;
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source and not in a header.
QTEST_MAIN(TestCentreExportScreen)
#include "test_centre_export_screen.moc"
