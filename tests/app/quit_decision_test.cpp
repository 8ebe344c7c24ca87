/*
 * Runs decideQuit over a table of situations and compares each outcome with the expected one,
 * labelling a failure with the row's name.
 */
#include <gtest/gtest.h>

#include "app/quit_decision.h"

namespace tolva {
namespace {

TEST(QuitDecisionTest, Table) {
    using D = QuitDecision;
    struct Case {
        const char* name;
        QuitSituation s;
        D expected;
    };
    // The third and fifth rows differ only in the third flag, which turns asking into saving to
    // recovery.
    const Case cases[] = {
        {"nothing unsaved", {false, true, false, true}, D::terminateNow},
        {"confirmation off drops them", {true, false, false, true}, D::terminateNow},
        {"explicit quit asks", {true, true, false, true}, D::askToDiscard},
        {"logout or SIGTERM keeps them", {true, true, false, false}, D::saveToRecoveryThenTerminate},
        {"an update keeps them even from a menu", {true, true, true, true}, D::saveToRecoveryThenTerminate},
    };
    for (const auto& c : cases) EXPECT_EQ(decideQuit(c.s), c.expected) << c.name;
}

}  // namespace
}  // namespace tolva
