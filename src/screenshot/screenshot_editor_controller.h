#pragma once

#include <memory>
#include <optional>

#include <QPointer>
#include <QString>

#include "common/i_screenshot_editor_controller.h"

namespace tolva {

class Dialogs;
class HUD;
class ISaveFilePrompt;
class IWindowSystem;
class ScreenshotEditorView;
class ScreenshotEditorWindow;

// Opens a screenshot in one editor window, saves the edits over the file or
// as a copy, and closes the window at shutdown. Main thread only.
class ScreenshotEditorController final : public IScreenshotEditorController {
public:
    struct Services {
        Dialogs& dialogs;
        HUD& hud;
        ISaveFilePrompt& savePrompt;
        IWindowSystem& windowSystem;
    };

    explicit ScreenshotEditorController(Services services);
    ~ScreenshotEditorController() override;

    void open(const QString& filePath) override;
    void close() override;

    // Save over the opened file, and save a copy (asks where first).
    void saveOriginal();
    void saveAs();

    ScreenshotEditorWindow* window() const { return window_.get(); }
    ScreenshotEditorView* editorView() const;
    const std::optional<QString>& currentPath() const { return currentPath_; }

private:
    void showAlert(const QString& message, const QString& informativeText);
    void ensureWindow();

    Services s_;
    std::unique_ptr<ScreenshotEditorWindow> window_;
    QPointer<ScreenshotEditorView> editorView_;
    std::optional<QString> currentPath_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tolva
