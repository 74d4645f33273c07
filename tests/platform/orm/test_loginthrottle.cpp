#include "platform/orm/loginthrottle.h"

#include <gtest/gtest.h>

using orm::LoginThrottle;
using std::chrono::milliseconds;
using std::chrono::seconds;

// The waits after each failure, per address and per account: three free,
// then doubling from one second up to the cap; a success clears both.
TEST(LoginThrottle, WaitsDoubleUpToTheCap)
{
    LoginThrottle t;
    const seconds expected[] = {seconds(0), seconds(0), seconds(0), seconds(1), seconds(2),
                                seconds(4), seconds(8), seconds(16), seconds(30), seconds(30)};
    for (const seconds wait : expected) {
        t.noteFailure("10.0.0.1", "Anna");
        EXPECT_EQ(t.waitFor("10.0.0.1", "someone else"), milliseconds(wait)) << "by address";
        EXPECT_EQ(t.waitFor("10.0.0.2", "ANNA"), milliseconds(wait)) << "by account, any case";
        EXPECT_EQ(t.waitFor("10.0.0.2", "bruno"), milliseconds(0));
        t.advanceClockForTesting(wait);
    }
    t.noteSuccess("10.0.0.1", "anna");
    t.noteFailure("10.0.0.1", "anna");
    EXPECT_EQ(t.waitFor("10.0.0.1", "anna"), milliseconds(0)) << "a success starts the count again";

    // A count is forgotten a quarter of an hour after its last failure.
    for (int i = 0; i < 5; ++i)
        t.noteFailure("10.0.0.3", "carla");
    t.advanceClockForTesting(std::chrono::minutes(16));
    t.noteFailure("10.0.0.3", "carla");
    EXPECT_EQ(t.waitFor("10.0.0.3", "carla"), milliseconds(0));
}
