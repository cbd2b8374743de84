// What a TurnedImage puts in a Qt Quick window is the turned picture of an engine with its
// settings (the widget's, clockwise about the pixel centres), premultiplied with rounding and laid
// over what lies beneath by Qt Quick.

#include <Vorlane/Widget.h>

#include "Color.h"
#include "PixelBuffer.h"
#include "PixelWord.h"
#include "Rotation.h"
#include "TurnEngine.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSGImageNode>
#include <QtQuick/private/qquickitem_p.h>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

const QColor kBackground(51, 102, 204);
const QPoint kPlace(7, 5);

QString Fixture(const char* name)
{
    return QStringLiteral(VORLANE_QUICK_TEST_DIR "/data/") + QLatin1String(name);
}

constexpr auto Pad = Vorlane::Widget::Pad;
constexpr auto Stretch = Vorlane::Widget::Stretch;
constexpr auto Shrink = Vorlane::Widget::PreserveAspectFit;

struct Case {
    const char* name;
    double angle;
    bool keyed;
    QColor blend;
    // Pad: the item takes the turned size. Otherwise the item is 40 x 30 (Stretch) or 20 x 20
    // (PreserveAspectFit, which then shrinks the turned picture).
    Vorlane::Widget::FillMode fit;
    QColor background = kBackground;
};

const Case kCases[] = {
    {"plain", 0, false, Qt::white, Pad},
    {"turned", 30, false, Qt::white, Pad},
    {"keyedTurned", 135, true, QColor(10, 130, 60), Pad},
    {"rimOfBackground", -400.5, false, kBackground, Pad},
    {"stretched", 60, false, Qt::black, Stretch},
    {"shrunk", 30, true, Qt::white, Shrink},
    // Over black what lies beneath adds nothing, whatever Qt Quick's rounding of it: every pixel is
    // the premultiplied picture itself, so a truncating conversion shows.
    {"overBlack", 30, false, Qt::black, Pad, Qt::black},
    // The default: premultiplied rims.
    {"transparentRim", 30, false, Qt::transparent, Pad},
    {"transparentStretched", 60, true, Qt::transparent, Stretch},
};

class GrabTest : public ::testing::TestWithParam<Case>
{
};

// The window with the item over a flat colour, shown and rendered once.
std::unique_ptr<QQuickView> Show(const Case& c, const QTemporaryDir& dir)
{
    const QString size = c.fit == Stretch ? QStringLiteral("width: 40; height: 30; fillMode: Image.Stretch;")
        : c.fit == Shrink                 ? QStringLiteral("width: 20; height: 20; fillMode: Image.PreserveAspectFit;")
                                          : QString();
    const QString qml
        = QStringLiteral(
              "import QtQuick\nimport Vorlane\n"
              "Rectangle { width: 90; height: 90; color: '%1'\n"
              "  TurnedImage { objectName: 'turned'; smooth: false; x: %2; y: %3; %4 source: '%5'; angle: %6;"
              " transparentKey: %7; blendColor: '%8' } }\n")
              .arg(c.background.name())
              .arg(kPlace.x())
              .arg(kPlace.y())
              .arg(size)
              .arg(QUrl::fromLocalFile(Fixture("bands.png")).toString())
              .arg(c.angle, 0, 'g', 17)
              .arg(c.keyed ? "true" : "false")
              .arg(c.blend.alpha() == 0 ? QStringLiteral("transparent") : c.blend.name());
    QFile file(dir.filePath(QStringLiteral("grab.qml")));
    if (!file.open(QIODevice::WriteOnly) || file.write(qml.toUtf8()) < 0)
        return nullptr;
    file.close();

    auto view = std::make_unique<QQuickView>();
    view->engine()->addImportPath(QStringLiteral(VORLANE_QML_DIR));
    view->setSource(QUrl::fromLocalFile(file.fileName()));
    if (view->status() != QQuickView::Ready) {
        for (const QQmlError& error : view->errors())
            ADD_FAILURE() << qPrintable(error.toString());
        return nullptr;
    }
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get()))
        return nullptr;
    return view;
}

// The window of Show and the item in it; no item when it could not be shown.
struct Scene {
    explicit Scene(const Case& c)
    {
        if (dir.isValid())
            view = Show(c, dir);
        if (view)
            item = view->rootObject()->findChild<QQuickItem*>(QStringLiteral("turned"));
    }
    QTemporaryDir dir;
    std::unique_ptr<QQuickView> view;
    QQuickItem* item = nullptr;
};

