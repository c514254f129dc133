#include "TestTracks.h"
#include <gtest/gtest.h>
TEST(BeatTrackerTest, Placeholder) {}
