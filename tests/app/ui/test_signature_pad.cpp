/*
 * Checks what validating a drawn signature writes, and where, for the document ventes/v1. A test
 * opens the pad with ouvrir, which sets m_pad and must therefore come before the other pad
 * helpers, then draws with signer and runs valider to its end through attendre. Results are read
 * back from the backend's storage, the document and the local queue. Online, the image and two
 * document fields are written directly; offline, one queued operation carries what the replay
 * needs; in image mode the PNG goes to a callback instead.
 */
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QTest>

#include "app/core/sync/retry_queue_service.h"
#include "app/data/local/connexion/app_database.h"
#include "app/data/local/connexion/app_database_provider.h"
#include "app/data/local/daos/operations_en_attente_dao.h"
#include "app/data/sources/session_providers.h"
#include "app/presentation/widgets/boutons/boutons_app.h"
#include "app/presentation/widgets/champs/signature_pad_widget.h"
#include "backend/serveur_backend.h"
#include "backend/serveur_embarque.h"
#include "backend/storage/stockage_fichiers.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/state/conteneur.h"
#include "platform/system/horloge.h"
#include "platform/system/horloge_provider.h"
#include "platform/ui/barre_message.h"
#include "platform/ui/surface_signature.h"
#include "platform/values/json_texte.h"
#include "platform/values/valeur.h"
#include "tests/app/replay/fixture_rejeu.h"
#include "tests/platform/attente_erreur.h"
#include "tests/platform/cloud/backend_test_cloud.h"
#include "tests/support/capture_ecran.h"

namespace
{

// The fraction is 250 ms, so a date cut to whole seconds anywhere between the pad, the queue and
// the replay would fail the comparisons.
const Horodatage instantValidation(1700000000, 250000000);

} // namespace

// The signature pad in its stored modes (online, queued offline) and its image mode, against the real
// backend, the local queue and its replay.
class TestSignaturePad final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void padVideRienNEstEcrit();
    void signatureEnLigne();
    void documentAbsent();
    void horsLigneEnFilepuisRejouee();
    void messageSurLEcranQuiReste();
    void connexionPerdueApresLecture();
    void modeImage();

private:
    // In a dialog over the window, closed by the pad's action, when dansUnDialogue.
    void
    ouvrir(bool enLigne, std::function<QCoro::Task<>(QByteArray)> image = {}, bool dansUnDialogue = false);
    void signer();
    QString erreur() const;
    QList<OperationsEnAttenteTableData> file();
    std::optional<ObjetStocke> objet(const QString& collection, const QString& document);

    // The members are declared in order of dependency: destruction runs in reverse and drops the
    // window before the container, and the container before the clock and the fixture.
    std::unique_ptr<FixtureRejeu> m_f;
    // The container receives this clock's address, so a call to fixer in the middle of a test
    // changes the time the pad sees.
    HorlogeFixe m_horloge{instantValidation};
    std::unique_ptr<Conteneur> m_conteneur;
    std::unique_ptr<QWidget> m_fenetre;
    // Not owned: the pad belongs to the window or to its dialog, and the pointer dangles once
    // m_fenetre is reset.
    SignaturePadWidget* m_pad = nullptr;
    // Counts the calls of the action given to the pad. A stored or queued signature adds one; a
    // refusal, an error or image mode adds none.
    int m_actions = 0;
};

// Qt Test calls this before each test. The test object itself is shared by them all, so the clock,
// which signatureEnLigne moves forward, and the counter have to be set back here.
void TestSignaturePad::init()
{
    m_f = std::make_unique<FixtureRejeu>();
    m_horloge.fixer(instantValidation);
    m_actions = 0;
}

void TestSignaturePad::cleanup()
{
    // The window goes first because its pad was built on a reference to the container, which in
    // turn was given the fixture's database.
    m_fenetre.reset();
    m_conteneur.reset();
    m_f.reset();
}

