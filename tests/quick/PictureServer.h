#pragma once

// A small HTTP server for the QML tests, on the loopback address: QuickMain.cpp and
// TemplateProgramTest.cpp serve the pictures of tests/quick/data with it.

#include <QFile>
#include <QHash>
#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

// On 127.0.0.1 at a port of the system's choosing:
//   /data/<name>   the file from tests/quick/data, in three parts 250 ms apart (the network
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
        auto watch = [this, socket] { connect(socket, &QTcpSocket::disconnected, this, [this] { ++FClosedEarly; }); };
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
            QTimer::singleShot(250, socket, [socket, bytes, third] { socket->write(bytes.mid(third, third)); });
            QTimer::singleShot(500, socket, [socket, bytes, third] {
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
