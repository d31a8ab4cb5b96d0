// In debug mode a physics call the engine refuses is reported as a non-fatal
// error naming the failed condition and the context; otherwise it is refused
// silently.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/physics_engine.h"
#include "script/error_report.h"
#include "world/physics_assert.h"

namespace {

TEST(PhysicsAssertHook, RefusedCallsAreReportedOnlyWhileTheHookIsInstalled) {
    PhysicsSimulation world(0, 10, nullptr);
    PhysicsBodyDef bad;
    // A NaN x makes the body definition invalid, so CreateBody refuses it and answers null in both
    // halves of the test.
    bad.x = std::nanf("");
    Error_Report_Reset();
    // This context is set before any hook is installed; the empty Error_Last below shows that
    // nothing is reported then.
    Physics_SetAssertContext("ignored while no hook is installed");
    EXPECT_EQ(world.CreateBody(bad), nullptr);
    EXPECT_STREQ(Error_Last(), "");

    Physics_InstallAssertHook();
    // A 600-character context checks the cut: the report carries the failed condition followed by
    // at most 511 of these characters.
    Physics_SetAssertContext(std::string(600, 'c').c_str());
    EXPECT_EQ(world.CreateBody(bad), nullptr);
    const std::string reported = Error_Last();
    EXPECT_NE(reported.find("def->position.IsValid() " + std::string(511, 'c')), std::string::npos) << reported;
    EXPECT_EQ(reported.find(std::string(512, 'c')), std::string::npos) << "the context keeps 511 characters";

    PhysicsBodyDef good;
    good.type = kPhysicsDynamic;
    PhysicsBody* body = world.CreateBody(good);
    ASSERT_NE(body, nullptr);
    // Clearing here means any text found next comes from the SetTransform call alone.
    Error_Report_Reset();
    Physics_SetAssertContext("");
    PhysicsBody_SetTransform(body, 1, 2, INFINITY);
    EXPECT_NE(std::string(Error_Last()).find("b2IsValid(angle)"), std::string::npos) << Error_Last();

    // With the hook removed, the same refused call leaves the error text empty again.
    Physics_RemoveAssertHook();
    Error_Report_Reset();
    PhysicsBody_SetTransform(body, 1, 2, INFINITY);
    EXPECT_STREQ(Error_Last(), "");
}

}  // namespace
