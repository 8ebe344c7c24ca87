#pragma once

#include <optional>

#include <QString>
#include <QWidget>

class QFileDialog;
class QLabel;
class QPushButton;

namespace tolva {

class SettingsBinder;
class SettingsStore;

// The Draw section: pen colour, pen width, text size and the folder of
// drawing screenshots, which the drawing's own toolbar also changes; and
// notes on its tools and shortcuts.
class ScreenDrawPane final : public QWidget {
    Q_OBJECT
public:
    explicit ScreenDrawPane(SettingsStore& settings, QWidget* parent = nullptr);

    // The stored folder, else the Desktop (which need not exist).
    static QString screenshotFolder(const std::optional<QString>& storedPath);
    // Opens the folder chooser on its own (not attached to the window) and
    // returns at once; its choice is stored when it closes with one, even
    // after the pane has gone.
    QFileDialog* chooseScreenshotFolder();

    QLabel* folderName() const { return folderName_; }
    QLabel* folderPath() const { return folderPath_; }
    QPushButton* useDesktopButton() const { return useDesktop_; }
    QLabel* usageNote(int index) const { return usage_[index]; }

private:
    SettingsBinder* binder_;
    QLabel* folderName_;
    QLabel* folderPath_;
    QPushButton* useDesktop_;
    QLabel* usage_[2];
};

}  // namespace tolva
