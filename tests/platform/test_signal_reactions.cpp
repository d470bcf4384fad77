// A signal's reaction given and taken away again, on every host.
#include <gtest/gtest.h>

#include <csignal>

#include "platform/signals.h"
#include "tests/support/program_ended.h"

namespace {

TEST(SignalReactions, AnEmptyReactionTakesTheReactionAwayAndForgetsTheNoting) {
    testsupport::DropSignalReactions();
    int reacted = 0;
    ASSERT_TRUE(platform::OnSignal(SIGTERM, [&](int) { ++reacted; }));
    platform::NoteSignal(SIGTERM);
    EXPECT_TRUE(platform::SignalNoted());
    EXPECT_TRUE(platform::OnSignal(SIGTERM, {}));
    platform::ActOnSignals();
    EXPECT_EQ(reacted, 0) << "a noting not yet acted on is forgotten with its reaction";

    platform::NoteSignal(SIGTERM);  // without a reaction nothing is noted
    platform::ActOnSignals();
    EXPECT_FALSE(platform::SignalNoted());
    EXPECT_EQ(reacted, 0);

    // Given again, the reaction works as before.
    ASSERT_TRUE(platform::OnSignal(SIGTERM, [&](int) { ++reacted; }));
    platform::NoteSignal(SIGTERM);
    platform::ActOnSignals();
    EXPECT_EQ(reacted, 1);
    EXPECT_TRUE(platform::OnSignal(SIGTERM, {}));
    EXPECT_TRUE(platform::OnSignal(SIGTERM, {})) << "taking away what is not there is no failure";
}

}  // namespace
