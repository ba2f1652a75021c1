/*
 * Checks the order, the limit and the stored bytes of the remembered tariff list, inside a
 * temporary working folder where the list starts empty.
 */
#include <gtest/gtest.h>

#include "support/WorkFolder.h"
#include "tariff/TariffList.h"

namespace tessaran::tariff {
namespace {

TEST(TariffList, KeepsTheLatestFirstOnceAndAtMostTen) {
    testing::WorkFolder work;
    EXPECT_TRUE(rememberedTariffs().isEmpty());
    for (int i = 0; i < 12; ++i) {
        rememberTariff(QString("/t/%1.json").arg(i));
    }
    // Twelve entries leave 11 down to 2. Remembering 5 again moves it to the front, and the euro
    // entry then pushes out 2.
    rememberTariff("/t/5.json");
    rememberTariff(QString::fromUtf8("/t/\xE2\x82\xAC.json"));  // the euro sign fits
    rememberTariff(QString::fromUtf8("/t/\xE2\x98\x83.json"));  // a snowman does not
    const QStringList remembered = rememberedTariffs();
    EXPECT_EQ(remembered, QStringList({QString::fromUtf8("/t/\xE2\x82\xAC.json"), "/t/5.json",
                                       "/t/11.json", "/t/10.json", "/t/9.json", "/t/8.json",
                                       "/t/7.json", "/t/6.json", "/t/4.json", "/t/3.json"}));
    // The euro is stored as the single byte 0x80: 9 bytes of path, 2 of CRLF and 4 of the next
    // path make the 15.
    EXPECT_EQ(work.read("TessaranTariffs.txt").substr(0, 15), "/t/\x80.json\r\n/t/5");
}

}  // namespace
}  // namespace tessaran::tariff
