// The application a Qt developer writes with the installed package: only <Vorlane/...> headers,
// C++17 with QT_NO_KEYWORDS, names of its own that a library must leave free, and the widget used
// as any Qt widget: a layout, a picture made in memory, a slider, an animation, a missing file.
#include <Vorlane/Version.h>
#include <Vorlane/Widget.h>

#include <Types.h> // the program's own

#include <QApplication>
#include <QEventLoop>
#include <QPropertyAnimation>
#include <QSlider>
#include <QVBoxLayout>

#include <cstdio>
#include <exception>

#include "Check.h"
#include "OwnNames.h"

#ifdef OUTSIDE_WITH_FORM
#include "ui_Form.h"
#endif

#ifndef OUTSIDE_OWN_TYPES_H
#error "<Types.h> is not the program's own"
#endif

// Each check adds to failures and carries on, so one run reports every failed expectation it
// reaches; the exit code is 0 only if the count is still 0 at the end.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    int failures = 0;
    const auto expect = [&failures](bool ok, const char* what) { Expect(ok, what, failures); };
    const Rect own{0, 0, 1, 1};
    // clRed is the first enumerator of the program's enum, so 0, and an empty class has size 1.
    // Different values, or an ambiguous name, would mean a library header had put its own into the
    // global namespace.
    expect(own.right == 1 && clRed == 0 && sizeof(Exception) == 1, "the program's own names are its own");
    std::printf("Vorlane %s (headers %s)\n", Vorlane::runtimeVersion(), VORLANE_VERSION_STR);
    // The left side is asked of the library at run time, the right side is a macro fixed at
    // compile time, so headers of one version running with a library of another fail here.
    expect(Vorlane::runtimeVersionNumber() == VORLANE_VERSION, "the library is the headers' version");

    try {
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* view = new Vorlane::Widget;
        auto* slider = new QSlider(Qt::Horizontal);
        slider->setRange(0, 360);
        layout->addWidget(view);
        layout->addWidget(slider);

        QImage art(40, 20, QImage::Format_ARGB32);
        art.fill(QColor(200, 30, 40));
        view->setImage(art);
        view->setCentered(true);
        window.resize(160, 200);
        window.show();
        app.processEvents();
        // Read after processEvents, once the layout has placed the view; the later comparisons
        // need this settled rectangle.
        const QRect place = view->geometry();

        int angles = 0;
        QObject::connect(view, &Vorlane::Widget::angleChanged, [&angles] { ++angles; });
        // A connection by name is looked up at run time and converts to false when no such signal
        // or slot exists, so this proves that setAngle(int) is known to the meta-object.
        expect(QObject::connect(slider, SIGNAL(valueChanged(int)), view, SLOT(setAngle(int))),
               "a slider connects to setAngle by name");
        slider->setValue(90);
        expect(view->angle() == 90, "the slider turns the picture");
        // Q_ARG(double, ...) selects the overload by its type name. The view lives in this thread,
        // so the call is direct and angle() can be read in the same expression.
        expect(QMetaObject::invokeMethod(view, "setAngle", Q_ARG(double, 30.0)) && view->angle() == 30,
               "invokeMethod reaches setAngle");
        app.processEvents();
        expect(view->geometry() == place, "the layout does not move as the picture turns");

        QPropertyAnimation turn(view, "angle");
        turn.setStartValue(0.0);
        turn.setEndValue(180.0);
        turn.setDuration(150);
        QEventLoop loop;
        // Connected before start(), so the quit that ends loop.exec() cannot be missed.
        QObject::connect(&turn, &QPropertyAnimation::finished, &loop, &QEventLoop::quit);
        turn.start();
        loop.exec();
        // The count began before the slider moved, so it also holds the changes made by the slider
        // and by invokeMethod.
        expect(view->angle() == 180 && angles > 3, "the angle animates");
        expect(view->geometry() == place, "the layout stays put through the animation");

        view->setAngle(90);
        const QImage turned = view->turnedImage();
        // A quarter turn makes 40 x 20 into 20 x 40, and (10, 20) is the middle of that.
        expect(turned.size() == QSize(20, 40) && turned.pixel(10, 20) == qRgb(200, 30, 40),
               "turnedImage gives the turned picture");

        int failed = 0;
        QObject::connect(view, &Vorlane::Widget::loadFailed, [&failed] { ++failed; });
        // The operands run left to right, so load() comes first. failed is read with no event
        // processing between, so the signal must be sent from within load(), and the picture shown
        // before must be gone.
        expect(!view->load(QStringLiteral("/no/such/picture.png")) && !view->errorString().isEmpty() && failed == 1
                   && view->turnedImage().isNull(),
               "a missing file is a false return, a message and a signal");

#ifdef OUTSIDE_WITH_FORM
        QWidget form;
        Ui::Form ui;
        ui.setupUi(&form);
        expect(ui.view->angle() == 30 && ui.view->turnedImage().isNull() && !ui.view->errorString().isEmpty(),
               "a form whose picture is missing loads and shows nothing there");
        expect(ui.view->fillMode() == Vorlane::Widget::PreserveAspectFit, "uic spells the form's fillMode");
#endif
    } catch (const std::exception& e) {
        // An exception skips the rest of the block, but CheckControl below still runs.
        std::fprintf(stderr, "FAILED: an exception reached the program: %s\n", e.what());
        ++failures;
    }

    failures += CheckControl(argc, argv);
    if (failures == 0)
        std::printf("the installed Vorlane works\n");
    return failures == 0 ? 0 : 1;
}