void TestSignaturePad::ouvrir(bool enLigne,
                              std::function<QCoro::Task<>(QByteArray)> image,
                              bool dansUnDialogue)
{
    // Dropped before m_conteneur is replaced below, since a pad from an earlier call would still
    // refer to the old container.
    m_fenetre.reset();
    const std::shared_ptr<AppDatabase> base = m_f->database();
    // enLigne is just what the pad is told: the backend keeps running either way. When an offline
    // test finds nothing in storage, the pad has therefore chosen not to upload.
    m_conteneur = std::make_unique<Conteneur>(std::vector<Surcharge>{
        appDatabaseProvider.surchargerPar([base](Ref&) { return base; }),
        horlogeProvider.surchargerParValeur(&m_horloge),
        estEnLigneProvider.surchargerParValeur(enLigne),
    });
    m_fenetre = std::make_unique<QWidget>();
    m_fenetre->resize(600, 420);
    QDialog* dialogue = dansUnDialogue ? new QDialog(m_fenetre.get()) : nullptr;
    m_pad = new SignaturePadWidget(
        *m_conteneur, m_f->boutique(), QStringLiteral("ventes"), QStringLiteral("v1"),
        [this, dialogue] {
            ++m_actions;
            // accept() hides the dialog without deleting it, so m_pad can still be read after the
            // action has run.
            if (dialogue)
                dialogue->accept();
        },
        std::move(image), dialogue ? static_cast<QWidget*>(dialogue) : m_fenetre.get());
    // No layout is set on the parent, so the pad needs an explicit size.
    m_pad->resize(600, 400);
    m_fenetre->show();
    if (dialogue)
        dialogue->show();
}

// Draws one stroke through (20, 30), (60, 50) and (120, 40), enough for the surface to count as
// signed.
void TestSignaturePad::signer()
{
    SurfaceSignature* surface = m_pad->surface();
    QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(20, 30));
    QTest::mouseMove(surface, QPoint(60, 50));
    QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(120, 40));
}

QString TestSignaturePad::erreur() const
{
    auto* texte = m_pad->findChild<QLabel*>(QStringLiteral("erreurSignature"));
    // Text left in a hidden label counts as no error. isVisible() also needs the parents to be
    // shown, so this works while the pad's window is open.
    return texte->isVisible() ? texte->text() : QString();
}

QList<OperationsEnAttenteTableData> TestSignaturePad::file()
{
    return attendre(
        m_f->database()->operationsEnAttenteDao().listerEnAttenteFifo(m_f->boutique(), m_f->uid()));
}

// Looks in the server's storage directly, without going through the client. The lambda fills
// trouve by reference, which relies on executer returning after it has run; an empty result means
// that no such object exists.
std::optional<ObjetStocke> TestSignaturePad::objet(const QString& collection, const QString& document)
{
    std::optional<ObjetStocke> trouve;
    const QString nom =
        QStringLiteral("boutiques/%1/%2/%3/signature.png").arg(m_f->boutique(), collection, document);
    const QString bucket = m_f->backend().options().bucket;
    m_f->backend().serveur().executer(
        [&](ServeurBackend& s) { trouve = s.services().stockage().lire(bucket, nom); });
    return trouve;
}

void TestSignaturePad::padVideRienNEstEcrit()
{
    m_f->ecrireDirectement(QStringLiteral("ventes/v1"), {{QStringLiteral("total"), 10}});
    ouvrir(true);
    QTest::mouseClick(m_pad->findChild<BoutonApp*>(QStringLiteral("valider")), Qt::LeftButton);
    QTRY_COMPARE(erreur(), QStringLiteral("Signez avant de valider."));
    // Clearing the pad does not clear the message, which is still shown afterwards.
    QTest::mouseClick(m_pad->findChild<BoutonApp*>(QStringLiteral("effacer")), Qt::LeftButton);
    QCOMPARE(erreur(), QStringLiteral("Signez avant de valider."));
    QCOMPARE(m_actions, 0);
    QVERIFY(!objet(QStringLiteral("ventes"), QStringLiteral("v1")));
    QVERIFY(!m_f->lire(QStringLiteral("ventes/v1"))->contient(QStringLiteral("signature_url")));
    QVERIFY(file().isEmpty());
}