// The reference: the pixels, and the picture's alpha at each (-1 where only the widget's own
// composition tells the pixel, 0 outside the picture).
struct Expected {
    QImage pixels;
    QImage alpha;
};

// The turned picture of an engine with the item's settings (clockwise as rotation, about the
// pixel centres, centred), premultiplied with rounding and laid over the background by
// premultiplied source-over.
Expected Reference(const Case& c, const QSize& itemSize)
{
    Expected out{QImage(90, 90, QImage::Format_RGB32), QImage(90, 90, QImage::Format_Grayscale16)};
    out.pixels.fill(c.background);
    out.alpha.fill(0);
    Vorlane::TurnEngine engine;
    engine.Picture()->LoadFromFile(Fixture("bands.png"));
    engine.SetRotationAngle(-c.angle);
    engine.SetCentres(Vorlane::TurnCentres::PixelCentres);
    engine.SetTransparent(c.keyed);
    engine.SetBlendColor(Vorlane::FromQColor(c.blend));
    engine.SetPremultipliedRims(c.blend.alpha() == 0);
    engine.SetCenter(true);
    engine.SetStretch(c.fit == Stretch);
    engine.SetProportional(c.fit == Shrink);
    if (c.fit == Pad)
        engine.SetClientSize(engine.RotatedWidth(), engine.RotatedHeight());
    else
        engine.SetClientSize(itemSize.width(), itemSize.height());
    engine.Rebuild();
    const Vorlane::TShownBuffer shown = engine.ShownBuffer();
    EXPECT_NE(shown.Kind, Vorlane::TShownBuffer::Nothing);
    if (shown.Kind == Vorlane::TShownBuffer::Nothing)
        return out;
    const Vorlane::PixelBuffer& turned = *shown.Buffer;
    if (c.fit == Pad) {
        EXPECT_EQ(QSize(turned.Width(), turned.Height()), itemSize);
    }
    const QPoint at = kPlace + QPoint(shown.X, shown.Y);
    for (int y = 0; y < turned.Height(); ++y)
        for (int x = 0; x < turned.Width(); ++x) {
            const Vorlane::PixelWord p = Vorlane::PixelAt(turned, x, y);
            const unsigned a = Vorlane::AlphaOf(p);
            const QRgb under = out.pixels.pixel(at.x() + x, at.y() + y);
            auto over = [a](unsigned v, unsigned bg) { return (v * a + 127) / 255 + (bg * (255 - a) + 127) / 255; };
            out.pixels.setPixel(at.x() + x, at.y() + y,
                                qRgb(over(Vorlane::RedOf(p), qRed(under)), over(Vorlane::GreenOf(p), qGreen(under)),
                                     over(Vorlane::BlueOf(p), qBlue(under))));
            // Stored as 2 + alpha, so 0 stays "outside" and 1 "unknown".
            reinterpret_cast<quint16*>(out.alpha.scanLine(at.y() + y))[at.x() + x] = quint16(2 + a);
        }
    return out;
}

