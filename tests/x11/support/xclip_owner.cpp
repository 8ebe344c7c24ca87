/*
 * Keeps an xclip child process running as the owner of a selection; -quiet holds xclip in the
 * foreground, so the process killed in the destructor is the one serving the data.
 */
#include "x11/support/xclip_owner.h"

namespace tolva::test {

XclipOwner::XclipOwner(const QString& file, const QString& type, const QString& selection) {
    process_.start(QStringLiteral("xclip"),
                   {QStringLiteral("-quiet"), QStringLiteral("-selection"), selection, QStringLiteral("-t"),
                    type, QStringLiteral("-i"), file});
}

XclipOwner::~XclipOwner() {
    process_.kill();
    process_.waitForFinished(5000);
}

bool XclipOwner::started() { return process_.waitForStarted(5000); }

}  // namespace tolva::test
