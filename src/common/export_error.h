#pragma once

#include <QString>

namespace tolva {

// Why saving or copying a pin's image failed, with the text the caller shows.
class ExportError {
public:
    enum class Kind { emptyImage, encodingFailed, writeFailed };

    static ExportError emptyImage() { return {Kind::emptyImage, {}}; }
    static ExportError encodingFailed() { return {Kind::encodingFailed, {}}; }
    // The file system refused the bytes; `reason` is its own description.
    static ExportError writeFailed(QString reason) { return {Kind::writeFailed, std::move(reason)}; }

    Kind kind() const { return kind_; }
    QString message() const;

    friend bool operator==(const ExportError&, const ExportError&) = default;

private:
    ExportError(Kind kind, QString reason) : kind_(kind), reason_(std::move(reason)) {}

    Kind kind_;
    QString reason_;
};

}  // namespace tolva
