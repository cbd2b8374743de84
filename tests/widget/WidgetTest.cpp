// Vorlane::Widget as Qt code uses it: properties with signals and slots, errors as values,
// images in and out, a layout that stays put while the picture turns, a form made in Designer.

#include <Vorlane/PelkVorlane2.h>
#include <Vorlane/PictureFile.h>
#include <Vorlane/Version.h>
#include <Vorlane/Widget.h>
#include "PictureFilePrivate.h"

#include "Geometry.h" // the control's own box rule, for the bound on the hint
#include "RasterImage.h"
#include "ui_MissingPicture.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMetaEnum>
#include <QMetaProperty>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOption>
#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include <sys/stat.h>

using namespace Vorlane;

namespace {

using Vorlane::Widget;

QImage Solid(int width, int height, QRgb colour)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Collects what goes to qWarning while it lives.
class WarningLog
{
public:
    WarningLog() { FPrevious = qInstallMessageHandler(&WarningLog::Handle); }
    ~WarningLog() { qInstallMessageHandler(FPrevious); }
    static QStringList& Lines()
    {
        static QStringList lines;
        return lines;
    }

private:
    static void Handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtWarningMsg)
            Lines() << text;
    }
    QtMessageHandler FPrevious;
};

QWidget* BlackParent(QWidget& host)
{
    auto* parent = new QWidget(&host);
    QPalette palette = parent->palette();
    palette.setColor(QPalette::Window, Qt::black);
    parent->setPalette(palette);
    parent->setAutoFillBackground(true);
    parent->setGeometry(0, 0, 100, 100);
    return parent;
}

// A widget showing picture at geometry, inside a black parent that fills a 100 x 100 host.
Widget* ViewOverBlack(QWidget& host, const QRect& geometry, const QImage& picture)
{
    host.resize(100, 100);
    auto* view = new Widget(BlackParent(host));
    view->setGeometry(geometry);
    view->setImage(picture);
    return view;
}

TEST(WidgetSurface, EveryPropertyHasASignalAndASlotSetter)
{
    const QMetaObject& meta = Widget::staticMetaObject;
    int own = 0;
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i, ++own) {
        const QMetaProperty property = meta.property(i);
        SCOPED_TRACE(property.name());
        EXPECT_TRUE(property.hasNotifySignal());
        QByteArray name = property.name();
        name[0] = char(std::toupper(name[0]));
        const QByteArray setter = QMetaObject::normalizedSignature("set" + name + "(" + property.typeName() + ")");
        const int index = meta.indexOfMethod(setter);
        ASSERT_GE(index, 0) << setter.constData();
        EXPECT_EQ(meta.method(index).methodType(), QMetaMethod::Slot);
    }
    EXPECT_EQ(own, 9);
    EXPECT_TRUE(meta.property(meta.indexOfProperty("blendColor")).isResettable());
}

// fillMode has Qt Quick's Image words and values, so a port from an Image (or the QML item) keeps
// its numbers, and an unscoped enum that uic and QMetaEnum spell Vorlane::Widget::Pad.
TEST(WidgetSurface, FillModeHasImagesWordsAndValues)
{
    const QMetaEnum fill = QMetaEnum::fromType<Widget::FillMode>();
    EXPECT_STREQ(fill.scope(), "Vorlane::Widget");
    EXPECT_FALSE(fill.isScoped());
    const struct {
        const char* key;
        int value;
    } rows[] = {{"Stretch", 0}, {"PreserveAspectFit", 1}, {"Pad", 6}};
    ASSERT_EQ(fill.keyCount(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_STREQ(fill.key(i), rows[i].key);
        EXPECT_EQ(fill.value(i), rows[i].value);
    }

    Widget view;
    EXPECT_EQ(view.fillMode(), Widget::Pad);
    QSignalSpy spy(&view, &Widget::fillModeChanged);
    EXPECT_TRUE(view.setProperty("fillMode", "PreserveAspectFit")); // as a form or a binding names it
    EXPECT_EQ(view.fillMode(), Widget::PreserveAspectFit);
    view.setFillMode(Widget::PreserveAspectFit);
    EXPECT_EQ(spy.count(), 1);
    // Image's other values (Tile = 3, PreserveAspectCrop = 2) are not done here: refused, unchanged.
    WarningLog log;
    WarningLog::Lines().clear();
    for (const int other : {2, 3, 4, 5, -1}) {
        view.setFillMode(Widget::FillMode(other));
        EXPECT_EQ(view.fillMode(), Widget::PreserveAspectFit) << other;
    }
    EXPECT_EQ(WarningLog::Lines().size(), 5);
    EXPECT_EQ(spy.count(), 1);
}

TEST(WidgetSurface, SliderDrivesTheAngleByNameAndTheAngleAnnouncesItself)
{
    Widget view;
    QSlider slider(Qt::Horizontal);
    slider.setRange(0, 360);
    ASSERT_TRUE(QObject::connect(&slider, SIGNAL(valueChanged(int)), &view, SLOT(setAngle(int))));
    QSignalSpy spy(&view, &Widget::angleChanged);
    slider.setValue(30);
    EXPECT_EQ(view.angle(), 30);
    ASSERT_TRUE(QMetaObject::invokeMethod(&view, "setAngle", Q_ARG(double, 42.5)));
    EXPECT_EQ(view.angle(), 42.5);
    view.setAngle(42.5);         // the same value: no signal
    view.setAngle(std::nan("")); // not finite: ignored
    EXPECT_EQ(view.angle(), 42.5);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).toDouble(), 42.5);
    EXPECT_TRUE(view.setProperty("angle", 405.0));
    EXPECT_EQ(view.angle(), 405); // kept as written
}