void TestSignaturePad::signatureEnLigne()
{
    const Carte vente{{QStringLiteral("total"), 10}, {QStringLiteral("statut"), QStringLiteral("validee")}};
    m_f->ecrireDirectement(QStringLiteral("ventes/v1"), vente);
    ouvrir(true);
    signer();
    attendre(m_pad->valider());
    QCOMPARE(erreur(), QString());
    QCOMPARE(m_actions, 1);
    capturerEcran(m_fenetre.get(), QStringLiteral("signature_pad"));
    const auto fichier = objet(QStringLiteral("ventes"), QStringLiteral("v1"));
    QVERIFY(fichier);
    QCOMPARE(fichier->typeContenu, QStringLiteral("image/png"));
    // The stored address has to be the one the storage client gives for the same path, so it is
    // asked for here and not written out by hand.
    const QUrl adresse = attendre(m_f->kit().stockage().adresseTelechargement(
        QStringLiteral("boutiques/%1/ventes/v1/signature.png").arg(m_f->boutique())));
    // The expected document is the original plus two fields. Comparing whole maps also proves that
    // total and statut survive the write and that nothing else is added.
    Carte attendue = vente;
    attendue.inserer(QStringLiteral("signature_url"), adresse.toString());
    attendue.inserer(QStringLiteral("signature_date"), instantValidation);
    QCOMPARE(*m_f->lire(QStringLiteral("ventes/v1")), attendue);
    auto* barre = m_fenetre->findChild<BarreMessage*>();
    QVERIFY(barre && barre->isVisible());
    QCOMPARE(barre->texte(), QStringLiteral("Signature enregistrée."));
    QVERIFY(file().isEmpty());

    // A second signature replaces the file and both fields.
    const qint64 generation = fichier->generation;
    // Moves the clock 100 seconds on, so the second signature's date can be told from the first.
    m_horloge.fixer(Horodatage(1700000100, 0));
    m_pad->surface()->effacer();
    QTest::mousePress(m_pad->surface(), Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(m_pad->surface(), Qt::LeftButton, {}, QPoint(200, 150));
    attendre(m_pad->valider());
    // The path is the same for both signatures, so the generation number is what shows that the
    // file was written again.
    QVERIFY(objet(QStringLiteral("ventes"), QStringLiteral("v1"))->generation != generation);
    QCOMPARE(m_f->lire(QStringLiteral("ventes/v1"))->valeur(QStringLiteral("signature_date")),
             Valeur(Horodatage(1700000100, 0)));
    QCOMPARE(m_actions, 2);
}

void TestSignaturePad::documentAbsent()
{
    ouvrir(true);
    signer();
    attendre(m_pad->valider());
    QVERIFY2(erreur().startsWith(QStringLiteral("Erreur : ")), qPrintable(erreur()));
    // The image is stored even though the document is absent: the upload comes before the document
    // write and is not undone when that write fails.
    QVERIFY(objet(QStringLiteral("ventes"), QStringLiteral("v1")));
    QCOMPARE(m_actions, 0);
    // A failure keeps the drawing and the button, so validation can be tried again without a new
    // signature.
    QVERIFY(!m_pad->surface()->estVide());
    QVERIFY(m_pad->findChild<BoutonApp*>(QStringLiteral("valider"))->isVisible());
}

void TestSignaturePad::horsLigneEnFilepuisRejouee()
{
    m_f->ecrireDirectement(QStringLiteral("ventes/v1"), {{QStringLiteral("total"), 10}});
    ouvrir(false);
    signer();
    // Exported before validation, to have the exact bytes that the queued base64 text is compared
    // with.
    const QByteArray png = m_pad->surface()->exporterPng();
    attendre(m_pad->valider());
    QCOMPARE(erreur(), QString());
    QCOMPARE(m_actions, 1);
    QCOMPARE(m_fenetre->findChild<BarreMessage*>()->texte(),
             QStringLiteral("Signature enregistrée, sera synchronisée dès le retour de connexion."));
    QVERIFY(!objet(QStringLiteral("ventes"), QStringLiteral("v1")));
    const QList<OperationsEnAttenteTableData> operations = file();
    QCOMPARE(operations.size(), 1);
    QCOMPARE(operations[0].type, QStringLiteral("ajout_signature"));
    const Carte payload = depuisJsonTexte(operations[0].payloadJson.toUtf8()).carte();
    // Comparing string lists checks the order of the keys as well as their names.
    QCOMPARE(payload.cles(), (QStringList{QStringLiteral("collection_cible"), QStringLiteral("document_id"),
                                          QStringLiteral("image_base64"), QStringLiteral("horodatage"),
                                          QStringLiteral("appareil_id")}));
    QCOMPARE(payload.valeur(QStringLiteral("collection_cible")), Valeur(QStringLiteral("ventes")));
    QCOMPARE(payload.valeur(QStringLiteral("document_id")), Valeur(QStringLiteral("v1")));
    QCOMPARE(payload.valeur(QStringLiteral("image_base64")), Valeur(QString::fromLatin1(png.toBase64())));
    // The instant in milliseconds: 1700000000 s × 1000 + 250 ms = 1700000000250.
    QCOMPARE(payload.valeur(QStringLiteral("horodatage")), Valeur(qint64(1700000000250)));
    QVERIFY(payload.valeur(QStringLiteral("appareil_id")).estTexte());

    // Back online, the replay uploads the image and writes the date of horodatage.
    auto service = std::make_shared<RetryQueueService>(m_f->database(), m_f->kit().stockage(),
                                                       Horloge::systeme(), GestionnairesRejeu{});
    attendre(service->traiterFile(m_f->boutique(), m_f->uid()));
    QVERIFY(file().isEmpty());
    QVERIFY(objet(QStringLiteral("ventes"), QStringLiteral("v1")));
    const Carte vente = *m_f->lire(QStringLiteral("ventes/v1"));
    // The replay service runs on the system clock, so this match can't come from the time of the
    // replay; the date has to be taken from the payload.
    QCOMPARE(vente.valeur(QStringLiteral("signature_date")),
             Valeur(Horodatage::depuisMillisecondes(1700000000250)));
    QVERIFY(
        vente.valeur(QStringLiteral("signature_url")).versTexte().contains(QStringLiteral("signature.png")));
}

// A pad in a dialog that its action closes: the confirmation goes to the window that stays.
void TestSignaturePad::messageSurLEcranQuiReste()
{
    m_f->ecrireDirectement(QStringLiteral("ventes/v1"), {{QStringLiteral("total"), 10}});
    ouvrir(false, {}, true);
    signer();
    attendre(m_pad->valider());
    QCOMPARE(m_actions, 1);
    QVERIFY(!m_pad->window()->isVisible());
    // The search is limited to direct children because the dialog is itself a child of the window:
    // a bar shown inside the closed dialog would otherwise be found too.
    auto* barre = m_fenetre->findChild<BarreMessage*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(barre && barre->isVisible());
    QCOMPARE(barre->texte(),
             QStringLiteral("Signature enregistrée, sera synchronisée dès le retour de connexion."));
}

void TestSignaturePad::connexionPerdueApresLecture()
{
    m_f->ecrireDirectement(QStringLiteral("ventes/v1"), {{QStringLiteral("total"), 10}});
    ouvrir(true);
    signer();
    // A QCoro task starts running when it is called, up to its first suspension. The pad has thus
    // begun an online validation by the time the server stops, and attendre then sees it through
    // to the failure.
    QCoro::Task<> validation = m_pad->valider();
    m_f->backend().arreter();
    attendre(std::move(validation));
    QVERIFY2(erreur().startsWith(QStringLiteral("Erreur : ")), qPrintable(erreur()));
    QCOMPARE(m_actions, 0);
    // A connection lost while the pad believes it is online ends in an error message and is not
    // turned into a queued operation.
    QVERIFY(file().isEmpty());
    m_f->backend().redemarrer();
}

void TestSignaturePad::modeImage()
{
    QByteArray recu;
    // The callback writes into recu by reference, so recu has to live until attendre has finished
    // the validation.
    ouvrir(false, [&recu](QByteArray png) -> QCoro::Task<> {
        recu = png;
        co_return;
    });
    QTest::mousePress(m_pad->surface(), Qt::LeftButton, {}, QPoint(10, 20));
    QTest::mouseRelease(m_pad->surface(), Qt::LeftButton, {}, QPoint(110, 20));
    attendre(m_pad->valider());
    QCOMPARE(erreur(), QString());
    const QImage image = QImage::fromData(recu, "PNG");
    // The stroke runs from x = 10 to x = 110 at a constant y, 100 wide and 0 high. With 3 pixels
    // of margin on each side, that gives 106 by 6.
    QCOMPARE(image.size(), QSize(106, 6));
    QCOMPARE(image.pixelColor(0, 0), QColor(Qt::white));
    // (53, 3) is the centre of the image and lies on the stroke, while the corner tested above
    // lies outside it.
    QCOMPARE(image.pixelColor(53, 3), QColor(Qt::black));
    QCOMPARE(m_actions, 0);
    QVERIFY(file().isEmpty());
    QVERIFY(!objet(QStringLiteral("ventes"), QStringLiteral("v1")));
    auto* barre = m_fenetre->findChild<BarreMessage*>();
    // A bar that was never created and one that is hidden both mean that no confirmation was
    // shown.
    QVERIFY(!barre || !barre->isVisible());
}

QTEST_MAIN(TestSignaturePad)
#include "test_signature_pad.moc"
