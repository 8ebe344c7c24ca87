/*
 * Collects Qt log lines for tests by installing a message handler for the whole process and
 * putting the former one back on destruction. The static handler finds its recorder through a
 * shared pointer, which each recorder saves and restores. Recorders can therefore nest, the
 * innermost getting the lines, and must be destroyed in reverse order of creation.
 */
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>

namespace tolva::test {

// Records the messages of one logging category while it exists (any thread),
// its routine (debug) lines included, which are off by default.
class LogRecorder {
public:
    explicit LogRecorder(const char* category) : category_(category) {
        outer_ = current();
        current() = this;
        previous_ = qInstallMessageHandler(&LogRecorder::handle);
        QLoggingCategory::setFilterRules(QString::fromUtf8(category) + QStringLiteral(".debug=true"));
    }
    ~LogRecorder() {
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(previous_);
        current() = outer_;
    }

    // Returns a copy made under the lock, so a caller can walk it while other threads still log.
    std::vector<QString> lines() const {
        std::lock_guard lock(mutex_);
        return lines_;
    }
    bool contains(const QString& line) const {
        for (const QString& l : lines())
            if (l == line) return true;
        return false;
    }

private:
    static LogRecorder*& current() {
        static LogRecorder* r = nullptr;
        return r;
    }
    static void handle(QtMsgType, const QMessageLogContext& ctx, const QString& msg) {
        LogRecorder* r = current();
        // Messages of other categories are dropped here, not passed on to the former handler.
        if (!r || !ctx.category || r->category_ != ctx.category) return;
        std::lock_guard lock(r->mutex_);
        r->lines_.push_back(msg);
    }

    std::string category_;
    QtMessageHandler previous_ = nullptr;
    LogRecorder* outer_ = nullptr;
    mutable std::mutex mutex_;
    std::vector<QString> lines_;
};

}  // namespace tolva::test