// A program that walks its widgets, or a screen reader, sees the widget alone: nothing internal.
TEST(WidgetSurface, HasNoChildOfItsOwn)
{
    QWidget parent;
    auto* view = new Widget(&parent);
    view->setImage(Solid(20, 10, qRgb(200, 30, 30)));
    view->setAngle(30);
    view->setMapping([](int, int, float&, float&) {});
    parent.show();
    EXPECT_TRUE(view->children().isEmpty());
    EXPECT_EQ(parent.findChildren<QWidget*>(), QList<QWidget*>{view});
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(view);
    ASSERT_TRUE(accessible);
    EXPECT_EQ(accessible->childCount(), 0);
    EXPECT_EQ(accessible->role(), QAccessible::Graphic); // as a QLabel showing a pixmap
}

// As QLabel shows a pixmap: a disabled widget shows its picture greyed through the style, and the
// picture comes back in colour when it is enabled again.
TEST(WidgetLooks, DisabledIsGreyedThroughTheStyle)
{
    QWidget host;
    Widget* view = ViewOverBlack(host, QRect(0, 0, 60, 60), Solid(40, 40, qRgb(230, 20, 20)));
    QWidget* parent = view->parentWidget();
    view->setCentered(true);
    view->setAngle(30);
    host.show();
    QApplication::processEvents();
    const auto middle = [&] { return parent->grab(QRect(30, 30, 1, 1)).toImage().pixel(0, 0); };
    EXPECT_EQ(middle(), qRgb(230, 20, 20));
    view->setEnabled(false);
    QApplication::processEvents();
    QStyleOption option;
    option.initFrom(view);
    const QRgb greyed
        = view->style()
              ->generatedIconPixmap(QIcon::Disabled, QPixmap::fromImage(Solid(1, 1, qRgb(230, 20, 20))), &option)
              .toImage()
              .pixel(0, 0);
    EXPECT_EQ(middle(), qRgb(qRed(greyed), qGreen(greyed), qBlue(greyed)));
    EXPECT_NE(middle(), qRgb(230, 20, 20));
    view->setEnabled(true);
    QApplication::processEvents();
    EXPECT_EQ(middle(), qRgb(230, 20, 20));
}