// Grabs the window and holds it against the reference for the settings c.
void ExpectShows(QQuickView& view, const QQuickItem& item, const Case& c)
{
    ASSERT_EQ(item.property("status").toInt(), 1) << qPrintable(item.property("errorString").toString());
    // The grab renders a frame, which applies what changed since the last one.
    const QImage grabbed = view.grabWindow().convertToFormat(QImage::Format_RGB32);
    const QSize itemSize(qRound(item.width()), qRound(item.height()));
    ASSERT_FALSE(itemSize.isEmpty());
    // At a whole device pixel ratio (QT_SCALE_FACTOR) each picture pixel is a block of device
    // pixels, drawn with nearest filtering (smooth: false).
    const int ratio = qRound(view.devicePixelRatio());
    ASSERT_EQ(view.devicePixelRatio(), ratio);
    ASSERT_EQ(grabbed.size(), QSize(90, 90) * ratio);
    const Expected expected = Reference(c, itemSize);

    // Exact where the picture is opaque or fully transparent, and all around it; elsewhere the two
    // roundings of the blend may part by 1.
    int exactChecked = 0;
    for (int y = 0; y < 90 * ratio; ++y)
        for (int x = 0; x < 90 * ratio; ++x) {
            const QRgb g = grabbed.pixel(x, y);
            const QRgb e = expected.pixels.pixel(x / ratio, y / ratio);
            const int d = qMax(qMax(qAbs(qRed(g) - qRed(e)), qAbs(qGreen(g) - qGreen(e))), qAbs(qBlue(g) - qBlue(e)));
            const int code = reinterpret_cast<const quint16*>(expected.alpha.constScanLine(y / ratio))[x / ratio];
            const bool exact = code == 0 || code == 2 || code == 2 + 255 || (c.fit == Pad && c.background == Qt::black);
            exactChecked += exact && code != 0;
            ASSERT_LE(d, exact ? 0 : 1) << "at device pixel " << x << "," << y << " alpha code " << code << " grabbed "
                                        << qPrintable(QColor(g).name()) << " expected " << qPrintable(QColor(e).name());
        }
    if (c.fit == Pad) {
        EXPECT_GT(exactChecked, itemSize.width() * itemSize.height() * ratio * ratio / 3); // the bands are opaque
    }
}

TEST_P(GrabTest, WindowShowsTheTurnedPictureOverWhatLiesBeneath)
{
    const Case& c = GetParam();
    Scene scene(c);
    ASSERT_TRUE(scene.item);
    QQuickView* view = scene.view.get();
    QQuickItem* item = scene.item;
    {
        SCOPED_TRACE("as loaded");
        ExpectShows(*view, *item, c);
    }
    // Changed while shown: the next frame shows the new turn, the item at its new size.
    Case turnedOn = c;
    turnedOn.angle = c.angle + 47;
    turnedOn.keyed = !c.keyed;
    ASSERT_TRUE(item->setProperty("angle", turnedOn.angle));
    ASSERT_TRUE(item->setProperty("transparentKey", turnedOn.keyed));
    SCOPED_TRACE("turned on");
    ExpectShows(*view, *item, turnedOn);
}

// How often the item's engine has turned the picture, as of the frame shown.
int Rotations(QQuickItem& item)
{
    QVariantMap counters;
    if (!QMetaObject::invokeMethod(&item, "rebuildCounters", Q_RETURN_ARG(QVariantMap, counters)))
        return -1;
    return counters.value(QStringLiteral("Rotated"), -1).toInt();
}

// The texture the item's node shows; a new upload is a new texture, made while the old one lives.
const QSGTexture* ShownTexture(QQuickItem& item)
{
    const auto* node = static_cast<const QSGImageNode*>(QQuickItemPrivate::get(&item)->paintNode);
    return node ? node->texture() : nullptr;
}

TEST(GrabFrames, ChangesBetweenFramesRebuildOnceAndWhatDidNotChangeIsNotUploadedAgain)
{
    const Case c{"frames", 30, false, Qt::white, Pad};
    Scene scene(c);
    ASSERT_TRUE(scene.item);
    QQuickView* view = scene.view.get();
    QQuickItem* item = scene.item;
    view->grabWindow();
    // The item builds in an engine of its own, not in a hidden widget.
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty());
    const int rotated = Rotations(*item);
    ASSERT_GE(rotated, 0);

    // Five angles before the next frame: nothing is built until it comes, then one rebuild, for
    // the last angle.
    Case last = c;
    for (double angle : {31.0, 32.5, 33.0, 34.0, 77.0}) {
        ASSERT_TRUE(item->setProperty("angle", angle));
        last.angle = angle;
    }
    EXPECT_EQ(Rotations(*item), rotated);
    {
        SCOPED_TRACE("after five angles");
        ExpectShows(*view, *item, last);
    }
    EXPECT_EQ(Rotations(*item), rotated + 1);
    const QSGTexture* shown = ShownTexture(*item);
    ASSERT_TRUE(shown);

    // Moved, and made smaller than the turned picture, which now spills over it: the same buffer,
    // so the same texture, frame after frame.
    item->setX(11);
    item->setSize(QSizeF(10, 10));
    view->grabWindow();
    item->setY(9);
    view->grabWindow();
    EXPECT_EQ(ShownTexture(*item), shown);
    EXPECT_EQ(Rotations(*item), rotated + 1);

    // A new angle: a new texture, once.
    ASSERT_TRUE(item->setProperty("angle", 100.0));
    view->grabWindow();
    const QSGTexture* turned = ShownTexture(*item);
    EXPECT_NE(turned, shown);
    view->grabWindow();
    EXPECT_EQ(ShownTexture(*item), turned);
}

