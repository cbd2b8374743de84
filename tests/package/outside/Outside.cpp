// Uses the installed control as a program would: a picture file loaded into a TVorlane laid out
// in a window, turned a quarter, and the window's pixels checked.
#include <Vorlane/PelkVorlane2.h>

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QPluginLoader>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdio>

namespace {

// Shared by Expect and main, which turns it into the exit code.
int failures = 0;

void Expect(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "FAILED: %s\n", what);
        ++failures;
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);

    QTemporaryDir dir;
    // The directory and the picture in it are removed when dir goes out of scope at the end of
    // main.
    const QString path = dir.filePath("art.png");
    QImage art(40, 20, QImage::Format_RGB32);
    art.fill(QColor(200, 30, 40));
    Expect(art.save(path), "the picture file is written");

    QWidget window;
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(10, 120, 240));
    window.setPalette(palette);
    auto* layout = new QVBoxLayout(&window);
    // Without margins the control fills the whole window, which the check for (0, 0, 100, 100)
    // relies on.
    layout->setContentsMargins(0, 0, 0, 0);
    auto* vorlane = new TVorlane;
    layout->addWidget(vorlane);
    vorlane->Picture()->LoadFromFile(path);
    vorlane->SetCenter(true);
    vorlane->SetRotationAngle(90);
    window.resize(100, 100);
    window.show();
    // Lets the layout and the first paint happen before sizes and pixels are read.
    app.processEvents();

    Expect(vorlane->RotatedWidth() == 20 && vorlane->RotatedHeight() == 40, "a quarter turn swaps the sides");
    Expect(vorlane->geometry() == QRect(0, 0, 100, 100), "the layout gives the control the window");

    // Format_RGB32 pixels read back with alpha 255, as qRgb makes them, so the comparisons below
    // can be exact.
    const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The turned picture is 20 x 40, centred in 100 x 100: it covers x 40 to 59 and y 30 to 69. So
    // (50, 50) is inside it and (5, 5) is well outside, where the palette's window colour shows.
    const QRgb centre = shot.pixel(50, 50);
    const QRgb corner = shot.pixel(5, 5);
    std::printf("centre %08x corner %08x\n", unsigned(centre), unsigned(corner));
    Expect(centre == qRgb(200, 30, 40), "the turned picture shows in the middle");
    Expect(corner == qRgb(10, 120, 240), "the window's background shows beside it");

    // The installed Designer plugin, when given: it must find the installed library by itself.
    if (argc > 1) {
        QPluginLoader plugin{QString::fromLocal8Bit(argv[1])};
        const bool loaded = plugin.load();
        if (!loaded)
            std::fprintf(stderr, "%s\n", qPrintable(plugin.errorString()));
        Expect(loaded, "the installed Designer plugin loads");
        // The test of loaded comes first, so instance() is not asked of a plugin that failed to
        // load. The class name is compared in full, so it must carry no namespace.
        Expect(loaded && plugin.instance()
                   && QByteArray(plugin.instance()->metaObject()->className()) == "TVorlaneDesignerPlugin",
               "the plugin gives its widget interface");
    }

    if (failures == 0)
        std::printf("the installed Vorlane works\n");
    return failures == 0 ? 0 : 1;
}
