// Runs the QML tests under a plain QGuiApplication: the item needs no QApplication. For the tests
// of sources (tst_sources.qml) it serves pictures over HTTP on the loopback address and registers
// image providers on each test's engine.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHostAddress>
#include <QImage>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThreadPool>
#include <QTimer>
#include <QtQuickTest/quicktest.h>

namespace {

// A small HTTP server for the tests, on 127.0.0.1 at a port of the system's choosing:
//   /data/<name>   the file from tests/quick/data, in three parts 150 ms apart (the network
//                  access manager tells progress at most every 100 ms or so)
//   /missing       404
//   /huge          says it holds 2 GiB, sends a little, then waits
//   /stall/<name>  says it holds 1000 bytes, sends 10, then waits until the client goes
class PictureServer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString base READ base CONSTANT)
public:
    PictureServer()
    {
        connect(&FServer, &QTcpServer::newConnection, this, &PictureServer::accept);
        FServer.listen(QHostAddress::LocalHost);
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1/").arg(FServer.serverPort()); }
    // Connections the client closed before the whole answer was sent.
    Q_INVOKABLE int closedEarly() const { return FClosedEarly; }
    Q_INVOKABLE int requests() const { return FRequests; }

private:
    void accept()
    {
        while (QTcpSocket* socket = FServer.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }

    void answer(QTcpSocket* socket)
    {
        QByteArray& head = FHeads[socket];
        head += socket->readAll();
        if (!head.contains("\r\n\r\n") || socket->property("answered").toBool())
            return;
        socket->setProperty("answered", true);
        ++FRequests;
        const QByteArray path = head.split(' ').value(1);
        FHeads.remove(socket);
        auto send = [socket](const QByteArray& status, qint64 length, const QByteArray& body) {
            socket->write("HTTP/1.1 " + status + "\r\nContent-Type: application/octet-stream\r\nContent-Length: "
                          + QByteArray::number(length) + "\r\nConnection: close\r\n\r\n" + body);
        };
        // The client went before the answer was whole.
        auto watch = [this, socket] {
            connect(socket, &QTcpSocket::disconnected, this, [this] { ++FClosedEarly; });
        };
        if (path.startsWith("/data/") || path.startsWith("/stall/")) {
            QFile file(QStringLiteral(VORLANE_QUICK_TEST_DIR "/data/")
                       + QString::fromUtf8(path.mid(path.indexOf('/', 1) + 1)));
            if (!file.open(QIODevice::ReadOnly)) {
                send("404 Not Found", 0, QByteArray());
                socket->disconnectFromHost();
                return;
            }
            const QByteArray bytes = file.readAll();
            if (path.startsWith("/stall/")) {
                send("200 OK", 1000, bytes.left(10));
                watch();
                return;
            }
            const qsizetype third = bytes.size() / 3;
            send("200 OK", bytes.size(), bytes.left(third));
            QTimer::singleShot(150, socket, [socket, bytes, third] { socket->write(bytes.mid(third, third)); });
            QTimer::singleShot(300, socket, [socket, bytes, third] {
                socket->write(bytes.mid(2 * third));
                socket->disconnectFromHost();
            });
        } else if (path == "/huge") {
            send("200 OK", qint64(2) << 30, QByteArray(4096, 'x'));
            watch();
        } else {
            send("404 Not Found", 0, QByteArray());
            socket->disconnectFromHost();
        }
    }

    QTcpServer FServer;
    QHash<QTcpSocket*, QByteArray> FHeads;
    int FClosedEarly = 0;
    int FRequests = 0;
};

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
            Q_EMIT finished();
        });
    }
    QQuickTextureFactory* textureFactory() const override { return QQuickTextureFactory::textureFactoryForImage(FImage); }
    QString errorString() const override { return FImage.isNull() ? QStringLiteral("no such colour") : QString(); }

private:
    QImage FImage;
};

class LaterProvider : public QQuickAsyncImageProvider
{
public:
    QQuickImageResponse* requestImageResponse(const QString& id, const QSize&) override { return new LaterResponse(id); }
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
