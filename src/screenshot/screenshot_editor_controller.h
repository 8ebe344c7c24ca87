#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QByteArray>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QThreadPool>

#include "common/i_screenshot_editor_controller.h"
#include "platform/x11/x11_window_destroy_watch.h"
#include "screenshot/screenshot_editor_io.h"

namespace tolva {

class Dialogs;
class HUD;
class IBackgroundWork;
class ISaveFilePrompt;
class IWindowSystem;
class ScreenshotEditorView;
class ScreenshotEditorWindow;

// Opens a screenshot in one editor window, saves the edits over the file or
// as a copy, and closes the window at shutdown. A closed window takes its
// picture, undo steps and canvas with it; the next one opens where it stood.
// Saves are encoded and written off the main thread while the window's
// title says so; a window closed during a save goes at once and the save
// finishes, and the program's shutdown waits for it. Main thread only.
class ScreenshotEditorController final : public IScreenshotEditorController {
public:
    struct Services {
        Dialogs& dialogs;
        HUD& hud;
        ISaveFilePrompt& savePrompt;
        IWindowSystem& windowSystem;
        // Where saves are encoded and written; a pool of the controller's
        // own when none.
        IBackgroundWork* saveWork = nullptr;
    };

    // Pictures of more pixels are refused: with its undo steps one would
    // take gigabytes.
    static constexpr qint64 kMaximumPixels = qint64(64) * 1000 * 1000;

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
    bool isSaving() const { return savesRunning_ > 0; }

private:
    void showAlert(const QString& message, const QString& informativeText);
    void ensureWindow();
    void updateTitle();
    // The user closed the window: it goes with everything it holds.
    void discardWindow();
    void writeInBackground(QImage image, const QString& path, ScreenshotEditorIO::Target target,
                           std::function<void(std::optional<ScreenshotEditorIOError>)> done);
    IBackgroundWork& saveWork();

    Services s_;
    std::unique_ptr<ScreenshotEditorWindow> window_;
    QPointer<ScreenshotEditorView> editorView_;
    std::optional<QString> currentPath_;
    // Where the window the user closed stood (its frame and size), for the
    // next one.
    QByteArray closedGeometry_;
    int savesRunning_ = 0;
    QThreadPool savePool_;
    std::unique_ptr<IBackgroundWork> ownSaveWork_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    // A window whose native window another program destroyed is built again
    // at the next opening: the toolkit would go on showing a dead window.
    X11WindowDestroyWatch destroyWatch_;
};

}  // namespace tolva
