#pragma once

#include <string>
#include <vector>

#include <QString>

namespace tolva::test {

// The calls the fakes of one test received, in order ("draw.stop",
// "snip.begin(snip)", …), so a test can check what ran and in which order.
struct CallLog {
    std::vector<std::string> calls;

    void add(std::string call) { calls.push_back(std::move(call)); }
    void clear() { calls.clear(); }
};

}  // namespace tolva::test