// A positive angle turns clockwise on screen, as QQuickItem::rotation does, and about the pixel
// centres: at every quarter turn the item shows the picture's own pixels, as QImage::transformed
// turns them, and loses none of its rows or columns.
TEST(GrabQuarterTurns, ShowThePictureAsQImageTurnsIt)
{
    const QImage picture = QImage(Fixture("bands.png")).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(picture.isNull());
    Scene scene(Case{"quarter", 0, false, Qt::white, Pad});
    ASSERT_TRUE(scene.item);
    for (double angle : {90.0, 180.0, 270.0, -90.0, 450.0, 0.0}) {
        SCOPED_TRACE(angle);
        ASSERT_TRUE(scene.item->setProperty("angle", angle));
        const QImage grabbed = scene.view->grabWindow().convertToFormat(QImage::Format_ARGB32);
        // (QTransform turns 450 degrees into a box one pixel larger each way: its own rounding.)
        const QImage turned = picture.transformed(QTransform().rotate(std::fmod(angle, 360.0)));
        ASSERT_EQ(QSize(qRound(scene.item->width()), qRound(scene.item->height())), turned.size());
        const int ratio = qRound(scene.view->devicePixelRatio());
        for (int y = 0; y < turned.height() * ratio; ++y)
            for (int x = 0; x < turned.width() * ratio; ++x) {
                // Where the picture is not opaque, over the background as the other grabs compose it.
                const QRgb p = turned.pixel(x / ratio, y / ratio);
                const unsigned a = qAlpha(p);
                auto over = [a](unsigned v, unsigned bg) { return (v * a + 127) / 255 + (bg * (255 - a) + 127) / 255; };
                const QRgb expected = qRgb(over(qRed(p), kBackground.red()), over(qGreen(p), kBackground.green()),
                                           over(qBlue(p), kBackground.blue()));
                const QRgb g = grabbed.pixel(kPlace.x() * ratio + x, kPlace.y() * ratio + y);
                const int d = qMax(qMax(qAbs(qRed(g) - qRed(expected)), qAbs(qGreen(g) - qGreen(expected))),
                                   qAbs(qBlue(g) - qBlue(expected)));
                ASSERT_LE(d, a == 255 ? 0 : 1) << "at " << x << "," << y;
            }
    }
}

// |got - want| over the three channels.
int Distance(QRgb got, QRgb want)
{
    return qMax(qMax(qAbs(qRed(got) - qRed(want)), qAbs(qGreen(got) - qGreen(want))), qAbs(qBlue(got) - qBlue(want)));
}

// How far got lies outside the box between the background beneath it and colour, channel by
// channel: a rim of the picture's colour alone, laid over the background, lies inside it.
int Tint(QRgb got, QRgb beneath, QRgb colour)
{
    int worst = 0;
    for (const int shift : {16, 8, 0}) {
        const int g = (got >> shift) & 0xFF, b = (beneath >> shift) & 0xFF, c = (colour >> shift) & 0xFF;
        worst = qMax(worst, qMax(qMin(b, c) - g, g - qMax(b, c)));
    }
    return worst;
}

