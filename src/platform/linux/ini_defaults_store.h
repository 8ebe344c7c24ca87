#pragma once

#include <memory>

#include "platform/defaults_store.h"

class QSettings;

namespace tolva {

// The user defaults on Linux: one INI file readable by its owner only
// (mode 0600, folder 0700), rewritten atomically on every change.
class IniDefaultsStore final : public IDefaultsStore {
public:
    // The program's file: $XDG_CONFIG_HOME/com.brellin.tarnwick/defaults.ini.
    static QString standardPath();

    explicit IniDefaultsStore(const QString& path = standardPath());
    ~IniDefaultsStore() override;

    QVariant value(const QString& key) const override;
    bool contains(const QString& key) const override;
    bool setValue(const QString& key, const QVariant& value) override;
    bool remove(const QString& key) override;

    QString path() const { return path_; }

private:
    bool flush();

    QString path_;
    std::unique_ptr<QSettings> settings_;
};

}  // namespace tolva
