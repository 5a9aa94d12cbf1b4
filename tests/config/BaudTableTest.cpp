/*
 * Checks the table that ties a baud index to its rate and link timing, in both directions, and the
 * fallback for values outside it.
 */
#include "config/model/BaudTable.h"

#include <gtest/gtest.h>

namespace {

TEST(BaudTables, RateAndTimingOfEveryIndexAndBack) {
    struct Row {
        uint8_t index;
        uint32_t rate;
        uint32_t timing;
    };
    const Row rows[] = {
        {0, 600, 100}, {1, 1200, 100}, {2, 2400, 50}, {3, 4800, 25},  {4, 9600, 13},
        {5, 19200, 7}, {6, 38400, 5},  {7, 57600, 5}, {8, 115200, 5},
    };
    // Index 5, for example, must give 19200 with timing 7, and 19200 must give 5 back.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(config::model::BaudRateFromIndex(row.index), row.rate);
        EXPECT_EQ(config::model::LinkTimingFromIndex(row.index), row.timing);
        EXPECT_EQ(config::model::BaudIndexFromRate(row.rate), row.index);
    }
}

TEST(BaudTables, AnythingOutsideTheTableMeans9600) {
    for (uint8_t index : {9, 255}) {
        EXPECT_EQ(config::model::BaudRateFromIndex(index), 9600u);
        EXPECT_EQ(config::model::LinkTimingFromIndex(index), 13u);
    }
    // A rate has to match exactly: 9601 is not rounded but gets index 4, the fallback, which is
    // 9600's own.
    for (uint32_t rate : {0u, 300u, 9601u, 230400u}) {
        EXPECT_EQ(config::model::BaudIndexFromRate(rate), 4);
    }
}

} // namespace
