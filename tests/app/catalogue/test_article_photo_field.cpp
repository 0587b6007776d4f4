/*
 * Exercises an article's photo field by planning what the image picker answers, clicking the real
 * buttons and downloading the stored object to inspect it. One environment serves the whole run,
 * while init gives each test its own container, shop and field, so the photos of two tests do not
 * mix. The imageChangee signal, recorded by a spy, tells the tests that an upload or a removal is
 * complete, and it carries the new address or an empty optional.
 */
#include <memory>
#include <optional>

#include <QImage>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "app/data/local/appareil_id_service.h"
#include "app/presentation/widgets/catalogue/article_photo_field.h"
#include "platform/cloud/kit_cloud.h"
#include "platform/state/conteneur.h"
#include "platform/ui/dialogues.h"
#include "tests/app/sync/environnement_sync.h"
#include "tests/platform/attente_erreur.h"
#include "tests/support/capture_ecran.h"

namespace
{
// What came back from one address. statut is 0 when the reply carries no HTTP status.
struct Telechargement {
    QByteArray octets;
    QByteArray typeContenu;
    int statut = 0;
};

// Blocks the test for up to 10 seconds while the event loop runs. A timeout is not reported here;
// the caller notices it through a content type or an image that does not match.
Telechargement telecharger(const QString& adresse)
{
    QNetworkAccessManager reseau;
    QNetworkReply* reponse = reseau.get(QNetworkRequest(QUrl(adresse)));
    // Connected before the event loop runs again, so the end of the request cannot be missed.
    QSignalSpy fin(reponse, &QNetworkReply::finished);
    fin.wait(10000);
    Telechargement t{reponse->readAll(), reponse->header(QNetworkRequest::ContentTypeHeader).toByteArray(),
                     reponse->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt()};
    reponse->deleteLater();
    return t;
}
} // namespace

// The article photo field against the real file storage: the picker's answer planned, the buttons clicked.
class TestArticlePhotoField : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pngEnvoyeEnPngSurPhotoJpg();
    void annulationNeChangeRien();
    void cameraIndisponible();
    void secondePhotoRemplaceLaPremiere();
    void suppressionSansObjetEfface();

private:
    QString image(const QString& nom, int largeur, QRgb couleur, const char* format);
    QPushButton* bouton(const QString& nom) { return m_champ->findChild<QPushButton*>(nom); }
    // Relies on isVisible(), so the field itself must be on screen, which init ensures. An empty
    // result means that no error is displayed.
    QString texteErreur() const
    {
        auto* erreur = m_champ->findChild<QLabel*>(QStringLiteral("erreurPhoto"));
        return erreur->isVisible() ? erreur->text() : QString();
    }

    std::unique_ptr<EnvironnementSync> m_env;
    std::unique_ptr<Conteneur> m_conteneur;
    QTemporaryDir m_dossier;
    QString m_boutique;
    std::unique_ptr<ArticlePhotoField> m_champ;
    std::unique_ptr<QSignalSpy> m_changements;
};

void TestArticlePhotoField::initTestCase()
{
    m_env = std::make_unique<EnvironnementSync>();
}

void TestArticlePhotoField::init()
{
    AppareilIdService::definirPourTests(QStringLiteral("0f1e2d3c-4b5a-4697-8877-665544332211"));
    oublierReponsesPrevues();
    m_conteneur = m_env->nouveauConteneur();
    m_boutique = m_env->nouvelleBoutique();
    // The last argument is the starting address: every test begins without a photo.
    m_champ =
        std::make_unique<ArticlePhotoField>(*m_conteneur, m_boutique, QStringLiteral("art1"), std::nullopt);
    // Attached before the first click, so the count covers all that a test triggers.
    m_changements = std::make_unique<QSignalSpy>(m_champ.get(), &ArticlePhotoField::imageChangee);
    m_champ->show();
}

void TestArticlePhotoField::cleanup()
{
    // The spy watches the field, and the field was built on the container, so they are released in
    // that order.
    m_changements.reset();
    m_champ.reset();
    m_conteneur.reset();
}

// The height is fixed and the width varies, so a test can recognise its picture by the width after
// downloading it. format is passed explicitly, so the encoding does not depend on the extension in
// nom.
QString TestArticlePhotoField::image(const QString& nom, int largeur, QRgb couleur, const char* format)
{
    QImage img(largeur, 40, QImage::Format_RGB32);
    img.fill(couleur);
    const QString chemin = m_dossier.filePath(nom);
    img.save(chemin, format);
    return chemin;
}

