/*
 * Runs a small HTTP server on the loopback interface. Bytes from each socket gather in pending_
 * until a whole request is there; it is then kept in requests_, and the socket either gets the
 * prepared reply_ and is closed, or is held open in stalled_ for writeToStalled(). One connection
 * serves one request.
 */
#include "translate/local_http_server.h"

#include <QTcpSocket>

namespace tolva {

std::map<QString, QString> LocalHttpServer::Request::form() const {
    std::map<QString, QString> fields;
    for (const QByteArray& pair : body.split('&')) {
        const qsizetype equals = pair.indexOf('=');
        QByteArray name = pair.left(equals);
        QByteArray value = equals < 0 ? QByteArray() : pair.mid(equals + 1);
        // Plus signs become spaces before percent decoding, so that an encoded plus survives:
        // a%2Bb+c turns into "a+b c". A repeated name keeps its last value.
        name.replace('+', ' ');
        value.replace('+', ' ');
        fields[QUrl::fromPercentEncoding(name)] = QUrl::fromPercentEncoding(value);
    }
    return fields;
}

LocalHttpServer::LocalHttpServer() {
    connect(&server_, &QTcpServer::newConnection, this, [this] { accepted(); });
    // Port 0 lets the system choose a free port, which url() reads back.
    server_.listen(QHostAddress::LocalHost, 0);
}

LocalHttpServer::~LocalHttpServer() = default;

QUrl LocalHttpServer::url() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(server_.serverPort()));
}

QByteArray LocalHttpServer::reply(int status, const QByteArray& contentType, const QByteArray& body,
                                  qint64 declaredLength) {
    // A declared length of 0 or more replaces the real one, so a test can promise 10 bytes, send 5
    // and close.
    return "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Type: " + contentType +
           "\r\nContent-Length: " + QByteArray::number(declaredLength < 0 ? body.size() : declaredLength) +
           "\r\nConnection: close\r\n\r\n" + body;
}

QByteArray LocalHttpServer::replyUntilClose(int status, const QByteArray& contentType,
                                            const QByteArray& body) {
    return "HTTP/1.1 " + QByteArray::number(status) + " Status\r\nContent-Type: " + contentType +
           "\r\nConnection: close\r\n\r\n" + body;
}

void LocalHttpServer::accepted() {
    while (QTcpSocket* socket = server_.nextPendingConnection()) {
        socket->setParent(this);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readFrom(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Forgets the socket before it is deleted, so that writeToStalled() cannot reach it.
            // Deletion is deferred because the socket is still emitting this signal.
            pending_.erase(socket);
            std::erase(stalled_, socket);
            socket->deleteLater();
        });
    }
}

void LocalHttpServer::readFrom(QTcpSocket* socket) {
    QByteArray& buffer = pending_[socket];
    buffer += socket->readAll();
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) return;
    Request request;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
    request.method = start.value(0);
    request.path = start.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
    }
    const qint64 length =
        request.headers.count("content-length") ? request.headers["content-length"].toLongLong() : 0;
    // The 4 is the length of the blank-line marker. An incomplete body waits for the next
    // readyRead.
    if (buffer.size() - headerEnd - 4 < length) return;
    request.body = buffer.mid(headerEnd + 4, length);
    buffer.clear();
    requests_.push_back(std::move(request));
    if (behaviour_ == Behaviour::stall) {
        stalled_.push_back(socket);
        return;
    }
    socket->write(reply_);
    // Closes only after the reply is written out. The disconnected handler may erase the entry
    // behind buffer, so buffer must not be used from here on.
    socket->disconnectFromHost();
}

}  // namespace tolva

namespace tolva {

void LocalHttpServer::writeToStalled(const QByteArray& bytes) {
    for (QTcpSocket* socket : stalled_) socket->write(bytes);
}

}  // namespace tolva
