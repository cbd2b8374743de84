// A Qt Quick program as Qt Creator's template writes it (a QGuiApplication, a
// QQmlApplicationEngine, import Vorlane) loads a picture over HTTP from the loopback address and
// turns it. Exits 0 once the picture is Ready and shown turned; 1 on an Error or after 10 s.
#include "PictureServer.h"

#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QTimer>
#include <QUrl>

#include <cstdio>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    PictureServer server;
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral(VORLANE_QML_DIR));
    engine.setInitialProperties(
        {{QStringLiteral("pictureUrl"), QUrl(server.base() + QStringLiteral("data/bands.png"))}});
    engine.load(QUrl::fromLocalFile(QStringLiteral(VORLANE_QUICK_TEST_DIR "/template/Main.qml")));
    auto* window = engine.rootObjects().isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    QObject* picture = window ? window->findChild<QObject*>(QStringLiteral("picture")) : nullptr;
    if (!picture) {
        std::fprintf(stderr, "Main.qml did not load\n");
        return 1;
    }
    QObject::connect(
        window, &QQuickWindow::frameSwapped, &app,
        [&] {
            const int status = picture->property("status").toInt();
            if (status == 3) {
                std::fprintf(stderr, "%s\n", qPrintable(picture->property("errorString").toString()));
                app.exit(1);
            }
            // Shown turned: a quarter of the way or more, its implicit size that of the turned picture.
            const double angle = picture->property("angle").toDouble();
            if (status == 1 && angle > 20 && angle < 90 && picture->property("implicitWidth").toDouble() > 24)
                app.exit(0);
        },
        Qt::QueuedConnection);
    QTimer::singleShot(10000, &app, [&app] {
        std::fprintf(stderr, "the picture was not shown turned within 10 s\n");
        app.exit(1);
    });
    return app.exec();
}
