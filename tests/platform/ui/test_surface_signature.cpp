/*
 * Draws on a visible signature surface with simulated mouse events, then decodes the exported PNG
 * and checks its size and pixels. A new 400 by 200 surface is built before each test, so strokes
 * do not carry over. An empty surface must export no bytes at all.
 */
#include <QImage>
#include <QSignalSpy>
#include <QTest>

#include "platform/ui/surface_signature.h"

// The signature surface: strokes recorded from the mouse and exported cropped on white.
class TestSurfaceSignature final : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void unTraitHorizontal();
    void deuxTraitsEtEffacer();

private:
    void tracer(QPoint debut, QPoint fin);
    QImage image() const { return QImage::fromData(m_surface->exporterPng(), "PNG"); }

    std::unique_ptr<SurfaceSignature> m_surface;
};

void TestSurfaceSignature::init()
{
    m_surface = std::make_unique<SurfaceSignature>();
    m_surface->resize(400, 200);
    m_surface->show();
}

void TestSurfaceSignature::cleanup()
{
    m_surface.reset();
}

void TestSurfaceSignature::tracer(QPoint debut, QPoint fin)
{
    QTest::mousePress(m_surface.get(), Qt::LeftButton, {}, debut);
    QTest::mouseMove(m_surface.get(), (debut + fin) / 2);
    QTest::mouseRelease(m_surface.get(), Qt::LeftButton, {}, fin);
}

void TestSurfaceSignature::unTraitHorizontal()
{
    QVERIFY(m_surface->estVide());
    QVERIFY(m_surface->exporterPng().isEmpty());
    tracer(QPoint(10, 20), QPoint(110, 20));
    QVERIFY(!m_surface->estVide());
    const QImage png = image();
    // The stroke spans 100 by 0 pixels and the crop adds 3 on each side: 100 + 6 = 106 and 0 + 6 =
    // 6.
    QCOMPARE(png.size(), QSize(106, 6));
    QVERIFY(!png.hasAlphaChannel());
    for (const QPoint coin : {QPoint(0, 0), QPoint(105, 0), QPoint(0, 5), QPoint(105, 5)})
        QCOMPARE(png.pixelColor(coin), QColor(Qt::white));
    for (int x = 3; x <= 103; ++x)
        QCOMPARE(png.pixelColor(x, 3), QColor(Qt::black));
}

void TestSurfaceSignature::deuxTraitsEtEffacer()
{
    QSignalSpy changes(m_surface.get(), &SurfaceSignature::traitsChanges);
    tracer(QPoint(10, 20), QPoint(110, 20));
    tracer(QPoint(50, 60), QPoint(50, 80));
    // Both strokes together span x 10 to 110 and y 20 to 80, hence 106 by 66.
    QCOMPARE(image().size(), QSize(106, 66));
    // End of the second stroke, (50, 80), in cropped coordinates: 50 - 10 + 3 = 43 and 80 - 20 + 3
    // = 63.
    QCOMPARE(image().pixelColor(43, 63), QColor(Qt::black));
    m_surface->effacer();
    QVERIFY(m_surface->estVide());
    QVERIFY(m_surface->exporterPng().isEmpty());
    // One signal per stroke and one for the clearing.
    QCOMPARE(changes.size(), 3);
}

QTEST_MAIN(TestSurfaceSignature)
#include "test_surface_signature.moc"
