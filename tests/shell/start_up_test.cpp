// Start-up and the end of the program: the fatal messages, the picture file on the screen, a
// file that cannot be read, and quitting.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "session.h"
#include "support/case_name.h"

namespace tumbrix::testing {
namespace {

namespace fs = std::filesystem;

// Leaves every option but the pointer at its default, unlike ScriptedOnly, for tests that schedule
// no input and still need Run() to return.
platform::HeadlessOptions EndingWithEsc(bool pointer_present = true) {
  platform::HeadlessOptions options;
  options.pointer_present = pointer_present;
  return options;
}

// What stands in the folder under the picture's name when the program starts. A directory and a
// FIFO do exist under the right name, yet are expected to be refused just like a missing file.
enum class PictureFile { kMissing, kDirectory, kFifo, kUpperCase, kLowerCase };

// `console` is both the exact text expected and the switch between the two sets of expectations:
// an empty one means status 0 and a pointer that was shown, any other a refusal.
struct StartUpCase {
  std::string name;
  bool pointer_present;
  PictureFile picture;
  std::string console;  // empty when the program runs
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of a dump
// of its bytes.
void PrintTo(const StartUpCase& c, std::ostream* out) { *out << c.name; }

class StartUpTest : public ::testing::TestWithParam<StartUpCase> {
 protected:
  // Built before the test body runs, so the relative names used there, and the program's own
  // lookup, fall in the scratch folder.
  ProgramFolder folder;
};

TEST_P(StartUpTest, RefusesWithItsMessageOrRuns) {
  const StartUpCase& c = GetParam();
  switch (c.picture) {
    case PictureFile::kMissing:
      break;
    case PictureFile::kDirectory:
      fs::create_directory("TUMBRIX!.DAT");
      break;
    case PictureFile::kFifo:
      // Opening a FIFO for reading normally blocks until a writer appears, and there is none here,
      // so a program that simply opened it would hang instead of failing an expectation.
      ASSERT_EQ(::mkfifo("TUMBRIX!.DAT", 0644), 0);
      break;
    case PictureFile::kUpperCase:
      folder.CopyDefaultPicture();
      break;
    case PictureFile::kLowerCase:
      // On a case-sensitive file system this name differs from the one in the message, and the
      // program is still expected to run.
      folder.CopyDefaultPicture("tumbrix!.dat");
      break;
  }
  Session session(EndingWithEsc(c.pointer_present));
  const int status = session.program.Run();
  EXPECT_EQ(session.console.str(), c.console);
  // Refusals belong on the console; the error stream stays empty whether the program runs or not.
  EXPECT_EQ(session.errors.str(), "");
  if (c.console.empty()) {
    EXPECT_EQ(status, 0);
    EXPECT_GT(session.platform.show_calls, 0);
  } else {
    EXPECT_NE(status, 0);
    EXPECT_EQ(session.platform.show_calls, 0) << "the pointer never appears";
    EXPECT_TRUE(session.platform.headless().tone_log().empty());
  }
}

// Also expected alone when the picture is missing too, which fixes the order of the checks:
// pointer first, and only one message.
const std::string kNoPointer = "Critical Error:\nNo Mouse Driver Detected.\n";
const std::string kNoPicture = "Critical Error:\nFile: TUMBRIX!.DAT not found.\n";

INSTANTIATE_TEST_SUITE_P(
    Cases, StartUpTest,
    ::testing::Values(StartUpCase{"NoPointerAndNoPicture", false, PictureFile::kMissing,
                                  kNoPointer},
                      StartUpCase{"NoPointer", false, PictureFile::kUpperCase, kNoPointer},
                      StartUpCase{"NoPicture", true, PictureFile::kMissing, kNoPicture},
                      StartUpCase{"DirectoryOfThatName", true, PictureFile::kDirectory, kNoPicture},
                      StartUpCase{"FifoOfThatName", true, PictureFile::kFifo, kNoPicture},
                      StartUpCase{"PictureNamedInLowerCase", true, PictureFile::kLowerCase, ""}),
    CaseName());

// The colour of a pixel as the file's planes give it: bit 7 - x mod 8 of byte 80y + x / 8 of
// each plane, the upper 400 rows from the first four blocks, the rest from the fifth.
int PictureColour(const std::vector<std::uint8_t>& file, int x, int y) {
  // For example, (639, 399) gives byte 80 * 399 + 79 = 31999 and shift 7 - 7 = 0, the last bit of
  // an upper block; (0, 400) gives byte 32000, the first of the lower part, and shift 7.
  const std::size_t byte = static_cast<std::size_t>(80 * y + x / 8);
  int colour = 0;
  for (std::size_t plane = 0; plane < 4; ++plane) {
    // Each plane has 32000 bytes for the upper rows and 8000 in the fifth block. The 80 lower rows
    // use only 6400 of those 8000, so 1600 bytes per plane are never looked up.
    const std::size_t offset =
        byte < 32000 ? 32000 * plane + byte : 128000 + 8000 * plane + (byte - 32000);
    // Bytes past the end of a short file count as 0, so a plane that is cut off adds nothing to
    // the colour.
    if (offset < file.size() && (file[offset] >> (7 - x % 8) & 1)) colour |= 1 << plane;
  }
  return colour;
}

std::vector<std::uint8_t> Bytes(std::size_t size, std::uint8_t value) {
  return std::vector<std::uint8_t>(size, value);
}

// A linear congruential generator with a fixed start: equal sizes give equal bytes, and a shorter
// result is a prefix of a longer one. The expectations below rebuild the file by calling it again,
// so it must stay deterministic. Bits 16 to 23 are taken because the lowest bits of such a
// generator repeat after very few steps.
std::vector<std::uint8_t> Mixed(std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  std::uint32_t state = 12345;
  for (auto& byte : bytes) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(state >> 16);
  }
  return bytes;
}

// `file` is a function so that the bytes are built when the case runs, not when it is registered.
// `expected` is asked once for each of the 640 x 480 pixels and should be cheap.
struct PictureCase {
  std::string name;
  std::string file_name;
  std::function<std::vector<std::uint8_t>()> file;
  std::function<int(int x, int y)> expected;
};

void PrintTo(const PictureCase& c, std::ostream* out) { *out << c.name; }

class PictureFileTest : public ::testing::TestWithParam<PictureCase> {
 protected:
  ProgramFolder folder;
};

// Calls StartUp and not Run, because quitting clears the screen and would leave no picture to
// compare.
TEST_P(PictureFileTest, ScreenShowsThePlanesOfTheFile) {
  const PictureCase& c = GetParam();
  folder.WriteFile(c.file_name, c.file());
  Session session;
  session.StartUp();
  EXPECT_EQ(session.console.str(), "");
  EXPECT_EQ(session.errors.str(), "");
  int wrong = 0;
  for (int y = 0; y < platform::kScreenHeight; ++y) {
    for (int x = 0; x < platform::kScreenWidth; ++x) {
      const int expected = c.expected(x, y);
      if (session.screen().Pixel(x, y) == expected) continue;
      // Only the first five wrong pixels are reported one by one; the count goes on, and the check
      // after the loops gives the total.
      if (wrong++ < 5) {
        ADD_FAILURE() << "pixel (" << x << "," << y << ") is colour "
                      << session.screen().Pixel(x, y) << ", expected " << expected;
      }
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_TRUE(session.platform.headless().pointer_visible());
}

std::vector<std::uint8_t> OnlyPlaneTwo() {
  std::vector<std::uint8_t> file(160000, 0);
  // Plane 2 is the third upper block, from 2 * 32000, and the third part of the fifth block, from
  // 128000 + 2 * 8000. With bit 2 alone set, every pixel has colour 4.
  std::fill(file.begin() + 64000, file.begin() + 96000, 0xFF);
  std::fill(file.begin() + 144000, file.begin() + 152000, 0xFF);
  return file;
}

// Marks the two pixels on either side of the change from upper blocks to fifth block. Both get
// colour 1, which is what the bool returned by the case's `expected` converts to.
std::vector<std::uint8_t> BlockEnds() {
  std::vector<std::uint8_t> file(160000, 0);
  file[31999] = 0x01;   // rightmost pixel of row 399, plane 0
  file[128000] = 0x80;  // leftmost pixel of row 400, plane 0
  return file;
}

std::vector<std::uint8_t> UnseenRowsChanged() {
  std::vector<std::uint8_t> file = Mixed(160000);
  // Plane 0's visible lower rows end at 128000 + 80 * 80 = 134400 and plane 1 starts at 136000;
  // the 1600 bytes between belong to no visible row.
  for (std::size_t i = 134400; i < 136000; ++i) file[i] = static_cast<std::uint8_t>(~file[i]);
  return file;
}

std::vector<std::uint8_t> Longer() {
  std::vector<std::uint8_t> file = Mixed(160000);
  // The 10000 extra bytes must leave no trace: the case expects the picture of the first 160000
  // alone.
  file.resize(170000, 0xFF);
  return file;
}

INSTANTIATE_TEST_SUITE_P(
    Files, PictureFileTest,
    ::testing::Values(
        PictureCase{"AllBytesFF", "TUMBRIX!.DAT", [] { return Bytes(160000, 0xFF); },
                    [](int, int) { return 15; }},
        PictureCase{"OnlyPlaneTwo", "TUMBRIX!.DAT", OnlyPlaneTwo, [](int, int) { return 4; }},
        PictureCase{"Empty", "TUMBRIX!.DAT", [] { return Bytes(0, 0); },
                    [](int, int) { return 0; }},
        PictureCase{"TwoBlocks", "TUMBRIX!.DAT", [] { return Bytes(64000, 0xFF); },
                    [](int, int y) { return y < 400 ? 3 : 0; }},
        PictureCase{"BlockEnds", "TUMBRIX!.DAT", BlockEnds,
                    [](int x, int y) { return (x == 639 && y == 399) || (x == 0 && y == 400); }},
        PictureCase{"MixedBytes", "TUMBRIX!.DAT", [] { return Mixed(160000); },
                    [](int x, int y) {
                      // Static, so the file is built on the first call and not again for every
                      // pixel.
                      static const std::vector<std::uint8_t> file = Mixed(160000);
                      return PictureColour(file, x, y);
                    }},
        PictureCase{"FifthBlockCutShort", "TUMBRIX!.DAT", [] { return Mixed(136100); },
                    [](int x, int y) {
                      // Of the fifth block, plane 0's visible rows are complete, but plane 1 has
                      // only 136100 - 136000 = 100 bytes: row 400 and the first 160 pixels of row
                      // 401. Planes 2 and 3 are missing there.
                      static const std::vector<std::uint8_t> file = Mixed(136100);
                      return PictureColour(file, x, y);
                    }},
        PictureCase{"UnseenRowsChanged", "TUMBRIX!.DAT", UnseenRowsChanged,
                    [](int x, int y) {
                      // The unaltered bytes, so a flipped byte that reached the screen would show
                      // as a wrong colour.
                      static const std::vector<std::uint8_t> file = Mixed(160000);
                      return PictureColour(file, x, y);
                    }},
        PictureCase{"LongerThanFiveBlocks", "TUMBRIX!.DAT", Longer,
                    [](int x, int y) {
                      static const std::vector<std::uint8_t> file = Mixed(160000);
                      return PictureColour(file, x, y);
                    }},
        PictureCase{"NamedInLowerCase", "tumbrix!.dat", [] { return Bytes(160000, 0xFF); },
                    [](int, int) { return 15; }}),
    CaseName());

// A picture that is found but fails on reading is reported on the error stream, while a missing
// one is reported on the console.
TEST(UnreadablePictureTest, EndsWithAOneLineReport) {
  // A link to a file that opens but whose first byte cannot be read.
  if (!fs::exists("/proc/self/mem")) GTEST_SKIP() << "no unreadable file to link to";
  ProgramFolder folder;
  fs::create_symlink("/proc/self/mem", "TUMBRIX!.DAT");
  Session session(EndingWithEsc());
  const int status = session.program.Run();
  EXPECT_NE(status, 0);
  EXPECT_EQ(session.console.str(), "");
  const std::string report = session.errors.str();
  ASSERT_FALSE(report.empty());
  // The first line break must also be the last character. The emptiness check has to come first:
  // for an empty string both sides would be npos and compare equal.
  EXPECT_EQ(report.find('\n'), report.size() - 1) << report;
  EXPECT_NE(report.find("TUMBRIX!.DAT"), std::string::npos) << report;
  EXPECT_EQ(session.platform.show_calls, 0);
}

TEST(QuitTest, PointerHiddenScreenClearedTonesPlayedOut) {
  ProgramFolder folder;
  folder.CopyDefaultPicture();
  Session session;
  // A warble still sounding when Esc comes; the exit click queues behind it.
  session.platform.headless().ScheduleButtonPress(0.01, platform::kLeftButton, OptionBox(4).x,
                                                  OptionBox(4).y);
  session.platform.headless().ScheduleKey(0.02, "\x1b");
  EXPECT_EQ(session.program.Run(), 0);
  EXPECT_EQ(session.state().settings.ComputerOpponent(), 1);
  EXPECT_FALSE(session.platform.headless().pointer_visible());
  const std::vector<std::uint8_t> pixels = session.pixels();
  EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0), static_cast<long>(pixels.size()));
  // The count starts at -1, so this also fails if the program never asked for the sound to be
  // played out.
  EXPECT_GT(session.platform.unfinished_tones_at_finish, 0);
  EXPECT_EQ(session.platform.headless().UnfinishedTones(), 0);
  // An assertion and not an expectation, since back() below needs a log that is not empty.
  ASSERT_EQ(session.tones().size(), 25u);
  EXPECT_EQ(session.tones().back().frequency_hz, 100) << "the exit click";
  // Virtual time stands exactly at the end of the last tone: the program neither left early nor
  // lingered.
  EXPECT_EQ(session.now_units(), session.tones().back().end_units());
}

}  // namespace
}  // namespace tumbrix::testing
