// The item needs no QApplication: under a plain QGuiApplication a window shows, pixel for pixel,
// what it shows under a QApplication, for a picture loaded at once and one loaded asynchronously.
// Each application runs in a process of its own (a process has one application object for good);
// this program starts itself twice and compares the two grabs.

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const QColor kBackground(51, 102, 204);

// Shows the two items, waits until both are Ready, and saves a grab of the window (the grab
// renders the frame) to out. Returns the process's exit status.
int Grab(const QString& out)
{
    const QString picture = QUrl::fromLocalFile(QStringLiteral(VORLANE_QUICK_TEST_DIR "/data/bands.png")).toString();
    QTemporaryDir dir;
    const QString qmlPath = dir.filePath(QStringLiteral("noapplication.qml"));
    QFile qml(qmlPath);
    if (!qml.open(QIODevice::WriteOnly))
        return 2;
    qml.write(QStringLiteral("import QtQuick\nimport Vorlane\nRectangle { width: 90; height: 50; color: '%1'\n"
                             "  TurnedImage { objectName: 'direct'; x: 3; y: 4; source: '%2'; angle: 30 }\n"
                             "  TurnedImage { objectName: 'async'; x: 46; y: 4; source: '%2'; angle: -135;"
                             " transparentKey: true; asynchronous: true } }\n")
                  .arg(kBackground.name(), picture)
                  .toUtf8());
    qml.close();

    QQuickView view;
    view.engine()->addImportPath(QStringLiteral(VORLANE_QML_DIR));
    view.setSource(QUrl::fromLocalFile(qmlPath));
    if (view.status() != QQuickView::Ready || !view.rootObject()) {
        for (const QQmlError& error : view.errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        return 2;
    }
    view.show();
    const auto items = view.rootObject()->findChildren<QQuickItem*>();
    QElapsedTimer waited;
    waited.start();
    auto ready = [&] {
        for (QQuickItem* item : items)
            if (item->property("status").toInt() != 1)
                return false;
        return true;
    };
    while (!ready() && waited.elapsed() < 10000) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    for (QQuickItem* item : items)
        if (item->property("status").toInt() != 1 || item->implicitWidth() == 0) {
            std::fprintf(stderr, "%s: status %d, errorString '%s'\n", qPrintable(item->objectName()),
                         item->property("status").toInt(), qPrintable(item->property("errorString").toString()));
            return 1;
        }
    return view.grabWindow().save(out) ? 0 : 2;
}

// The grab of a child process run under the named application.
QImage GrabUnder(const char* application, const QTemporaryDir& dir)
{
    const QString out = dir.filePath(QLatin1String(application) + QLatin1String(".png"));
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(), {QLatin1String(application), out});
    if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) {
        std::fprintf(stderr, "under %s: the window did not show both pictures\n", application);
        return QImage();
    }
    return QImage(out).convertToFormat(QImage::Format_RGB32);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && (std::strcmp(argv[1], "gui") == 0 || std::strcmp(argv[1], "widgets") == 0)) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
        std::unique_ptr<QGuiApplication> app;
        if (std::strcmp(argv[1], "widgets") == 0)
            app = std::make_unique<QApplication>(argc, argv);
        else
            app = std::make_unique<QGuiApplication>(argc, argv);
        return Grab(QString::fromLocal8Bit(argv[2]));
    }

    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QImage gui = GrabUnder("gui", dir);
    const QImage widgets = GrabUnder("widgets", dir);
    if (gui.isNull() || widgets.isNull())
        return 1;
    if (gui != widgets) {
        std::fprintf(stderr, "the pixels differ between a QGuiApplication and a QApplication\n");
        return 1;
    }
    // Both pictures are there, not just the background twice.
    int picturePixels[2] = {0, 0};
    for (int y = 0; y < gui.height(); ++y)
        for (int x = 0; x < gui.width(); ++x)
            picturePixels[x * 2 >= gui.width()] += gui.pixel(x, y) != kBackground.rgb();
    if (picturePixels[0] < 200 || picturePixels[1] < 200) {
        std::fprintf(stderr, "picture pixels: %d and %d\n", picturePixels[0], picturePixels[1]);
        return 1;
    }
    return 0;
}
