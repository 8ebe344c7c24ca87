#pragma once

#include <functional>

#include <QWidget>

class QVBoxLayout;

namespace tolva {

struct CapturePreset;
class SettingsBinder;
class SettingsStore;

// The Capture section, made of cards: snip options, the timed and scrolling
// snips explained, the capture presets, the live-pin interval, how long the
// copied-text preview stays, and the persistent screenshot thumbnails.
class CapturePane final : public QWidget {
    Q_OBJECT
public:
    CapturePane(SettingsStore& settings, std::function<void(const CapturePreset&)> onRunCapturePreset,
                std::function<void()> onSaveLastSnipAsPreset, QWidget* parent = nullptr);

    // "%lld × %lld pt" of a preset's selection, fractions dropped.
    static QString sizeText(const CapturePreset& preset);

private:
    void showPresets();

    SettingsBinder* binder_;
    std::function<void(const CapturePreset&)> onRunCapturePreset_;
    QWidget* presetList_;
    QVBoxLayout* presetRows_;
};

}  // namespace tolva
