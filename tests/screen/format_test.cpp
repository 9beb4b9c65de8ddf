/*
 * Checks how DiskSize writes a byte count as a short figure with a unit letter, from zero up to
 * the largest unsigned 64-bit number.
 */
#include "screen/format.h"

#include <gtest/gtest.h>

namespace {

// Each figure as df -h (or du -h --apparent-size) printed it for that many bytes.
TEST(DiskSize, WritesSizesAsDfDoes) {
    // Figures round up: 1025 bytes is just over 1.0K and gives 1.1K, and 10239, just under 10K,
    // gives 10K without a decimal.
    struct Case {
        unsigned long long bytes;
        const char* shown;
    } cases[] = {
        {0, "0"},
        {1, "1"},
        {1023, "1023"},
        {1024, "1.0K"},
        {1025, "1.1K"},
        {10239, "10K"},
        {1048575, "1.0M"},
        {1048576, "1.0M"},
        {1048577, "1.1M"},
        {1052672, "1.1M"},
        {1572864, "1.5M"},
        {9437184, "9.0M"},
        {10485760, "10M"},
        {10489856, "11M"},
        {12582912, "12M"},
        {1048576000, "1000M"},
        {1073217536, "1.0G"},
        {1073741823, "1.0G"},
        {5368709120, "5.0G"},
        {1099511627776, "1.0T"},
        {18446744073709551615ull, "16E"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DiskSize(c.bytes), c.shown) << c.bytes;
}

} // namespace
