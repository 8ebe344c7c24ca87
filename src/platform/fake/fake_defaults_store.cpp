/*
 * Holds values in memory and counts write attempts before checking for the set failure, so refused
 * writes show up in the counters too.
 */
#include "platform/fake/fake_defaults_store.h"

namespace tolva {

QVariant FakeDefaultsStore::value(const QString& key) const {
    const auto it = values_.find(key);
    return it == values_.end() ? QVariant() : it->second;
}

bool FakeDefaultsStore::setValue(const QString& key, const QVariant& value) {
    ++writes_[key];
    ++totalWrites_;
    if (!failure_.isEmpty()) return false;
    values_[key] = value;
    return true;
}

// Removing a key that isn't stored still counts as a write and succeeds.
bool FakeDefaultsStore::remove(const QString& key) {
    ++writes_[key];
    ++totalWrites_;
    if (!failure_.isEmpty()) return false;
    values_.erase(key);
    return true;
}

// Adds to the total but to no key's count; repeated names append, keeping earlier bytes.
std::optional<QString> FakeDefaultsStore::keepAside(const QString& name, const QByteArray& bytes) {
    ++totalWrites_;
    if (!failure_.isEmpty()) return std::nullopt;
    kept_[name].push_back(bytes);
    return QStringLiteral("kept:") + name;
}

int FakeDefaultsStore::writeCount(const QString& key) const {
    const auto it = writes_.find(key);
    return it == writes_.end() ? 0 : it->second;
}

}  // namespace tolva