// Under right-to-left layout a picture that is not centred sits at the right, as QLabel mirrors
// its alignment; a centred one, a stretched one and the mapped area stay where they are.
TEST(WidgetLooks, RightToLeftMirrorsAnUncentredPicture)
{
    const struct {
        const char* name;
        Qt::LayoutDirection direction;
        bool centred;
        Widget::FillMode fill;
        int left; // where the 20 pixels wide picture starts in the 60 x 40 widget
    } rows[] = {
        {"leftToRight", Qt::LeftToRight, false, Widget::Pad, 0},
        {"rightToLeft", Qt::RightToLeft, false, Widget::Pad, 40},
        {"rightToLeftCentred", Qt::RightToLeft, true, Widget::Pad, 20},
        {"rightToLeftShrunk", Qt::RightToLeft, false, Widget::PreserveAspectFit, 40},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget host;
        Widget* view = ViewOverBlack(host, QRect(0, 0, 60, 40), Solid(20, 10, qRgb(0, 200, 0)));
        view->setLayoutDirection(row.direction);
        view->setCentered(row.centred);
        view->setFillMode(row.fill);
        host.show();
        QApplication::processEvents();
        const QImage shot
            = view->parentWidget()->grab(QRect(0, 0, 60, 40)).toImage().convertToFormat(QImage::Format_RGB32);
        const int y = row.centred ? 20 : 5;
        for (int x = 0; x < 60; ++x)
            EXPECT_EQ(shot.pixel(x, y) == qRgb(0, 200, 0), x >= row.left && x < row.left + 20) << x;
    }
}

// The widget's own style sheet draws its background and border beneath the picture, and the rim
// then fades toward that background, the colour really beneath it.
TEST(WidgetLooks, OwnStyleSheetBackgroundAndBorderAreDrawn)
{
    QWidget host;
    Widget* view = ViewOverBlack(host, QRect(0, 0, 80, 80), Solid(30, 30, qRgb(255, 0, 0)));
    view->setStyleSheet("Vorlane--Widget { background-color: rgb(0, 0, 255); border: 3px solid rgb(0, 255, 0) }");
    view->setCentered(true);
    view->setAngle(30);
    host.show();
    QApplication::processEvents();
    const QImage shot = view->parentWidget()->grab(QRect(0, 0, 80, 80)).toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shot.pixel(1, 40), qRgb(0, 255, 0));
    EXPECT_EQ(shot.pixel(78, 78), qRgb(0, 255, 0));
    EXPECT_EQ(shot.pixel(8, 8), qRgb(0, 0, 255));
    EXPECT_EQ(shot.pixel(40, 40), qRgb(255, 0, 0));
    EXPECT_EQ(view->blendColor(), QColor(0, 0, 255));
    int tinted = 0; // every pixel inside the border is a mix of red and blue
    for (int y = 3; y < 77; ++y)
        for (int x = 3; x < 77; ++x)
            tinted += qGreen(shot.pixel(x, y)) != 0;
    EXPECT_EQ(tinted, 0);
}

TEST(WidgetLoad, FailureIsAValueASignalAndAnEmptyPicture)
{
    QTemporaryDir dir;
    // A PNG without an extension: the format comes from the content.
    const QString bare = dir.filePath("picture");
    ASSERT_TRUE(Solid(6, 4, qRgb(1, 2, 3)).save(bare, "PNG"));
    const QString garbage = dir.filePath("broken.png");
    {
        QFile file(garbage);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a picture at all");
    }

    Widget view;
    QSignalSpy failed(&view, &Widget::loadFailed);
    ASSERT_TRUE(view.load(bare)) << view.errorString().toStdString();
    EXPECT_TRUE(view.errorString().isEmpty());
    EXPECT_EQ(view.turnedImage().size(), QSize(6, 4));
    EXPECT_EQ(view.source(), bare);

    for (const QString& bad : {dir.filePath("missing.png"), garbage, dir.filePath("missing")}) {
        SCOPED_TRACE(bad.toStdString());
        bool ok = true;
        EXPECT_NO_THROW(ok = view.load(bad));
        EXPECT_FALSE(ok);
        EXPECT_TRUE(view.errorString().contains(bad));
        EXPECT_TRUE(view.turnedImage().isNull()); // shows nothing, as QLabel does
        ASSERT_FALSE(failed.isEmpty());
        EXPECT_EQ(failed.takeLast().at(0).toString(), view.errorString());
    }
    // No name at all is a failure too, not a success that shows nothing.
    ASSERT_TRUE(view.load(bare));
    EXPECT_FALSE(view.load(QString()));
    EXPECT_FALSE(view.errorString().isEmpty());
    EXPECT_TRUE(view.turnedImage().isNull());
    ASSERT_FALSE(failed.isEmpty());
    EXPECT_EQ(failed.takeLast().at(0).toString(), view.errorString());

    // Through the property, as a form or a binding sets it: a warning too.
    WarningLog log;
    WarningLog::Lines().clear();
    EXPECT_NO_THROW(view.setProperty("source", dir.filePath("missing.png")));
    ASSERT_EQ(WarningLog::Lines().size(), 1);
    EXPECT_TRUE(WarningLog::Lines().first().contains("missing.png"));
}

