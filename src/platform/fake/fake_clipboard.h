/*
 * Keeps clipboard contents in a map and answers reads from it, on the caller's stack or later from
 * a queue. Both ways of replacing the contents go through one step that raises the change count
 * and calls the handler. A read takes its snapshot when it is asked for, and holding delays just
 * the delivery.
 */
#pragma once

#include <map>
#include <vector>

#include "platform/clipboard.h"

namespace tolva {

// An in-memory clipboard: a map of MIME types to data.
class FakeClipboard final : public IClipboard {
public:
    // Replaces the contents, as another application taking the clipboard.
    void setContents(std::map<QString, QByteArray> contents) {
        contents_ = std::move(contents);
        changed();
    }
    const std::map<QString, QByteArray>& contents() const { return contents_; }
    void failWrites(bool fail) { failWrites_ = fail; }
    int writes() const { return writes_; }

    // Reads are answered at once, or kept until answerHeldReads() while held
    // (an owner that takes its time).
    void holdReads(bool hold) { hold_ = hold; }
    int reads() const { return reads_; }
    void answerHeldReads() {
        // The queue is emptied before any answer runs, so a callback that reads again while reads
        // are held adds to a fresh list, not to the one being walked; its answer waits for the
        // next call.
        auto held = std::move(held_);
        held_.clear();
        for (auto& answer : held) answer();
    }

    // The deadline is ignored. The snapshot is filled before the hold check, so a held answer
    // still carries the old contents and count after a later setContents().
    void read(std::vector<ClipboardWant> wanted, int, std::function<void(ClipboardSnapshot)> done) override {
        ++reads_;
        ClipboardSnapshot snapshot;
        snapshot.changeCount = changeCount_;
        snapshot.formats = formats();
        snapshot.take(wanted, [this](const QString& type) { return data(type); });
        if (hold_) {
            held_.push_back([done = std::move(done), snapshot]() { done(snapshot); });
            return;
        }
        done(std::move(snapshot));
    }

    QStringList formats() const override {
        QStringList list;
        for (const auto& [type, data] : contents_) list.append(type);
        return list;
    }
    QByteArray data(const QString& mimeType) const override {
        const auto it = contents_.find(mimeType);
        return it == contents_.end() ? QByteArray() : it->second;
    }
    QString text() const override { return QString::fromUtf8(data(QStringLiteral("text/plain"))); }
    bool setText(const QString& text) override {
        // A refused write is counted too, but leaves contents and change count alone and does not
        // call the handler.
        ++writes_;
        if (failWrites_) return false;
        contents_ = {{QStringLiteral("text/plain"), text.toUtf8()}};
        changed();
        return true;
    }
    std::uint64_t changeCount() const override { return changeCount_; }
    void setChangeHandler(std::function<void()> handler) override { handler_ = std::move(handler); }

private:
    void changed() {
        // The count goes up first so that a handler asking for it sees the new value.
        ++changeCount_;
        if (handler_) handler_();
    }
    std::map<QString, QByteArray> contents_;
    std::function<void()> handler_;
    std::uint64_t changeCount_ = 0;
    bool failWrites_ = false;
    bool hold_ = false;
    int reads_ = 0;
    std::vector<std::function<void()>> held_;
    int writes_ = 0;
};

}  // namespace tolva