// A PNG named "X.PNG" is uploaded as PNG under photo.jpg; meanwhile the buttons wait and the box shows
// progress.
void TestArticlePhotoField::pngEnvoyeEnPngSurPhotoJpg()
{
    prevoirImageChoisie(image(QStringLiteral("X.PNG"), 2000, 0xFF00AA00, "PNG"));
    QTest::mouseClick(bouton(QStringLiteral("boutonGalerie")), Qt::LeftButton);
    // No wait separates these checks from the click, so the field must already be busy when the
    // click handler returns.
    QVERIFY(m_champ->enCours());
    QVERIFY(!bouton(QStringLiteral("boutonGalerie"))->isEnabled());
    QVERIFY(!bouton(QStringLiteral("boutonCamera"))->isEnabled());
    QVERIFY(!bouton(QStringLiteral("boutonSupprimerPhoto"))->isEnabled());
    QVERIFY(m_champ->findChild<QProgressBar*>(QStringLiteral("progressionPhoto"))->isVisible());

    QTRY_COMPARE(m_changements->count(), 1);
    QVERIFY(!m_champ->enCours());
    const auto adresse = m_changements->front().front().value<std::optional<QString>>();
    QVERIFY(adresse);
    QVERIFY2(adresse->contains(QStringLiteral("photo.jpg")), qPrintable(*adresse));
    // The slashes of the object's path may appear in the address either plain or encoded as %2F,
    // and both are accepted.
    QVERIFY(adresse->contains(m_boutique + QStringLiteral("%2Farticles%2Fart1%2F")) ||
            adresse->contains(m_boutique + QStringLiteral("/articles/art1/")));
    const Telechargement t = telecharger(*adresse);
    // The content type follows the real encoding and not the .jpg in the object's name.
    QCOMPARE(t.typeContenu, QByteArray("image/png"));
    QImage recu;
    QVERIFY(recu.loadFromData(t.octets, "PNG"));
    // The source was 2000 pixels wide, so it was scaled down to 1600 before storage. The 120-pixel
    // picture of a later test keeps its width.
    QCOMPARE(recu.width(), 1600);
    QVERIFY(bouton(QStringLiteral("boutonSupprimerPhoto"))->isVisible());
    QVERIFY(bouton(QStringLiteral("boutonGalerie"))->isEnabled());
    // The preview can arrive after the signal, hence a separate wait.
    QTRY_VERIFY(!m_champ->findChild<QLabel*>(QStringLiteral("apercuPhoto"))->pixmap().isNull());
    capturerEcran(m_champ.get(), QStringLiteral("champ_photo_article"));
    QCOMPARE(texteErreur(), QString());
}

void TestArticlePhotoField::annulationNeChangeRien()
{
    // An empty optional stands for a picker closed without a choice.
    prevoirImageChoisie(std::nullopt);
    QTest::mouseClick(bouton(QStringLiteral("boutonGalerie")), Qt::LeftButton);
    QCoreApplication::processEvents();
    QCOMPARE(m_changements->count(), 0);
    QVERIFY(!m_champ->enCours());
    QCOMPARE(texteErreur(), QString());
}

void TestArticlePhotoField::cameraIndisponible()
{
    QTest::mouseClick(bouton(QStringLiteral("boutonCamera")), Qt::LeftButton);
    QTRY_VERIFY(texteErreur().startsWith(QStringLiteral("Impossible d'accéder à l'image : ")));
    // The message must be longer than its prefix, which shows that a cause follows it.
    QTRY_VERIFY(texteErreur().size() > QStringLiteral("Impossible d'accéder à l'image : ").size());
    QCOMPARE(m_changements->count(), 0);
}

// A second photo overwrites the object; the address given is the one asked for after that upload.
void TestArticlePhotoField::secondePhotoRemplaceLaPremiere()
{
    prevoirImageChoisie(image(QStringLiteral("a.jpg"), 100, 0xFFFF0000, "JPEG"));
    QTest::mouseClick(bouton(QStringLiteral("boutonGalerie")), Qt::LeftButton);
    QTRY_COMPARE(m_changements->count(), 1);
    prevoirImageChoisie(image(QStringLiteral("b.jpeg"), 120, 0xFF0000FF, "JPEG"));
    QTest::mouseClick(bouton(QStringLiteral("boutonGalerie")), Qt::LeftButton);
    QTRY_COMPARE(m_changements->count(), 2);
    // Index 1 is the second emission, that is, the address given after the second upload.
    const auto adresse = m_changements->at(1).front().value<std::optional<QString>>();
    const Telechargement t = telecharger(*adresse);
    QCOMPARE(t.typeContenu, QByteArray("image/jpeg"));
    QImage recu;
    QVERIFY(recu.loadFromData(t.octets));
    QCOMPARE(recu.width(), 120);
    // The first picture was red and the second blue, so a strong blue proves the overwrite. JPEG
    // is lossy, hence a threshold of 200 and not exactly 255.
    QVERIFY(qBlue(recu.pixel(10, 10)) > 200);
}

// Removing a photo whose object is gone still clears the address.
void TestArticlePhotoField::suppressionSansObjetEfface()
{
    // Nothing was uploaded for this shop, so there is no object to remove. Setting the address
    // must not emit imageChangee, because the first recorded signal is expected to be the empty
    // one from the removal.
    m_champ->definirImageUrl(QStringLiteral("http://127.0.0.1:1/absent.jpg"));
    QVERIFY(bouton(QStringLiteral("boutonSupprimerPhoto"))->isVisible());
    QTest::mouseClick(bouton(QStringLiteral("boutonSupprimerPhoto")), Qt::LeftButton);
    QTRY_COMPARE(m_changements->count(), 1);
    QCOMPARE(m_changements->front().front().value<std::optional<QString>>(), std::optional<QString>());
    QVERIFY(!bouton(QStringLiteral("boutonSupprimerPhoto"))->isVisible());
    QCOMPARE(texteErreur(), QString());
}

QTEST_MAIN(TestArticlePhotoField)
#include "test_article_photo_field.moc"
