// The Designer plugin as Designer uses it: loaded from its file, asked for its widget, and
// reading the demo's form description through the same plugin mechanism (QUiLoader).

#include "PelkVorlane2.h"
#include "ui_EveryProperty.h"

#include <Vorlane/Widget.h>

#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMetaProperty>
#include <QPalette>
#include <QPluginLoader>
#include <QUiLoader>
#include <QWidget>
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>
#include <QtDesigner/QDesignerFormEditorInterface>

#include <gtest/gtest.h>

#include <memory>

using namespace Vorlane;

namespace {

QDesignerCustomWidgetInterface* LoadPlugin(const QString& name = QStringLiteral("Vorlane::TVorlane"))
{
    static QPluginLoader loader(QStringLiteral(VORLANE_DESIGNER_PLUGIN_FILE));
    if (!loader.load()) {
        ADD_FAILURE() << loader.errorString().toStdString();
        return nullptr;
    }
    auto* collection = qobject_cast<QDesignerCustomWidgetCollectionInterface*>(loader.instance());
    if (!collection)
        return nullptr;
    for (QDesignerCustomWidgetInterface* widget : collection->customWidgets())
        if (widget->name() == name)
            return widget;
    return nullptr;
}

const QRgb kBackground = qRgb(40, 160, 90);

std::unique_ptr<QWidget> SolidParent(int width, int height)
{
    auto parent = std::make_unique<QWidget>();
    QPalette palette = parent->palette();
    palette.setColor(QPalette::Window, QColor(kBackground));
    parent->setPalette(palette);
    parent->resize(width, height);
    return parent;
}

} // namespace

TEST(DesignerPlugin, DescribesTheControlForTheWidgetBox)
{
    QDesignerCustomWidgetInterface* plugin = LoadPlugin();
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(plugin->name(), "Vorlane::TVorlane");
    EXPECT_EQ(plugin->includeFile(), "Vorlane/PelkVorlane2.h");
    EXPECT_FALSE(plugin->isContainer());
    EXPECT_FALSE(plugin->icon().isNull());

    // Designer makes the widget box entry from this: a TVorlane of the size a new one has.
    QDomDocument dom;
    ASSERT_TRUE(dom.setContent(plugin->domXml()));
    const QDomElement widget = dom.documentElement().firstChildElement("widget");
    EXPECT_EQ(widget.attribute("class"), "Vorlane::TVorlane");
    const QDomElement rect = widget.firstChildElement("property").firstChildElement("rect");
    EXPECT_EQ(rect.firstChildElement("width").text(), "105");
    EXPECT_EQ(rect.firstChildElement("height").text(), "105");
}

// A designed control without a picture shows only its dashed frame: pen-coloured dashes with
// gaps along the bounds, the parent's background inside.
TEST(DesignerPlugin, MakesDesignedControlsThatPaintTheirFrame)
{
    QDesignerCustomWidgetInterface* plugin = LoadPlugin();
    ASSERT_NE(plugin, nullptr);
    auto parent = SolidParent(120, 120);
    auto* control = dynamic_cast<TVorlane*>(plugin->createWidget(parent.get()));
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->ComponentState().testFlag(csDesigning));
    control->SetBounds(10, 10, 105, 105);

    const QImage shot = parent->grab().toImage().convertToFormat(QImage::Format_RGB32);
    int dash = 0, gap = 0;
    for (int x = 10; x < 115; ++x) {
        const QRgb top = shot.pixel(x, 10);
        const QRgb bottom = shot.pixel(x, 114);
        dash += (top == qRgb(0, 0, 0)) + (bottom == qRgb(0, 0, 0));
        gap += (top == kBackground) + (bottom == kBackground);
    }
    for (int y = 10; y < 115; ++y) {
        dash += (shot.pixel(10, y) == qRgb(0, 0, 0)) + (shot.pixel(114, y) == qRgb(0, 0, 0));
        gap += (shot.pixel(10, y) == kBackground) + (shot.pixel(114, y) == kBackground);
    }
    EXPECT_GT(dash, 100) << "dashes along the four sides";
    EXPECT_GT(gap, 40) << "gaps between the dashes";
    EXPECT_EQ(dash + gap, 4 * 105) << "nothing but dashes and gaps on the frame";
    for (int y = 11; y < 114; ++y)
        for (int x = 11; x < 114; ++x)
            ASSERT_EQ(shot.pixel(x, y), kBackground) << "inside the frame at " << x << ", " << y;
    // Outside the control the parent is untouched.
    EXPECT_EQ(shot.pixel(9, 9), kBackground);
    EXPECT_EQ(shot.pixel(115, 115), kBackground);
}

