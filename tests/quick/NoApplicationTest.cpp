// Under a QGuiApplication the item cannot build its engine (a QWidget): it must say so through
// status and errorString, and not abort.

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QUrl>

#include <cstdio>
#include <memory>

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral(VORLANE_QML_DIR));
    QQmlComponent component(&engine);
    const QString source = QUrl::fromLocalFile(QStringLiteral(VORLANE_QUICK_TEST_DIR "/data/bands.png")).toString();
    component.setData(QStringLiteral("import Vorlane\nTurnedImage { source: '%1'; angle: 30 }\n").arg(source).toUtf8(),
                      QUrl(QStringLiteral("file:///noapplication.qml")));
    std::unique_ptr<QObject> item(component.create());
    if (!item) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        return 1;
    }
    const int status = item->property("status").toInt();
    const QString error = item->property("errorString").toString();
    if (status != 3 || !error.contains(QLatin1String("QApplication"))) {
        std::fprintf(stderr, "status %d, errorString '%s'\n", status, qPrintable(error));
        return 1;
    }
    if (item->property("implicitWidth").toDouble() != 0) {
        std::fprintf(stderr, "shows a picture without an engine\n");
        return 1;
    }
    return 0;
}
