#pragma once

#include <functional>

#include <QWidget>

namespace tolva {

// The editor's top-level window. Its own shortcuts win over the program's:
// Ctrl+S saves, Ctrl+Shift+S saves a copy, Ctrl+Z undoes, Ctrl+Shift+Z redoes
// (Alt and Meta are not looked at).
class ScreenshotEditorWindow final : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize kContentSize{1100, 780};
    static constexpr QSize kMinimumSize{760, 560};

    explicit ScreenshotEditorWindow(QWidget* parent = nullptr);

    std::function<void()> onSave;
    std::function<void()> onSaveAs;
    std::function<void()> onUndo;
    std::function<void()> onRedo;
    // The user closed the window.
    std::function<void()> onClosed;

    // Replaces the content (the previous one is deleted).
    void setContent(QWidget* content);
    QWidget* content() const { return content_; }

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // The callback a key press names; none for keys of no concern.
    std::function<void()>* callbackFor(const class QKeyEvent& key);

    QWidget* content_ = nullptr;
};

}  // namespace tolva
