#include <gtest/gtest.h>

#include "platevent/HubcastMessages.h"

TEST(Messages, Placeholder) {
    EXPECT_EQ(hubcast::kHeaderSize, 28);
}