// An empty Vorlane::Widget in Designer's editor shows a dashed frame, as a designed TVorlane does;
// made for a program (QUiLoader never tells the plugin of an editor), or given a picture, none.
TEST(DesignerPlugin, EmptyWidgetShowsAFrameInDesignerOnly)
{
    QDesignerCustomWidgetInterface* plugin = LoadPlugin(QStringLiteral("Vorlane::Widget"));
    ASSERT_NE(plugin, nullptr);
    const auto frame = [](QWidget* parent) {
        const QImage shot = parent->grab().toImage().convertToFormat(QImage::Format_RGB32);
        int dash = 0;
        for (int x = 10; x < 115; ++x)
            dash += (shot.pixel(x, 10) != kBackground) + (shot.pixel(x, 114) != kBackground);
        return dash;
    };
    auto forProgram = SolidParent(120, 120);
    QWidget* plain = plugin->createWidget(forProgram.get());
    ASSERT_NE(qobject_cast<Vorlane::Widget*>(plain), nullptr);
    plain->setGeometry(10, 10, 105, 105);
    EXPECT_EQ(frame(forProgram.get()), 0);

    QDesignerFormEditorInterface editor;
    plugin->initialize(&editor);
    auto forDesigner = SolidParent(120, 120);
    auto* designed = qobject_cast<Vorlane::Widget*>(plugin->createWidget(forDesigner.get()));
    ASSERT_NE(designed, nullptr);
    EXPECT_STREQ(designed->metaObject()->className(), "Vorlane::Widget");
    designed->setGeometry(10, 10, 105, 105);
    EXPECT_GT(frame(forDesigner.get()), 60) << "dashes along the top and bottom";
    designed->setSource(QStringLiteral(":/no/such/picture.png")); // nothing to show: still framed
    EXPECT_GT(frame(forDesigner.get()), 60);
    QImage picture(105, 105, QImage::Format_ARGB32);
    picture.fill(QColor(kBackground));
    designed->setImage(picture);
    EXPECT_EQ(frame(forDesigner.get()), 0);
}

// The demo's form through the plugin mechanism Designer uses: both controls are real TVorlanes,
// where the form puts them, with their pictures.
TEST(DesignerPlugin, OpensTheDemoFormWithBothControls)
{
    QUiLoader loader;
    loader.clearPluginPaths();
    loader.addPluginPath(QFileInfo(QStringLiteral(VORLANE_DESIGNER_PLUGIN_FILE)).absolutePath());
    ASSERT_TRUE(loader.availableWidgets().contains("Vorlane::TVorlane"));

    QFile file(QStringLiteral(VORLANE_DEMO_FORM_FILE));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Designer reads the form as the loader does, the toolkit's other classes standing in as
    // their Qt bases (the loader warns of each): a property it cannot read on one of them is a
    // message box there.
    static QStringList unread;
    unread.clear();
    const QtMessageHandler previous
        = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
              if (text.contains(QLatin1String("could not be read")))
                  unread << text;
          });
    std::unique_ptr<QWidget> form(loader.load(&file));
    qInstallMessageHandler(previous);
    ASSERT_NE(form, nullptr) << loader.errorString().toStdString();
    EXPECT_TRUE(unread.isEmpty()) << unread.join('\n').toStdString();

    struct Expected {
        const char* name;
        QRect geometry;
        int pictureWidth;
        bool center;
        bool transparent;
    };
    const Expected rows[] = {
        {"Vorlane1", QRect(143, 8, 529, 425), 128, true, false},
        {"Vorlane2", QRect(40, 288, 57, 57), 33, true, true},
    };
    for (const Expected& row : rows) {
        SCOPED_TRACE(row.name);
        auto* control = form->findChild<TVorlane*>(row.name);
        ASSERT_NE(control, nullptr);
        EXPECT_TRUE(control->ComponentState().testFlag(csDesigning));
        EXPECT_EQ(control->geometry(), row.geometry);
        EXPECT_EQ(control->Picture()->Width(), row.pictureWidth);
        EXPECT_EQ(control->Center(), row.center);
        EXPECT_EQ(control->Transparent(), row.transparent);
        EXPECT_FALSE(control->SourceBuffer().IsEmpty());
    }
}

