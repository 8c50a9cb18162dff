#include "ui/common/WindowStyle.h"
#include "ui/common/icons/Icons.h"
#include "ui/common/icons/SvgIconEngine.h"

#include <QImage>
#include <QPainter>
#include <QTest>

// The bundled icons are drawn when shown, at the size shown: what a widget gets must be what a
// direct rendering of the icon at that size and colour gives.
class IconsEngineTest final : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void pixmap_matchesDirectRendering_data();
    void pixmap_matchesDirectRendering();
    void highDensity_rendersAtDevicePixels();
    void paint_drawsTheRenderingIntoTheRect();
    void sizesOnOffer_andNeverNull();
};

namespace {

QImage pixels(const QPixmap &pixmap)
{
    return pixmap.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

void IconsEngineTest::pixmap_matchesDirectRendering_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QColor>("expectedColor");

    const QColor red(0xd0, 0x20, 0x20);
    const QColor grey(0xae, 0xae, 0xb2);
    QTest::newRow("normal 16") << 16 << int(QIcon::Normal) << red;
    QTest::newRow("normal 18, between offered sizes") << 18 << int(QIcon::Normal) << red;
    QTest::newRow("normal 128") << 128 << int(QIcon::Normal) << red;
    QTest::newRow("disabled 16, grey") << 16 << int(QIcon::Disabled) << grey;
    QTest::newRow("disabled 32, grey") << 32 << int(QIcon::Disabled) << grey;
}

void IconsEngineTest::pixmap_matchesDirectRendering()
{
    QFETCH(int, size);
    QFETCH(int, mode);
    QFETCH(QColor, expectedColor);

    const QColor red(0xd0, 0x20, 0x20);
    const QIcon icon = Icons::icon(Icons::Name::Trash, red);
    const QPixmap shown = icon.pixmap(QSize(size, size), QIcon::Mode(mode));
    QCOMPARE(shown.size(), QSize(size, size));
    const QImage expected = pixels(Icons::pixmap(Icons::Name::Trash, size, expectedColor));
    QCOMPARE(pixels(shown), expected);
    // The rendering is not empty: the glyph has opaque pixels.
    bool opaque = false;
    for (int y = 0; y < expected.height() && !opaque; ++y) {
        for (int x = 0; x < expected.width() && !opaque; ++x)
            opaque = qAlpha(expected.pixel(x, y)) == 255;
    }
    QVERIFY(opaque);
    // Asked twice, the same pixels.
    QCOMPARE(pixels(icon.pixmap(QSize(size, size), QIcon::Mode(mode))), expected);
}

void IconsEngineTest::highDensity_rendersAtDevicePixels()
{
    const QIcon icon = Icons::icon(Icons::Name::Folder);
    const QPixmap shown = icon.pixmap(QSize(16, 16), 2.0);
    QCOMPARE(shown.size(), QSize(32, 32));
    QCOMPARE(shown.devicePixelRatio(), 2.0);
    // Drawn in the text colour of the palette shown, as every icon without a colour of its own.
    QCOMPARE(pixels(shown), pixels(Icons::pixmap(Icons::Name::Folder, 16, WindowStyle::iconColor(), 2.0)));
}

void IconsEngineTest::paint_drawsTheRenderingIntoTheRect()
{
    const QIcon icon = Icons::icon(Icons::Name::Plus);
    QImage canvas(40, 40, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    {
        QPainter painter(&canvas);
        icon.paint(&painter, QRect(10, 10, 20, 20));
    }
    QCOMPARE(canvas.copy(10, 10, 20, 20), pixels(Icons::pixmap(Icons::Name::Plus, 20)));
    // Nothing is drawn outside the rect.
    QImage empty(40, 10, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    QCOMPARE(canvas.copy(0, 0, 40, 10), empty);
    QCOMPARE(canvas.copy(0, 30, 40, 10), empty);
}

void IconsEngineTest::sizesOnOffer_andNeverNull()
{
    const QIcon icon = Icons::icon(Icons::Name::Gear);
    QVERIFY(!icon.isNull());
    QList<QSize> expected;
    for (const int side : {12, 14, 16, 20, 24, 32, 48, 64, 128})
        expected.append(QSize(side, side));
    QCOMPARE(icon.availableSizes(), expected);
    QCOMPARE(icon.actualSize(QSize(24, 30)), QSize(24, 24));
}

QTEST_MAIN(IconsEngineTest)
#include "icons_engine.moc"
