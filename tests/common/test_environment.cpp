// Compiled into every test program: the environment a test run needs, set
// before any test starts, unless the caller already chose otherwise.  (CTest
// cannot carry several variables through discovered tests reliably.)
#include <cstdlib>

namespace {

struct TestEnvironment {
    TestEnvironment() {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
        setenv("QM_TOOLS_DIR", QM_TEST_TOOLS_DIR, 0);
        setenv("QM_SOURCE_DIR", QM_TEST_SOURCE_DIR, 0);
    }
};

const TestEnvironment g_testEnvironment;

}  // namespace
