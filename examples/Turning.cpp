// Vorlane::Widget in a plain Qt window: a slider turns the picture, a button lets it turn by
// itself, a box picks how it fits. Run it with a picture file, or without one to see a picture
// drawn here:   vorlane-example-turning [picture]
#include <Vorlane/Widget.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLinearGradient>
#include <QMetaEnum>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

QImage DrawnPicture()
{
    QImage image(160, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 160, 100);
    fill.setColorAt(0, QColor(230, 120, 40));
    fill.setColorAt(1, QColor(60, 90, 200));
    painter.setBrush(fill);
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(image.rect().adjusted(2, 2, -2, -2), 20, 20);
    painter.setPen(Qt::white);
    painter.setFont(QFont(QStringLiteral("Sans Serif"), 20, QFont::Bold));
    painter.drawText(image.rect(), Qt::AlignCenter, QStringLiteral("Vorlane"));
    return image;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Vorlane: turning"));

    auto* view = new Vorlane::Widget;
    view->setCentered(true);
    if (argc < 2 || !view->load(QString::fromLocal8Bit(argv[1])))
        view->setImage(DrawnPicture()); // load() said why on errorString(); show something anyway

    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 360);
    QObject::connect(slider, &QSlider::valueChanged, view, qOverload<int>(&Vorlane::Widget::setAngle));

    auto* fit = new QComboBox;
    const QMetaEnum modes = QMetaEnum::fromType<Vorlane::Widget::FillMode>();
    for (int i = 0; i < modes.keyCount(); ++i)
        fit->addItem(QString::fromLatin1(modes.key(i)), modes.value(i));
    fit->setCurrentIndex(fit->findData(int(view->fillMode())));
    QObject::connect(fit, &QComboBox::currentIndexChanged, view,
                     [view, fit] { view->setFillMode(Vorlane::Widget::FillMode(fit->currentData().toInt())); });

    // The animation writes the angle property, as a slider or a binding would.
    auto* spin = new QPropertyAnimation(view, "angle", &window);
    spin->setStartValue(0.0);
    spin->setEndValue(360.0);
    spin->setDuration(4000);
    spin->setLoopCount(-1);
    auto* turn = new QPushButton(QStringLiteral("Turn by itself"));
    turn->setCheckable(true);
    QObject::connect(turn, &QPushButton::toggled, spin, [spin](bool on) { on ? spin->start() : spin->stop(); });

    auto* controls = new QHBoxLayout;
    controls->addWidget(slider, 1);
    controls->addWidget(fit);
    controls->addWidget(turn);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(view, 1);
    layout->addLayout(controls);

    window.resize(420, 360);
    window.show();
    return app.exec();
}