// Why a load failed, in one line that names the file once: a folder, a device or a FIFO is "not
// a regular file", a missing file "no such file", a damaged one says what the reader found.
TEST(WidgetLoad, ErrorTextsNameTheFileOnceAndSayWhy)
{
    QTemporaryDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("folder.png"));
    const QString fifo = dir.filePath("fifo.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    {
        QFile file(dir.filePath("damaged.png"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\x89PNG\r\n\x1a\nnot really a picture");
    }
    const struct {
        QString path;
        const char* says;
    } rows[] = {
        {dir.filePath("folder"), "not a regular file"},
        {dir.filePath("folder.png"), "not a regular file"},
        {fifo, "not a regular file"},
        {QStringLiteral("/dev/zero"), "not a regular file"},
        {dir.filePath("missing.png"), "no such file"},
        {dir.filePath("missing"), "no such file"},
        {QStringLiteral(":/no/such/resource.png"), "no such file"},
        {dir.filePath("damaged.png"), "damaged"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.path.toStdString());
        Widget view;
        EXPECT_FALSE(view.load(row.path));
        const QString error = view.errorString();
        EXPECT_TRUE(error.contains(QLatin1String(row.says))) << error.toStdString();
        EXPECT_EQ(error.count(row.path), 1) << error.toStdString();
        EXPECT_FALSE(error.contains('\n'));
        EXPECT_EQ(PictureFile::read(row.path).errorString(), error);
    }
}

// A picture read on other threads, all at once, and shown afterwards gives what load() gives:
// the same turned pixels, the same error text.
TEST(WidgetLoad, PictureReadOnOtherThreadsShowsWhatLoadShows)
{
    QTemporaryDir dir;
    QImage soft = Solid(9, 7, qRgba(200, 40, 10, 255));
    soft.setPixel(2, 3, qRgba(0, 90, 180, 120));
    ASSERT_TRUE(soft.save(dir.filePath("soft.png")));
    ASSERT_TRUE(soft.save(dir.filePath("soft.ico")));
    ASSERT_TRUE(Solid(8, 5, qRgb(10, 200, 40)).save(dir.filePath("plain.bmp")));
    ASSERT_TRUE(Solid(6, 4, qRgb(1, 2, 3)).save(dir.filePath("bare"), "PNG"));
    ASSERT_TRUE(Solid(65535, 1, qRgb(9, 9, 9)).save(dir.filePath("long.png")));
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    ASSERT_TRUE(write("vector.svg",
                      "<svg xmlns='http://www.w3.org/2000/svg' width='12' height='10'>"
                      "<circle cx='6' cy='5' r='4' fill='#c03'/></svg>"));
    ASSERT_TRUE(write("broken.png", "not a picture at all"));

    // long.png reads well, but turned by 45 degrees its buffer would be over the memory budget,
    // so nothing is shown.
    const QStringList names
        = {"soft.png", "soft.ico", "plain.bmp", "bare", "vector.svg", "broken.png", "missing.gif", "long.png", ""};
    QList<QFuture<PictureFile>> reads;
    for (const QString& name : names)
        reads << QtConcurrent::run(&PictureFile::read, name.isEmpty() ? name : dir.filePath(name));
    for (int i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        const QString path = names[i].isEmpty() ? names[i] : dir.filePath(names[i]);
        Widget direct;
        Widget shown;
        for (Widget* view : {&direct, &shown})
            view->setAngle(45);
        const bool loaded = direct.load(path);
        const PictureFile file = reads[i].result();
        EXPECT_EQ(file.fileName(), path);
        EXPECT_EQ(shown.load(file), loaded);
        EXPECT_EQ(shown.errorString(), direct.errorString());
        EXPECT_EQ(shown.source(), path);
        EXPECT_EQ(shown.turnedImage(), direct.turnedImage());
        EXPECT_EQ(file.size(), direct.image().size());
        const QStringList failing = {"broken.png", "missing.gif", ""};
        EXPECT_EQ(loaded, !failing.contains(names[i]));
    }
    EXPECT_TRUE(Widget().load(PictureFile())); // no file: nothing shown, no error
}

// A reader whose result is given up meanwhile (the QML item's, when its source changes) stops at
// the decoder's next band, with nothing decoded kept, instead of reading to the end.
TEST(PictureFileTest, ReadGivenUpStopsAtTheNextBand)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage picture(300, 320, QImage::Format_RGB32);
    picture.fill(qRgb(40, 90, 200));
    for (const char* name : {"stripes.png", "stripes.jpg", "stripes"})
        ASSERT_TRUE(picture.save(dir.filePath(name), name == QByteArray("stripes") ? "PNG" : nullptr));

    for (const char* name : {"stripes.png", "stripes.jpg", "stripes"}) {
        SCOPED_TRACE(name);
        const QString path = dir.filePath(name);
        int asked = 0;
        const PictureFile whole = PictureFile::readUnlessStopped(path, [&] { return ++asked, false; });
        EXPECT_TRUE(whole.errorString().isEmpty());
        EXPECT_EQ(whole.size(), QSize(300, 320));
        const int askedWhole = asked;
        EXPECT_GT(askedWhole, 30); // a report a band, and a band is 10 rows here

        for (int stopAt : {1, 2, 12}) {
            asked = 0;
            const PictureFile stopped = PictureFile::readUnlessStopped(path, [&] { return ++asked >= stopAt; });
            EXPECT_EQ(asked, stopAt);
            EXPECT_TRUE(PictureFilePrivate::Of(stopped)->stopped);
            EXPECT_FALSE(stopped.errorString().isEmpty());
            EXPECT_EQ(stopped.size(), QSize(0, 0));
        }
    }
}

