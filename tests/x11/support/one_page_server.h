#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTcpServer>

namespace tolva::test {

// Serves one page on 127.0.0.1 and counts its requests.
class OnePageServer : public QObject {
public:
    explicit OnePageServer(QByteArray page);

    QString url() const { return QStringLiteral("http://127.0.0.1:%1/page").arg(server_.serverPort()); }
    int hits = 0;

private:
    QByteArray page_;
    QTcpServer server_;
};

}  // namespace tolva::test
