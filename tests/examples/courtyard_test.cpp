// The 3-D example (examples/courtyard, packed into build/examples/courtyard.win):
// it builds its models, sends the crate through a model file, draws its
// scene and keeps running until it is asked to quit.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/test_support.h"

namespace {

std::string CourtyardPath()
{
    const char* tools = getenv("QM_TOOLS_DIR");
    std::filesystem::path base = tools != nullptr ? std::filesystem::path(tools).parent_path() : ".";
    return (base / "examples" / "courtyard.win").string();
}

TEST(Courtyard, DrawsItsSceneAndWritesTheCratesModelFile)
{
    qmtest::TempDir data;
    qmtest::EnvironmentGuard env;
    env.Set("XDG_DATA_HOME", data.Path().c_str());
    const qmtest::RunResult run = qmtest::Run({qmtest::RuntimePath(), "-game", CourtyardPath()}, "courtyard drawn");
    EXPECT_EQ(run.exitCode, 128 + 15) << run.output;
    EXPECT_NE(run.output.find("courtyard drawn"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("ERROR"), std::string::npos) << run.output;
    // A cube: begin, 36 vertices, end.
    const std::string model = qmtest::ReadConfinedText(data.File("courtyard/crate.mdl"));
    EXPECT_EQ(model.substr(0, 7), "100\n38\n") << model;
}

}  // namespace
