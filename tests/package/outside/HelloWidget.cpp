#include <Vorlane/Widget.h>
#include <QApplication>
#include <QSlider>
#include <QVBoxLayout>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* view = new Vorlane::Widget;                 // a QWidget: lay it out like any other
    auto* slider = new QSlider(Qt::Horizontal);
    layout->addWidget(view);
    layout->addWidget(slider);
    slider->setRange(0, 360);
    QObject::connect(slider, &QSlider::valueChanged, view, qOverload<int>(&Vorlane::Widget::setAngle));
    if (!view->load(argc > 1 ? argv[1] : "picture.png"))
        qWarning("%s", qPrintable(view->errorString()));
    view->setCentered(true);                          // centred in the widget
    view->setAngle(30);                               // degrees, clockwise as in Qt
    window.show();
    return app.exec();
}
