#include <Vorlane/PelkVorlane2.h>
#include <QApplication>
#include <QVBoxLayout>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    auto* vorlane = new Vorlane::TVorlane;  // a QWidget: lay it out like any other
    (new QVBoxLayout(&window))->addWidget(vorlane);
    vorlane->Picture()->LoadFromFile(argc > 1 ? argv[1] : "picture.png");
    vorlane->SetCenter(true);               // centred in the widget
    vorlane->SetRotationAngle(30);          // degrees, counter-clockwise
    window.show();
    return app.exec();
}
