// Every test program keeps its copies' journal in a scratch folder of its
// own, as the program keeps it in its own folder.

#include "engine/journal.h"

#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class JournalEnvironment : public testing::Environment {
  public:
    void SetUp() override {
        folder.reset(new ScratchDir);
        SetJournalFolder(folder->Path());
    }
    void TearDown() override {
        SetJournalFolder("");
        folder.reset();
    }

  private:
    std::unique_ptr<ScratchDir> folder;
};

testing::Environment* const Journal = testing::AddGlobalTestEnvironment(new JournalEnvironment);

} // namespace
