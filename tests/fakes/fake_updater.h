/*
 * Counts the plain requests and keeps the switch settings as lists, without updating anything.
 */
#pragma once

#include <vector>

#include "support/updater.h"

namespace tolva {

// Records what the program asked of the updater.
class FakeUpdater final : public IUpdater {
public:
    int starts = 0;
    int checks = 0;
    // One entry per call, oldest first, so a test sees repeated settings as well as the last
    // value.
    std::vector<bool> automaticChecks;
    std::vector<bool> automaticDownloads;

    void start() override { ++starts; }
    void checkForUpdates() override { ++checks; }
    void setAutomaticallyChecksForUpdates(bool on) override { automaticChecks.push_back(on); }
    void setAutomaticallyDownloadsUpdates(bool on) override { automaticDownloads.push_back(on); }
    QString automaticChecksKey() const override { return QStringLiteral("Updater.automaticChecks"); }
};

}  // namespace tolva
