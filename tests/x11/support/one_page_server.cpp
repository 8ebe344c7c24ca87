/*
 * Answers whatever arrives on a local TCP connection with the same HTTP page, counts it and hangs
 * up, all from Qt's event loop, which must therefore be running.
 */
#include "x11/support/one_page_server.h"

#include <QTcpSocket>

namespace tolva::test {

OnePageServer::OnePageServer(QByteArray page) : page_(std::move(page)) {
    // Port 0 lets the system pick a free port, which url() reads back.
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                socket->readAll();
                ++hits;
                socket->write("HTTP/1.0 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                              QByteArray::number(page_.size()) + "\r\nConnection: close\r\n\r\n" + page_);
                // Closes only after the pending reply has been written.
                socket->disconnectFromHost();
            });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

}  // namespace tolva::test
