// lockmere-cli's progress line: what it says and how often it is redrawn.
#include "cli/progress_line.h"

#include <gtest/gtest.h>

namespace lockmere {
namespace {

TEST(ProgressLine, SizesAndTimes) {
  const struct {
    qint64 bytes;
    const char* text;
  } sizes[] = {{0, "0 B"},
               {1023, "1023 B"},
               {1024, "1.00 KiB"},
               {12 * 1024 + 300, "12.3 KiB"},
               {700ll << 20, "700 MiB"},
               {(3ll << 30) + (400ll << 20), "3.39 GiB"},
               {5ll << 40, "5.00 TiB"}};
  for (const auto& s : sizes) EXPECT_EQ(ProgressLine::Bytes(s.bytes), s.text) << s.bytes;
  EXPECT_EQ(ProgressLine::Duration(7), "0:07");
  EXPECT_EQ(ProgressLine::Duration(754), "12:34");
  EXPECT_EQ(ProgressLine::Duration(3723), "1:02:03");
}

TEST(ProgressLine, PercentBytesSpeedAndTimeLeft) {
  const QString activity = "Encrypting file big.iso ...";
  // A quarter of 400 MiB in 2 s: 50 MiB/s, 300 MiB to go, 6 s left.
  EXPECT_EQ(ProgressLine::Format(activity, 100ll << 20, 400ll << 20, 2000, 200),
            "Encrypting file big.iso ...  25%  100 MiB of 400 MiB  50.0 MiB/s  0:06 left");
  // Nothing done yet: no speed to tell, and no division by zero.
  EXPECT_EQ(ProgressLine::Format(activity, 0, 4096, 0, 200),
            "Encrypting file big.iso ...   0%  0 B of 4.00 KiB");
  // Done past the total (the padding block) stays at the total.
  EXPECT_TRUE(ProgressLine::Format(activity, 5000, 4096, 1000, 200)
                  .startsWith("Encrypting file big.iso ... 100%  4.00 KiB of 4.00 KiB"));
}

TEST(ProgressLine, FitsTheTerminalByShorteningTheName) {
  const QString activity = "Encrypting file " + QString(200, 'n') + " ...";
  for (const int width : {40, 60, 80, 120}) {
    const QString line = ProgressLine::Format(activity, 1 << 20, 4 << 20, 1000, width);
    EXPECT_LT(line.size(), width) << line.toStdString();
    EXPECT_TRUE(line.contains(" 25%  1.00 MiB of 4.00 MiB")) << line.toStdString();
  }
  EXPECT_TRUE(ProgressLine::Format(activity, 1 << 20, 4 << 20, 1000, 80).startsWith("Encrypting"));
  EXPECT_TRUE(ProgressLine::Format(activity, 1 << 20, 4 << 20, 1000, 80).contains("..."));
}

TEST(ProgressLine, RedrawnAtMostFourTimesASecond) {
  ProgressLine line;
  int drawn = 0;
  for (qint64 now = 1000; now < 3000; now += 50) drawn += line.Due(now) ? 1 : 0;
  EXPECT_EQ(drawn, 8);
  line.Reset();  // the next file draws at once
  EXPECT_TRUE(line.Due(3010));
  EXPECT_FALSE(line.Due(3100));
}

}  // namespace
}  // namespace lockmere
