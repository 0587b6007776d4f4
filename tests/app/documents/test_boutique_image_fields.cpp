/*
 * Drives the shop's logo and stamp fields as real widgets: a generated picture is picked through
 * the gallery button, the field announces its new address, and that address is fetched again to
 * see which object name and content type were stored. A second test reads button texts, visibility
 * and enabled state around an image that cannot be loaded. The environment is built once for the
 * class, while the container and the shop are requested anew before each test and each data row,
 * so rows share a backend without sharing a shop.
 */
#include <memory>
#include <optional>

#include <QImage>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/data/local/appareil_id_service.h"
#include "app/presentation/widgets/boutique/boutique_image_fields.h"
#include "platform/state/conteneur.h"
#include "platform/ui/dialogues.h"
#include "tests/app/sync/environnement_sync.h"

namespace
{

// Fetches the address and returns its Content-Type header. The wait runs the event loop that the
// request needs; with no answer within 10 seconds the header is empty, so the caller's comparison
// fails instead of hanging.
QByteArray typeContenu(const QString& adresse)
{
    QNetworkAccessManager reseau;
    QNetworkReply* reponse = reseau.get(QNetworkRequest(QUrl(adresse)));
    QSignalSpy fin(reponse, &QNetworkReply::finished);
    fin.wait(10000);
    // Copied out now because the reply belongs to the local manager and goes away with it when the
    // function returns.
    const QByteArray type = reponse->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    reponse->deleteLater();
    return type;
}

// Finds a button by object name anywhere below the field. findChild gives null for an unknown name
// and the callers dereference at once, so these names must match the ones the widget sets.
QPushButton* bouton(QWidget* champ, const QString& nom)
{
    return champ->findChild<QPushButton*>(nom);
}

} // namespace

// What the shop's logo and stamp fields do apart from the article photo: their objects, their buttons.
class TestBoutiqueImageFields : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void objetsEtTypes_data();
    void objetsEtTypes();
    void boutonsDuCachetEtDuLogo();

private:
    QString image(const QString& nom, const char* format);

    std::unique_ptr<EnvironnementSync> m_env;
    // Made by m_env; being declared after it, it is also destroyed before it.
    std::unique_ptr<Conteneur> m_conteneur;
    // Holds the generated pictures until the test object is destroyed, so a file stays readable
    // for the whole of the row that uploads it.
    QTemporaryDir m_dossier;
    // Shop of the current row, expected in the stored address just before the object name.
    QString m_boutique;
};

void TestBoutiqueImageFields::initTestCase()
{
    m_env = std::make_unique<EnvironnementSync>();
}

// Runs before each data row too. The device id is fixed and the planned answers are cleared before
// the container is made, so a row does not start from what the previous one left.
void TestBoutiqueImageFields::init()
{
    AppareilIdService::definirPourTests(QStringLiteral("0f1e2d3c-4b5a-4697-8877-665544332211"));
    oublierReponsesPrevues();
    m_conteneur = m_env->nouveauConteneur();
    m_boutique = m_env->nouvelleBoutique();
}

// The fields hold on to the container, but they are locals of the test functions and already gone
// when this runs.
void TestBoutiqueImageFields::cleanup()
{
    m_conteneur.reset();
}

// Writes a small one-colour picture and returns its path. The encoding follows format and not the
// name, which lets a row store JPEG data in a file called logo with no extension.
QString TestBoutiqueImageFields::image(const QString& nom, const char* format)
{
    QImage img(60, 40, QImage::Format_RGB32);
    img.fill(0xFF336699);
    const QString chemin = m_dossier.filePath(nom);
    img.save(chemin, format);
    return chemin;
}

// Each row gives the field, the picked file name, the expected object and the expected type. A PNG
// logo is still stored as logo.jpg, so the real type can be read from the response alone.
void TestBoutiqueImageFields::objetsEtTypes_data()
{
    QTest::addColumn<bool>("cachet");
    QTest::addColumn<QString>("fichier");
    QTest::addColumn<QString>("objet");
    QTest::addColumn<QByteArray>("type");
    QTest::newRow("logo PNG") << false << "LOGO.PNG"
                              << "logo.jpg" << QByteArray("image/png");
    QTest::newRow("logo sans extension") << false << "logo"
                                         << "logo.jpg" << QByteArray("image/jpeg");
    QTest::newRow("cachet JPEG") << true << "tampon.jpeg"
                                 << "cachet.jpg" << QByteArray("image/jpeg");
}

