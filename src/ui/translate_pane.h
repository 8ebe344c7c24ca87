#pragma once

#include <QWidget>

namespace tolva {

class SettingsStore;

// The Translate section: the default direction and the consent to send text
// to Google Translate.
class TranslatePane final : public QWidget {
    Q_OBJECT
public:
    explicit TranslatePane(SettingsStore& settings, QWidget* parent = nullptr);
};

}  // namespace tolva
