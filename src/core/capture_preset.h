#pragma once

#include <optional>

#include <QString>
#include <QUuid>
#include <nlohmann/json_fwd.hpp>

#include "core/capture_region.h"

namespace tolva {

// A named capture region. Lists match presets by id, so two presets with the
// same name and region stay distinct.
struct CapturePreset {
    QUuid id;
    QString name;
    CaptureRegion region;

    // JSON: {"id":"<UUID, upper case>","name":…,"region":{…}}; all required.
    nlohmann::ordered_json toJson() const;
    static std::optional<CapturePreset> fromJson(const nlohmann::ordered_json& j);

    friend bool operator==(const CapturePreset& a, const CapturePreset& b);
};

}  // namespace tolva
