#pragma once

#include <map>
#include <vector>

#include "platform/defaults_store.h"

namespace tolva {

// User defaults in memory, counting the writes made to each key.
class FakeDefaultsStore final : public IDefaultsStore {
public:
    QVariant value(const QString& key) const override;
    bool contains(const QString& key) const override { return values_.count(key) != 0; }
    bool setValue(const QString& key, const QVariant& value) override;
    bool remove(const QString& key) override;

    QString lastError() const override { return failure_; }
    std::optional<QString> keepAside(const QString& name, const QByteArray& bytes) override;
    // What keepAside was given, by name, in order.
    const std::map<QString, std::vector<QByteArray>>& keptAside() const { return kept_; }

    // While `reason` is not empty every write fails with it (nothing stored).
    void failWrites(const QString& reason) { failure_ = reason; }

    int writeCount(const QString& key) const;
    int totalWrites() const { return totalWrites_; }

private:
    std::map<QString, QVariant> values_;
    std::map<QString, int> writes_;
    int totalWrites_ = 0;
    QString failure_;
    std::map<QString, std::vector<QByteArray>> kept_;
};

}  // namespace tolva