TEST(WidgetForm, MissingPictureLoadsShowsNothingAndWarns)
{
    WarningLog log;
    WarningLog::Lines().clear();
    QWidget form;
    Ui::MissingPicture ui;
    EXPECT_NO_THROW(ui.setupUi(&form));
    EXPECT_EQ(ui.view->angle(), 30);
    EXPECT_TRUE(ui.view->turnedImage().isNull());
    EXPECT_FALSE(ui.view->errorString().isEmpty());
    ASSERT_FALSE(WarningLog::Lines().isEmpty());
    EXPECT_TRUE(WarningLog::Lines().first().contains("/no/such/folder/picture.png"));
}

TEST(WidgetOutput, TurnedImageIsStraightAlphaTopRowFirst)
{
    QImage picture(3, 2, QImage::Format_ARGB32);
    picture.setPixel(0, 0, qRgba(255, 0, 0, 255));
    picture.setPixel(1, 0, qRgba(0, 255, 0, 255));
    picture.setPixel(2, 0, qRgba(0, 0, 0, 0));
    picture.setPixel(0, 1, qRgba(0, 0, 255, 255));
    picture.setPixel(1, 1, qRgba(255, 255, 255, 255));
    picture.setPixel(2, 1, qRgba(9, 99, 199, 255));
    Widget view;
    view.setImage(picture);
    const QImage turned = view.turnedImage();
    ASSERT_EQ(turned.format(), QImage::Format_ARGB32);
    ASSERT_EQ(turned.size(), QSize(3, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2 + y; ++x)
            EXPECT_EQ(turned.pixel(x, y), picture.pixel(x, y)) << x << "," << y;
    EXPECT_EQ(qAlpha(turned.pixel(2, 0)), 0);

    view.setAngle(90);
    EXPECT_EQ(view.turnedImage().size(), QSize(2, 3));
    view.clear();
    EXPECT_TRUE(view.turnedImage().isNull());
}

TEST(WidgetOutput, RenderOverComposesWhatTheScreenShows)
{
    QWidget host;
    Widget* view = ViewOverBlack(host, QRect(10, 10, 60, 60), Solid(30, 20, qRgb(220, 30, 30)));
    QWidget* parent = view->parentWidget();
    view->setCentered(true);
    view->setAngle(30);
    host.show();
    QApplication::processEvents();

    const QImage screen = parent->grab(QRect(10, 10, 60, 60)).toImage().convertToFormat(QImage::Format_RGB32);
    QImage target(60, 60, QImage::Format_RGB32);
    target.fill(Qt::black);
    view->renderOver(target);
    EXPECT_EQ(target, screen);
}

// The pixels of parent that are not a mix of red and black: a tint of another colour.
int TintedPixels(QWidget* parent)
{
    const QImage shot = parent->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int count = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            count += qGreen(shot.pixel(x, y)) != 0 || qBlue(shot.pixel(x, y)) != 0;
    return count;
}

// Turned 30 degrees over a black parent, an opaque red picture: rim pixels fade toward the blend
// colour. Following the colour beneath, none of them shows a foreign tint.
TEST(WidgetBlendColor, FollowsTheColourBeneathByDefault)
{
    QWidget host;
    Widget* view = ViewOverBlack(host, QRect(0, 0, 100, 100), Solid(50, 50, qRgb(255, 0, 0)));
    QWidget* parent = view->parentWidget();
    view->setCentered(true);
    view->setAngle(30);
    host.show();
    QApplication::processEvents();
    EXPECT_EQ(view->blendColor(), QColor(Qt::black));
    EXPECT_EQ(TintedPixels(parent), 0);

    // A light grey blend colour over black: the tinted rim.
    QSignalSpy spy(view, &Widget::blendColorChanged);
    view->setBlendColor(QColor(240, 240, 240));
    QApplication::processEvents();
    EXPECT_GT(TintedPixels(parent), 100);
    // A new palette beneath does not move a colour that was set; after a reset it is followed.
    QPalette palette = parent->palette();
    palette.setColor(QPalette::Window, QColor(0, 0, 80));
    parent->setPalette(palette);
    EXPECT_EQ(view->blendColor(), QColor(240, 240, 240));
    view->resetBlendColor();
    EXPECT_EQ(view->blendColor(), QColor(0, 0, 80));
    palette.setColor(QPalette::Window, QColor(0, 60, 0));
    parent->setPalette(palette);
    EXPECT_EQ(view->blendColor(), QColor(0, 60, 0));
    EXPECT_EQ(spy.count(), 3);
}

// A colour's alpha counts only at 0: any colour of alpha 0 is Qt::transparent, premultiplied rims
// whose colour is the picture's own; any other alpha reads back opaque and tints as that colour.
TEST(WidgetBlendColor, AlphaCountsOnlyAtZero)
{
    QWidget host;
    Widget* view = ViewOverBlack(host, QRect(0, 0, 100, 100), Solid(50, 50, qRgb(255, 0, 0)));
    QWidget* parent = view->parentWidget();
    view->setCentered(true);
    view->setAngle(30);
    host.show();
    QSignalSpy spy(view, &Widget::blendColorChanged);
    view->setBlendColor(QColor(240, 240, 240, 100));
    EXPECT_EQ(view->blendColor(), QColor(240, 240, 240));
    QApplication::processEvents();
    EXPECT_GT(TintedPixels(parent), 100);
    view->setBlendColor(QColor(0, 0, 255, 0));
    EXPECT_EQ(view->blendColor(), QColor(Qt::transparent));
    QApplication::processEvents();
    EXPECT_EQ(TintedPixels(parent), 0);
    view->setBlendColor(Qt::transparent); // the same colour: nothing to say
    EXPECT_EQ(spy.count(), 2);
    view->resetBlendColor();
    EXPECT_EQ(view->blendColor(), QColor(Qt::black));
    EXPECT_EQ(spy.count(), 3);
}

// A parent made black by a style sheet, however the sheet reaches it, and before or after the
// widget is shown: the rim fades toward black, and blendColor() says so.
TEST(WidgetBlendColor, FollowsAStyleSheetBeneath)
{
    const struct {
        const char* name;
        const char* sheet;
        bool onWindow; // set on the window, reaching the parent by a selector
        bool afterShow;
    } rows[] = {
        {"onTheParent", "background-color: black", false, false},
        {"bySelector", "QWidget#beneath { background-color: black }", true, false},
        {"afterShow", "background-color: black", false, true},
        {"bySelectorAfterShow", "QWidget#beneath { background: #000000 }", true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QWidget host;
        host.resize(100, 100);
        auto* parent = new QWidget(&host);
        parent->setObjectName("beneath");
        parent->setAttribute(Qt::WA_StyledBackground);
        parent->setGeometry(0, 0, 100, 100);
        auto* view = new Widget(parent);
        view->setGeometry(0, 0, 100, 100);
        view->setImage(Solid(50, 50, qRgb(255, 0, 0)));
        view->setCentered(true);
        view->setAngle(30);
        const auto style = [&] { (row.onWindow ? &host : parent)->setStyleSheet(row.sheet); };
        if (!row.afterShow)
            style();
        host.show();
        QApplication::processEvents();
        if (row.afterShow) {
            style();
            QApplication::processEvents();
        }
        EXPECT_EQ(view->blendColor(), QColor(Qt::black));
        EXPECT_EQ(TintedPixels(parent), 0);
    }
}

// In a window with a translucent background the corners of the turn stay transparent: alpha 0
// where nothing of the picture lies, the picture opaque where it lies whole.
TEST(WidgetOutput, TranslucentWindowKeepsAlphaZeroAroundTheTurn)
{
    for (const Widget::FillMode fill : {Widget::Pad, Widget::Stretch}) {
        SCOPED_TRACE(int(fill));
        QWidget window;
        window.setAttribute(Qt::WA_TranslucentBackground);
        window.resize(100, 100);
        auto* view = new Widget(&window);
        view->setGeometry(0, 0, 100, 100);
        view->setImage(Solid(60, 60, qRgb(255, 0, 0)));
        view->setCentered(true);
        view->setFillMode(fill);
        view->setAngle(45);
        QImage shot(100, 100, QImage::Format_ARGB32_Premultiplied);
        shot.fill(Qt::transparent);
        window.render(&shot, QPoint(), QRegion(), QWidget::DrawChildren);
        EXPECT_EQ(qAlpha(shot.pixel(2, 2)), 0);
        EXPECT_EQ(qAlpha(shot.pixel(97, 97)), 0);
        EXPECT_EQ(shot.pixel(50, 50), qRgb(255, 0, 0));
    }
}

TEST(WidgetMapping, OneLineCallableAndAThrowingOneIsContained)
{
    QWidget host;
    Widget* view = ViewOverBlack(host, QRect(0, 0, 40, 40), Solid(20, 20, qRgb(255, 255, 255)));
    QWidget* parent = view->parentWidget();
    // The left half of the widget shows the picture, the right half shows nothing.
    view->setMapping([](int u, int, float& x, float&) { x = u < 20 ? x : -1000.f; });
    EXPECT_TRUE(view->hasMapping());
    host.show();
    QApplication::processEvents();
    QImage shot = parent->grab(QRect(0, 0, 40, 40)).toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shot.pixel(5, 20), qRgb(255, 255, 255));
    EXPECT_EQ(shot.pixel(35, 20), qRgb(0, 0, 0));

    EXPECT_NO_THROW(view->setMapping([](int, int, float&, float&) { throw std::runtime_error("no"); }));
    QApplication::processEvents();
    shot = parent->grab(QRect(0, 0, 40, 40)).toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(shot.pixel(5, 20), qRgb(0, 0, 0));

    view->setMapping(nullptr);
    EXPECT_FALSE(view->hasMapping());
}

// A turning picture must not move its layout: with autoSize off the hint holds every angle.
TEST(WidgetSize, LayoutStaysPutWhileThePictureTurns)
{
    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* view = new Widget;
    auto* control = new TVorlane;
    auto* label = new QLabel("beside");
    layout->addWidget(view);
    layout->addWidget(control);
    layout->addWidget(label);
    layout->addStretch();
    view->setImage(Solid(100, 50, qRgb(10, 200, 10)));
    {
        TRasterImage raster;
        raster.SetImage(Solid(100, 50, qRgb(10, 200, 10)));
        control->Picture()->SetGraphic(&raster);
    }
    window.show();
    QApplication::processEvents();
    const QRect viewPlace = view->geometry();
    const QRect controlPlace = control->geometry();
    const QRect labelPlace = label->geometry();
    EXPECT_EQ(view->sizeHint(), QSize(112, 112)); // ceil(sqrt(100^2 + 50^2))
    for (double angle : {30.0, 90.0, 45.0, 200.0}) {
        SCOPED_TRACE(angle);
        view->setAngle(angle);
        control->SetRotationAngle(angle);
        QApplication::processEvents();
        EXPECT_EQ(view->geometry(), viewPlace);
        EXPECT_EQ(control->geometry(), controlPlace);
        EXPECT_EQ(label->geometry(), labelPlace);
    }

    // With autoSize the widget takes the turned size; off again, the program's own policy is back.
    const QSizePolicy own(QSizePolicy::Expanding, QSizePolicy::Minimum);
    view->setSizePolicy(own);
    view->setAutoSize(true);
    view->setAngle(90);
    QApplication::processEvents();
    EXPECT_EQ(view->size(), QSize(50, 100));
    EXPECT_EQ(view->sizeHint(), QSize(50, 100));
    EXPECT_EQ(view->sizePolicy(), QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed));
    view->setAutoSize(false);
    EXPECT_EQ(view->sizePolicy(), own);
}

