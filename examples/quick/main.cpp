// Loads Turning.qml under a plain QGuiApplication, as a Qt Quick application does. Run from the
// build tree with
//     QML_IMPORT_PATH=<build>/qml vorlane-example-quick
// (installed under /usr the module is found without it). --smoke quits once the window has shown
// a frame with the picture loaded, with status 1 when it did not load.
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QQmlApplicationEngine engine;
    engine.load(QUrl(QStringLiteral("qrc:/Turning.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    if (app.arguments().contains(QStringLiteral("--smoke"))) {
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        QObject* picture = window ? window->findChild<QObject*>(QStringLiteral("picture")) : nullptr;
        if (!picture)
            return 1;
        // The picture loads asynchronously: frames shown while it is Loading do not count.
        QObject::connect(
            window, &QQuickWindow::frameSwapped, &app,
            [&app, picture] {
                const int status = picture->property("status").toInt();
                if (status == 1 || status == 3)
                    app.exit(status == 1 ? 0 : 1);
            },
            Qt::QueuedConnection);
        QTimer::singleShot(10000, &app, [&app] { app.exit(1); });
    }
    return app.exec();
}