// A form as Designer saves it, with every property of Vorlane::Widget that Designer offers set on
// one widget or another: it compiles through uic (the unscoped fillMode spelled
// Vorlane::Widget::PreserveAspectFit), and the program shows what Designer's preview, which reads
// the form through the plugin, shows: the same values and the same pixels.
TEST(DesignerForm, EveryPropertyCompilesThroughUicAndShowsWhatDesignerShows)
{
    QWidget compiled;
    Ui::EveryProperty ui;
    ui.setupUi(&compiled);

    QUiLoader loader;
    loader.clearPluginPaths();
    loader.addPluginPath(QFileInfo(QStringLiteral(VORLANE_DESIGNER_PLUGIN_FILE)).absolutePath());
    QFile file(QStringLiteral(VORLANE_EVERY_PROPERTY_FORM_FILE));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    std::unique_ptr<QWidget> previewed(loader.load(&file));
    ASSERT_NE(previewed, nullptr) << loader.errorString().toStdString();

    const struct {
        Vorlane::Widget* view;
        Vorlane::Widget::FillMode fill;
        double angle;
    } rows[] = {{ui.fitted, Vorlane::Widget::PreserveAspectFit, 30},
                {ui.stretched, Vorlane::Widget::Stretch, -135.5},
                {ui.sized, Vorlane::Widget::Pad, 90}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.view->objectName().toStdString());
        EXPECT_EQ(row.view->fillMode(), row.fill);
        EXPECT_EQ(row.view->angle(), row.angle);
        EXPECT_TRUE(row.view->errorString().isEmpty()) << row.view->errorString().toStdString();
        auto* shown = previewed->findChild<Vorlane::Widget*>(row.view->objectName());
        ASSERT_NE(shown, nullptr);
        const QMetaObject& meta = Vorlane::Widget::staticMetaObject;
        for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
            const QMetaProperty property = meta.property(i);
            // A pixmap compares by identity, not by its pixels: image() below holds them.
            if (property.isDesignable() && property.userType() != QMetaType::QPixmap) {
                EXPECT_EQ(property.read(shown), property.read(row.view)) << property.name();
            }
        }
        EXPECT_EQ(shown->geometry(), row.view->geometry());
        EXPECT_EQ(shown->image(), row.view->image());
        const QImage turned = row.view->turnedImage();
        EXPECT_FALSE(turned.isNull());
        EXPECT_EQ(shown->turnedImage(), turned);
    }
    EXPECT_EQ(ui.fitted->blendColor(), QColor(20, 40, 60));
    EXPECT_TRUE(ui.fitted->isCentered() && ui.fitted->isColorKeyed());
    EXPECT_EQ(ui.stretched->source(), ":/resources/VorlaneIcon.ico");
    EXPECT_TRUE(ui.sized->autoSize());
    EXPECT_EQ(ui.sized->size(), ui.sized->turnedImage().size());

    // And the two forms put the same pixels on the screen.
    compiled.resize(previewed->size());
    EXPECT_EQ(compiled.grab().toImage(), previewed->grab().toImage());
}