// A pixmap or an image of device pixel ratio 2 is 60 x 60 logical pixels, as QLabel shows it:
// its size hint, its automatic size, its turned picture and what it paints all agree on that.
TEST(WidgetSize, PicturesKeepTheirDevicePixelRatio)
{
    QImage device = Solid(120, 120, qRgb(200, 20, 20));
    device.setDevicePixelRatio(2);
    QLabel label;
    label.setPixmap(QPixmap::fromImage(device));
    ASSERT_EQ(label.sizeHint(), QSize(60, 60));
    for (const bool asPixmap : {false, true}) {
        SCOPED_TRACE(asPixmap ? "pixmap" : "image");
        QWidget host;
        host.resize(200, 200);
        QWidget* parent = BlackParent(host);
        parent->resize(200, 200);
        auto* view = new Widget(parent);
        if (asPixmap)
            view->setPixmap(QPixmap::fromImage(device));
        else
            view->setImage(device);
        EXPECT_EQ(view->image().devicePixelRatio(), 2); // kept as given
        EXPECT_EQ(view->sizeHint(), QSize(85, 85));     // ceil(60 * sqrt(2))
        EXPECT_EQ(view->turnedImage().size(), QSize(60, 60));
        view->setAutoSize(true);
        EXPECT_EQ(view->size(), QSize(60, 60));
        view->setAngle(90);
        EXPECT_EQ(view->turnedImage().size(), QSize(60, 60));
        host.show();
        QApplication::processEvents();
        const QImage shot = parent->grab(QRect(0, 0, 100, 100)).toImage().convertToFormat(QImage::Format_RGB32);
        EXPECT_EQ(shot.pixel(59, 59), qRgb(200, 20, 20));
        EXPECT_EQ(shot.pixel(61, 61), qRgb(0, 0, 0));
    }
}

