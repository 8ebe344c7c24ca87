#pragma once

#include <QProcess>
#include <QString>

namespace tolva::test {

// Another program, xclip, holding a selection (the CLIPBOARD unless told
// otherwise) and serving a file's bytes under one type until it is ended.
class XclipOwner {
public:
    XclipOwner(const QString& file, const QString& type,
               const QString& selection = QStringLiteral("clipboard"));
    ~XclipOwner();
    XclipOwner(const XclipOwner&) = delete;
    XclipOwner& operator=(const XclipOwner&) = delete;

    // Waits (bounded) until xclip runs; false when it could not be started.
    bool started();

private:
    QProcess process_;
};

}  // namespace tolva::test
