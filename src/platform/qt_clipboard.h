#pragma once

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include <QClipboard>
#include <QObject>

#include "platform/clipboard.h"

namespace tolva {

// The CLIPBOARD selection through QClipboard. On X11 Qt learns of new owners
// through XFixes selection events, which drive `changeCount()`.
//
// `read()` of another program's clipboard on X11 runs on a thread of its own
// with its own connection (`readX11Clipboard`), since QClipboard waits up to
// 5 s for every answer on the GUI thread; what the program owns itself is
// read from QClipboard.
//
// It serves the CLIPBOARD selection, or with `QClipboard::Selection` the
// PRIMARY one (what is selected, pasted with the middle button).
class QtClipboard final : public QObject, public IClipboard {
    Q_OBJECT
public:
    explicit QtClipboard(QObject* parent = nullptr) : QtClipboard(QClipboard::Clipboard, parent) {}
    explicit QtClipboard(QClipboard::Mode mode, QObject* parent = nullptr);
    // Ends the reads still running (they give up at once) and waits for them.
    ~QtClipboard() override;

    void read(std::vector<ClipboardWant> wanted, int deadlineMs,
              std::function<void(ClipboardSnapshot)> done) override;

    QStringList formats() const override;
    QByteArray data(const QString& mimeType) const override;
    QString text() const override;
    bool setText(const QString& text) override;
    std::uint64_t changeCount() const override { return changeCount_; }
    void setChangeHandler(std::function<void()> handler) override { handler_ = std::move(handler); }

private:
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>>(false);
    };
    void joinFinishedWorkers();
    const QMimeData* contents() const;

    QClipboard::Mode mode_;
    std::function<void()> handler_;
    std::vector<Worker> workers_;
    std::atomic<bool> cancel_{false};
    std::uint64_t changeCount_ = 0;
};

}  // namespace tolva