// When the turned picture cannot be had (here over the memory budget), there is no turned image:
// not the unturned picture in its place.
TEST(WidgetOutput, TurnedImageIsNullWhenTheTurnCouldNotBeHad)
{
    Widget view;
    view.setImage(Solid(65535, 1, qRgb(9, 99, 199)));
    EXPECT_EQ(view.turnedImage().size(), QSize(65535, 1));
    view.setAngle(45);
    EXPECT_TRUE(view.turnedImage().isNull());
    view.setAngle(90);
    EXPECT_EQ(view.turnedImage().size(), QSize(1, 65535));
}

TEST(ControlSizeHint, HoldsTheTurnedBoxAtEveryAngle)
{
    QRandomGenerator random(13);
    TVorlane control;
    for (int i = 0; i < 300; ++i) {
        const int w = random.bounded(1, 1000);
        const int h = random.bounded(1, 1000);
        TRasterImage raster;
        raster.SetImage(Solid(w, h, qRgb(0, 0, 0)));
        control.Picture()->SetGraphic(&raster);
        control.SetRotationAngle(i % 2 ? 0 : 33); // the hint does not follow the angle
        const QSize hint = control.sizeHint();
        ASSERT_EQ(hint.width(), hint.height());
        // The box the control turns to, over many angles, straight from the geometry.
        int widest = 0;
        for (int step = 0; step < 720; ++step) {
            const double radians = Vorlane::NormalizeAngle(step * 0.5 + random.generateDouble()).AngleRadians;
            widest = std::max<int>(widest, Vorlane::RotatedWidth(w, h, radians));
        }
        ASSERT_LE(widest, hint.width()) << w << " x " << h;
        ASSERT_GE(widest + 1, hint.width()) << w << " x " << h; // and not much more
    }
}

TEST(Version, HeadersAndLibraryAgree)
{
    EXPECT_STREQ(Vorlane::runtimeVersion(), VORLANE_VERSION_STR);
    EXPECT_EQ(Vorlane::runtimeVersionNumber(), VORLANE_VERSION);
    EXPECT_GE(VORLANE_VERSION, VORLANE_VERSION_CHECK(2, 0, 0));
}

} // namespace
