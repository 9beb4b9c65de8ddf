// Every test program that links the browser keeps its state file in a
// scratch folder of its own, as the program keeps it in its own folder.

#include "app/state.h"

#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class StateEnvironment : public testing::Environment {
  public:
    void SetUp() override {
        folder.reset(new ScratchDir);
        SetStateFolder(folder->Path());
    }
    void TearDown() override {
        SetStateFolder("");
        folder.reset();
    }

  private:
    std::unique_ptr<ScratchDir> folder;
};

testing::Environment* const State = testing::AddGlobalTestEnvironment(new StateEnvironment);

} // namespace
