/*
 * Checks where a second window's frame goes, given the free screen area, the owner's frame and the
 * preferred size. One table drives a single call, and each row names the placement it expects.
 */
#include <gtest/gtest.h>

#include "platform/Placement.h"

namespace tessaran {
namespace {

// A laptop's 1366 x 768 screen less a panel of 32 pixels at its top, and a wide one.
TEST(Placement, BesideTheOwnerWhereItFitsElseOverItAndNeverLargerThanTheScreen) {
    const QRect laptop(0, 32, 1366, 736);
    const QRect wide(0, 0, 2560, 1440);
    // The owner in the second row ends at 2200, and 2200 + 980 passes 2560, so the frame goes
    // left, to 1500 - 980 = 520.
    const struct {
        const char* what;
        QRect available, owner;
        QSize preferred;
        QRect frame;
    } cases[] = {
        {"right of it", wide, {100, 100, 700, 600}, {980, 820}, {800, 100, 980, 820}},
        {"left of it", wide, {1500, 100, 700, 600}, {980, 820}, {520, 100, 980, 820}},
        {"over it, cut to the screen",
         laptop,
         {300, 100, 700, 600},
         {980, 820},
         {300, 32, 980, 736}},
        {"over it, moved in", laptop, {800, 40, 700, 600}, {1100, 700}, {266, 40, 1100, 700}},
        {"no wider than the screen", laptop, {0, 32, 700, 600}, {2000, 900}, {0, 32, 1366, 736}},
        {"its top moved up to fit", wide, {100, 900, 700, 400}, {980, 820}, {800, 620, 980, 820}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(frameBesideOrOver(c.available, c.owner, c.preferred), c.frame) << c.what;
    }
}

}  // namespace
}  // namespace tessaran
