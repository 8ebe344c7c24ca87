#pragma once

#include <optional>

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace tolva {

// The per-user key–value store of small preferences that outlive a run (the
// settings record's bytes, the radial-menu switch, saved window frames, …).
// Values keep their type: a byte array comes back as a byte array, so stored
// bytes can be compared byte for byte.
class IDefaultsStore {
public:
    virtual ~IDefaultsStore() = default;

    // An invalid QVariant when nothing is stored under the key.
    virtual QVariant value(const QString& key) const = 0;
    virtual bool contains(const QString& key) const = 0;
    // Stores the value and hands it to the disk before returning; false when
    // it could not be written.
    virtual bool setValue(const QString& key, const QVariant& value) = 0;
    virtual bool remove(const QString& key) = 0;
    // Why the last write that failed failed, in words for the user ("the
    // disk is full"); empty when the store cannot tell.
    virtual QString lastError() const { return {}; }
    // Keeps bytes that could not be read apart from the values, written once
    // and never again with every later write; where they went (for the log),
    // or nullopt when they could not be written (lastError says why) or this
    // store keeps nothing apart (lastError empty).
    virtual std::optional<QString> keepAside(const QString& name, const QByteArray& bytes) {
        (void)name;
        (void)bytes;
        return std::nullopt;
    }
};

}  // namespace tolva
