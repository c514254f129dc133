// The test programs live in the build's test folder, apart from the program's media, which the
// build lays out beside the program in bin/. The runs made inside the test process read it there.
#include "Generic/ProgramFolders.h"

#include <gtest/gtest.h>

namespace {

class ProgramMediaFolder : public ::testing::Environment {
public:
    void SetUp() override { UseMediaFolder(KVT_OUTPUT_DIR); }
};

const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new ProgramMediaFolder);

} // namespace