void TestBoutiqueImageFields::objetsEtTypes()
{
    QFETCH(bool, cachet);
    QFETCH(QString, fichier);
    QFETCH(QString, objet);
    QFETCH(QByteArray, type);
    std::unique_ptr<ChampImageStockage> champ;
    if (cachet)
        champ = std::make_unique<BoutiqueCachetField>(*m_conteneur, m_boutique, std::nullopt);
    else
        champ = std::make_unique<BoutiqueLogoField>(*m_conteneur, m_boutique, std::nullopt);
    QSignalSpy changements(champ.get(), &ChampImageStockage::imageChangee);
    champ->show();
    // The choice is prepared before the click, since the click is what asks for it. The suffix
    // test is case-sensitive: LOGO.PNG is written as PNG, the other names as JPEG.
    prevoirImageChoisie(image(fichier, fichier.endsWith(QLatin1String(".PNG")) ? "PNG" : "JPEG"));
    QTest::mouseClick(bouton(champ.get(), QStringLiteral("boutonGalerie")), Qt::LeftButton);
    // The change may be announced after the click has returned, so this polls until the count is
    // exactly one.
    QTRY_COMPARE(changements.count(), 1);
    const auto adresse = changements.front().front().value<std::optional<QString>>();
    QVERIFY(adresse);
    // The separator may be plain or percent-encoded, so both shop/logo.jpg and shop%2Flogo.jpg are
    // accepted.
    QVERIFY2(adresse->contains(m_boutique + QStringLiteral("%2F") + objet) ||
                 adresse->contains(m_boutique + QLatin1Char('/') + objet),
             qPrintable(*adresse));
    QCOMPARE(typeContenu(*adresse), type);
}

void TestBoutiqueImageFields::boutonsDuCachetEtDuLogo()
{
    BoutiqueCachetField cachet(*m_conteneur, m_boutique, QStringLiteral("http://127.0.0.1:1/absent.jpg"));
    BoutiqueLogoField logo(*m_conteneur, m_boutique, QStringLiteral("http://127.0.0.1:1/absent.jpg"));
    // Showing the windows matters: a child of a hidden window is never visible, and the isVisible
    // checks below would pass without proving anything.
    cachet.show();
    logo.show();
    QCOMPARE(bouton(&cachet, QStringLiteral("boutonGalerie"))->text(), QStringLiteral("Remplacer"));
    QCOMPARE(bouton(&cachet, QStringLiteral("boutonSupprimerPhoto"))->text(), QStringLiteral("Retirer"));
    QCOMPARE(bouton(&logo, QStringLiteral("boutonGalerie"))->text(), QStringLiteral("Galerie"));
    QCOMPARE(bouton(&logo, QStringLiteral("boutonSupprimerPhoto"))->text(), QStringLiteral("Supprimer"));
    QCOMPARE(cachet.findChild<QLabel*>(QStringLiteral("titreImage"))->text(),
             QStringLiteral("Cachet de la boutique"));
    // An address that cannot be loaded shows an icon, not an error.
    QTRY_VERIFY(!cachet.findChild<QLabel*>(QStringLiteral("apercuPhoto"))->pixmap().isNull());
    QVERIFY(!cachet.findChild<QLabel*>(QStringLiteral("erreurPhoto"))->isVisible());
    // Taking the image away must undo both effects of having one: the text returns from Remplacer
    // to Galerie and the remove button disappears.
    cachet.definirImageUrl(std::nullopt);
    QCOMPARE(bouton(&cachet, QStringLiteral("boutonGalerie"))->text(), QStringLiteral("Galerie"));
    QVERIFY(!bouton(&cachet, QStringLiteral("boutonSupprimerPhoto"))->isVisible());
    // While the screen saves, the field is disabled: every button with it.
    logo.setEnabled(false);
    // The name doubles as the failure message, so a failing run tells which button stayed enabled.
    for (const char* nom : {"boutonGalerie", "boutonCamera", "boutonSupprimerPhoto"})
        QVERIFY2(!bouton(&logo, QString::fromLatin1(nom))->isEnabled(), nom);
}

// Widgets need a full application object. The .moc include that follows is required because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestBoutiqueImageFields)
#include "test_boutique_image_fields.moc"
