// The toolkit-style face of the installed package: the program's own clRed, Exception and Rect
// beside the library's names; a picture file loaded into a TVorlane laid out in a window, turned a
// quarter, and the window's pixels checked; then the installed Designer plugin, when its file is
// given.
#include <Vorlane/Exception.h>
#include <Vorlane/PelkVorlane2.h>
#if __has_include(<QtUiPlugin/QDesignerCustomWidgetCollectionInterface>)
#include <QtUiPlugin/QDesignerCustomWidgetCollectionInterface>
#define VORLANE_CHECK_PLUGIN 1
#endif

#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QPluginLoader>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdio>

#include "Check.h"
#include "OwnNames.h"

int CheckControl(int argc, char* argv[])
{
    int failures = 0;
    const auto Expect = [&failures](bool ok, const char* what) { ::Expect(ok, what, failures); };

    // The program's own names beside the library's, which stay reachable qualified.
    const Rect own{0, 0, 2, 3};
    Expect(own.right == 2 && clRed == 0 && sizeof(Exception) == 1, "the program's own names are its own");
    Expect(Vorlane::Rect(0, 0, 2, 3).Width() == own.right && Vorlane::clRed == 0x0000FF,
           "the library's names are in its namespace");
    const Vorlane::TShiftState shift = Vorlane::ssShift | Vorlane::ssCtrl; // operators found by ADL
    Expect(shift.testFlag(Vorlane::ssCtrl) && !shift.testFlag(Vorlane::ssAlt), "flag operators work qualified");

    QTemporaryDir dir;
    const QString path = dir.filePath("art.png");
    QImage art(40, 20, QImage::Format_RGB32);
    art.fill(QColor(200, 30, 40));
    Expect(art.save(path), "the picture file is written");

    QWidget window;
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(10, 120, 240));
    window.setPalette(palette);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* vorlane = new Vorlane::TVorlane;
    layout->addWidget(vorlane);
    vorlane->Picture()->LoadFromFile(path);
    bool raised = false;
    try {
        Vorlane::TVorlane missing;
        missing.Picture()->LoadFromFile(dir.filePath("missing.png"));
    } catch (const Vorlane::Exception&) {
        raised = true;
    }
    Expect(raised, "the toolkit-style load raises the library's Exception");
    vorlane->SetCenter(true);
    vorlane->SetRotationAngle(90);
    window.resize(100, 100);
    window.show();
    QApplication::processEvents();

    Expect(vorlane->RotatedWidth() == 20 && vorlane->RotatedHeight() == 40, "a quarter turn swaps the sides");
    Expect(vorlane->geometry() == QRect(0, 0, 100, 100), "the layout gives the control the window");

    const QImage shot = window.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRgb centre = shot.pixel(50, 50);
    const QRgb corner = shot.pixel(5, 5);
    std::printf("centre %08x corner %08x\n", unsigned(centre), unsigned(corner));
    Expect(centre == qRgb(200, 30, 40), "the turned picture shows in the middle");
    Expect(corner == qRgb(10, 120, 240), "the window's background shows beside it");

    // The installed Designer plugin, when given: it must find the installed library by itself.
#ifdef VORLANE_CHECK_PLUGIN
    if (argc > 1) {
        QPluginLoader plugin{QString::fromLocal8Bit(argv[1])};
        const bool loaded = plugin.load();
        if (!loaded)
            std::fprintf(stderr, "%s\n", qPrintable(plugin.errorString()));
        Expect(loaded, "the installed Designer plugin loads");
        auto* collection
            = loaded ? qobject_cast<QDesignerCustomWidgetCollectionInterface*>(plugin.instance()) : nullptr;
        QStringList names;
        if (collection)
            for (const QDesignerCustomWidgetInterface* widget : collection->customWidgets())
                names << widget->name() + " in " + widget->includeFile();
        std::printf("Designer widgets: %s\n", qPrintable(names.join(", ")));
        Expect(names
                   == QStringList{"Vorlane::TVorlane in Vorlane/PelkVorlane2.h", "Vorlane::Widget in Vorlane/Widget.h"},
               "the plugin offers both widgets, with the headers a program includes");
    }
#else
    Q_UNUSED(argc);
    Q_UNUSED(argv);
#endif
    return failures;
}
