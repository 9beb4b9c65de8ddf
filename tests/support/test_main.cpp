#include "input/buttons.h"
#include "screen/display.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

namespace {

// The real SDL with its dummy video driver and the real font, once per process.
class GraphicsEnvironment : public testing::Environment {
  public:
    void SetUp() override {
        FontPath = TRAVOK_TEST_FONT;
        FontSize = 10;
        ASSERT_TRUE(InitGraphics()) << "cannot start SDL with " << FontPath;
    }
    void TearDown() override { Shutdown(); }
};

// Each test starts without a quit request that an earlier one in the same
// process left behind.
class ForgetQuits : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        if (Screen)
            ForgetQuitRequest();
    }
};

} // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    // Without a display the classic SDL would fall back to terminal graphics.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    testing::InitGoogleTest(&argc, argv);
    testing::AddGlobalTestEnvironment(new GraphicsEnvironment);
    testing::UnitTest::GetInstance()->listeners().Append(new ForgetQuits);
    return RUN_ALL_TESTS();
}
