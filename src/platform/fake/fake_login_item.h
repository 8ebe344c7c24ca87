#pragma once

#include <vector>

#include "platform/login_item.h"

namespace tolva {

// A login item whose status the test sets; records the changes asked for.
class FakeLoginItem final : public ILoginItem {
public:
    Status current = Status::notRegistered;
    std::optional<QString> failure;
    std::vector<const char*> calls;

    Status status() override { return current; }
    std::optional<QString> registerItem() override {
        calls.push_back("register");
        if (!failure) current = Status::enabled;
        return failure;
    }
    std::optional<QString> unregisterItem() override {
        calls.push_back("unregister");
        if (!failure) current = Status::notRegistered;
        return failure;
    }
};

}  // namespace tolva