// Over a gradient, the default transparent blend colour leaves the rim no tint: each pixel lies
// between what lies beneath and the picture's colour (within Qt Quick's rounding), and the window
// shows the reference engine's buffer laid over what it showed without the item. Black, what a
// transparent colour used to be taken for, tints the rim; set back to transparent, the rim is clean.
TEST(GrabRims, ATransparentBlendColourLeavesNoTintOverAGradient)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QRgb colour = qRgb(220, 180, 40);
    QImage picture(40, 24, QImage::Format_ARGB32);
    picture.fill(colour);
    const QString path = dir.filePath(QStringLiteral("flat.png"));
    ASSERT_TRUE(picture.save(path));
    const QString qml = QStringLiteral("import QtQuick\nimport Vorlane\n"
                                       "Rectangle { width: 90; height: 90\n"
                                       "  gradient: Gradient { orientation: Gradient.Horizontal\n"
                                       "    GradientStop { position: 0; color: '#f0c83c' }\n"
                                       "    GradientStop { position: 1; color: '#1e3cc8' } }\n"
                                       "  TurnedImage { objectName: 'turned'; smooth: false; x: %1; y: %2;"
                                       " source: '%3'; angle: 30 } }\n")
                            .arg(kPlace.x())
                            .arg(kPlace.y())
                            .arg(QUrl::fromLocalFile(path).toString());
    QFile file(dir.filePath(QStringLiteral("rims.qml")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly) && file.write(qml.toUtf8()) > 0);
    file.close();
    QQuickView view;
    view.engine()->addImportPath(QStringLiteral(VORLANE_QML_DIR));
    view.setSource(QUrl::fromLocalFile(file.fileName()));
    ASSERT_EQ(view.status(), QQuickView::Ready);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    QQuickItem* item = view.rootObject()->findChild<QQuickItem*>(QStringLiteral("turned"));
    ASSERT_TRUE(item);
    ASSERT_EQ(item->property("status").toInt(), 1);
    EXPECT_EQ(item->property("blendColor").value<QColor>(), QColor(Qt::transparent));
    item->setOpacity(0);
    const QImage beneath = view.grabWindow().convertToFormat(QImage::Format_RGB32);
    item->setOpacity(1);

    // The default, then black, then transparent again on the item shown.
    for (const QColor blend : {QColor(Qt::transparent), QColor(Qt::black), QColor(Qt::transparent)}) {
        SCOPED_TRACE(blend.name(QColor::HexArgb).toStdString());
        const bool premultiplied = blend.alpha() == 0;
        ASSERT_TRUE(item->setProperty("blendColor", blend));
        const QImage shot = view.grabWindow().convertToFormat(QImage::Format_RGB32);

        Vorlane::TurnEngine engine;
        engine.Picture()->LoadFromFile(path);
        engine.SetRotationAngle(-30);
        engine.SetCentres(Vorlane::TurnCentres::PixelCentres);
        engine.SetBlendColor(Vorlane::FromQColor(blend));
        engine.SetPremultipliedRims(premultiplied);
        engine.SetCenter(true);
        engine.SetClientSize(engine.RotatedWidth(), engine.RotatedHeight());
        engine.Rebuild();
        const Vorlane::PixelBuffer& turned = engine.RotatedBuffer();
        ASSERT_FALSE(turned.IsEmpty());
        // Device pixels: at a ratio of 2 each picture pixel covers four, over four of the gradient.
        const int ratio = qRound(view.devicePixelRatio());
        ASSERT_EQ(shot.size(), QSize(90, 90) * ratio);
        int worstTint = 0, rim = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) {
                const QPoint at = QPoint(x / ratio, y / ratio) - kPlace;
                const bool inside = at.x() >= 0 && at.y() >= 0 && at.x() < turned.Width() && at.y() < turned.Height();
                const Vorlane::PixelWord p = inside ? Vorlane::PixelAt(turned, at.x(), at.y()) : 0;
                const unsigned a = Vorlane::AlphaOf(p);
                const QRgb under = beneath.pixel(x, y);
                auto over = [a](unsigned v, unsigned bg) { return (v * a + 127) / 255 + (bg * (255 - a) + 127) / 255; };
                const QRgb expected
                    = qRgb(over(Vorlane::RedOf(p), qRed(under)), over(Vorlane::GreenOf(p), qGreen(under)),
                           over(Vorlane::BlueOf(p), qBlue(under)));
                ASSERT_LE(Distance(shot.pixel(x, y), expected), a == 0 || a == 255 ? 0 : 1)
                    << "at device pixel " << x << "," << y << " alpha " << a;
                if (premultiplied && a != 0) {
                    ASSERT_EQ(p & 0x00FFFFFFu, Vorlane::MakePixel(220, 180, 40, 0))
                        << "the picture's colour at " << x << "," << y;
                }
                rim += a != 0 && a != 255;
                worstTint = qMax(worstTint, Tint(shot.pixel(x, y), under, colour));
            }
        EXPECT_GT(rim, 100);
        if (premultiplied) {
            EXPECT_LE(worstTint, 1);
        } else {
            EXPECT_GT(worstTint, 20);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Settings, GrabTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

} // namespace

int main(int argc, char** argv)
{
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
