// Runs the QML tests under a plain QGuiApplication: the item needs no QApplication. For the tests
// of sources (tst_sources.qml) it serves pictures over HTTP on the loopback address and registers
// image providers on each test's engine.
#include "PictureServer.h"

#include <QGuiApplication>
#include <QImage>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QThreadPool>
#include <QtQuickTest/quicktest.h>

namespace {

// image://colours/<name>: a 10 x 6 picture of that colour; an unknown name gives no image.
class ColourProvider : public QQuickImageProvider
{
public:
    ColourProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}
    QImage requestImage(const QString& id, QSize* size, const QSize&) override
    {
        const QColor colour = QColor::fromString(id);
        if (!colour.isValid())
            return QImage();
        QImage image(10, 6, QImage::Format_ARGB32);
        image.fill(colour);
        *size = image.size();
        return image;
    }
};

// image://later/<name>: as colours, answered from another thread; an unknown name is an error.
class LaterResponse : public QQuickImageResponse
{
public:
    explicit LaterResponse(const QString& id)
    {
        QThreadPool::globalInstance()->start([this, id] {
            const QColor colour = QColor::fromString(id);
            if (colour.isValid()) {
                FImage = QImage(6, 10, QImage::Format_ARGB32);
                FImage.fill(colour);
            }
            // Said on the response's own thread, once whoever asked has connected to it.
            QMetaObject::invokeMethod(
                this, [this] { Q_EMIT finished(); }, Qt::QueuedConnection);
        });
    }
    QQuickTextureFactory* textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(FImage);
    }
    QString errorString() const override { return FImage.isNull() ? QStringLiteral("no such colour") : QString(); }

private:
    QImage FImage;
};

class LaterProvider : public QQuickAsyncImageProvider
{
public:
    QQuickImageResponse* requestImageResponse(const QString& id, const QSize&) override
    {
        return new LaterResponse(id);
    }
};

class Setup : public QObject
{
    Q_OBJECT
public Q_SLOTS:
    void qmlEngineAvailable(QQmlEngine* engine)
    {
        engine->addImageProvider(QStringLiteral("colours"), new ColourProvider);
        engine->addImageProvider(QStringLiteral("later"), new LaterProvider);
        engine->rootContext()->setContextProperty(QStringLiteral("pictureServer"), &FServer);
    }

private:
    PictureServer FServer;
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    Setup setup;
    return quick_test_main_with_setup(argc, argv, "turnedimage", VORLANE_QUICK_TEST_DIR, &setup);
}

#include "QuickMain.moc"
