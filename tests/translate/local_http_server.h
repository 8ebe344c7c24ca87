#pragma once

#include <functional>
#include <map>
#include <vector>

#include <QByteArray>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

namespace tolva {

// A one-purpose HTTP server on the loopback interface, so that the
// translation client's tests never reach the internet: it reads each request
// in full, records it and answers with the bytes the test set, as they would
// come off the wire.
class LocalHttpServer final : public QObject {
public:
    struct Request {
        QByteArray method;
        QByteArray path;
        std::map<QByteArray, QByteArray> headers;  // names in lower case
        QByteArray body;
        // The body's form fields, decoded as a form decoder reads them.
        std::map<QString, QString> form() const;
    };
    // What the server does once it has read a request.
    enum class Behaviour {
        answer,  // write the reply, then close the connection
        stall,   // write nothing and keep the connection open
    };

    LocalHttpServer();
    ~LocalHttpServer() override;

    QUrl url() const;
    void setReply(QByteArray raw) {
        reply_ = std::move(raw);
        behaviour_ = Behaviour::answer;
    }
    void stall() { behaviour_ = Behaviour::stall; }
    // Writes to every connection the server stalls on.
    void writeToStalled(const QByteArray& bytes);
    // Stops listening: the next connection is refused.
    void shutDown() { server_.close(); }

    const std::vector<Request>& requests() const { return requests_; }

    // A complete HTTP/1.1 reply. `declaredLength` < 0: the body's own size.
    static QByteArray reply(int status, const QByteArray& contentType, const QByteArray& body,
                            qint64 declaredLength = -1);
    // A reply without a length that ends when the connection closes.
    static QByteArray replyUntilClose(int status, const QByteArray& contentType, const QByteArray& body);

private:
    void accepted();
    void readFrom(QTcpSocket* socket);

    QTcpServer server_;
    Behaviour behaviour_ = Behaviour::answer;
    QByteArray reply_;
    std::vector<Request> requests_;
    std::map<QTcpSocket*, QByteArray> pending_;
    std::vector<QTcpSocket*> stalled_;
};

}  // namespace tolva
