// The picture file's search and its block reads, in a scratch directory, on every system.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "files_test_fixture.h"
#include "platform/files.h"

namespace tumbrix::platform {
namespace {

// Checks that the search matches a name in any letter case, and that an opened file gives back its
// bytes unchanged, block by block, until a read of zero bytes. Each test runs in the current
// directory FileReadsTest has made, so bare names refer to the test's own files. The read tests
// open a reader, refill one buffer through ReadBlock and gather only the bytes counted. Open
// reports a failure through the kind and the error text passed to it.
TEST_F(FileReadsTest, SearchFindsTheNameInAnyCaseButNeverADirectory) {
  EXPECT_FALSE(FindRegularFile("TUMBRIX!.DAT"));
  fs::create_directory("tumbrix!.dat");
  EXPECT_FALSE(FindRegularFile("TUMBRIX!.DAT")) << "a directory never counts";
  // Must go before the write: where file names ignore case, this directory would hold the name the
  // file needs.
  fs::remove("tumbrix!.dat");
  WriteFile("Tumbrix!.Dat", 10);
  EXPECT_EQ(FindRegularFile("TUMBRIX!.DAT"), "Tumbrix!.Dat");
  EXPECT_FALSE(FindRegularFile("TUMBRIX.DAT"));
}

TEST_F(FileReadsTest, ReadsComeInFullBlocksAndFewerBytesOnlyAtTheEnd) {
  WriteFile("data", 70000);
  std::string error;
  OpenFailure failure{};
  auto reader = FileReader::Open("data", failure, error);
  ASSERT_TRUE(reader) << error;
  std::vector<std::uint8_t> block(32000), all;
  std::vector<std::size_t> sizes;
  for (int i = 0; i < 4; ++i) {
    auto count = reader->ReadBlock(block, error);
    ASSERT_TRUE(count) << error;
    sizes.push_back(*count);
    // The buffer keeps its full length, so after the short read the bytes past the count do not
    // belong to it.
    all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(*count));
  }
  // 70000 is 2 * 32000 + 6000; the fourth read meets the end and succeeds with 0.
  EXPECT_EQ(sizes, (std::vector<std::size_t>{32000, 32000, 6000, 0}));
  ASSERT_EQ(all.size(), 70000u);
  // The pattern repeats every 251 bytes and 32000 % 251 is 123, so a block repeated or out of
  // order shows.
  for (std::size_t i = 0; i < all.size(); ++i) ASSERT_EQ(all[i], i * 31 % 251) << i;
}

// Bytes a file opened as text would change: 0x1A ends a text read on Windows, and CR LF
// becomes LF there. The picture must arrive byte for byte.
struct StoredBytesCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
};

void PrintTo(const StoredBytesCase& c, std::ostream* out) { *out << c.name; }

// Overwrites without growing: the offset plus the run's length must stay within 160000, since
// std::copy checks no bounds.
std::vector<std::uint8_t> PictureSizedWith(std::size_t at, std::vector<std::uint8_t> run) {
  std::vector<std::uint8_t> bytes(160000, 0x55);
  std::copy(run.begin(), run.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  return bytes;
}

std::vector<std::uint8_t> EveryByteValue() {
  std::vector<std::uint8_t> bytes;
  for (int round = 0; round < 3; ++round)
    for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<std::uint8_t>(value));
  return bytes;
}

class StoredBytesTest : public FileReadsTest,
                        public ::testing::WithParamInterface<StoredBytesCase> {};

TEST_P(StoredBytesTest, ReadToTheEndExactlyAsStored) {
  const std::vector<std::uint8_t>& stored = GetParam().bytes;
  {
    // The inner scope closes the stream, flushing it before the size check and the open.
    std::ofstream out("TUMBRIX!.DAT", std::ios::binary);
    out.write(reinterpret_cast<const char*>(stored.data()),
              static_cast<std::streamsize>(stored.size()));
  }
  ASSERT_EQ(fs::file_size("TUMBRIX!.DAT"), stored.size());
  std::string error;
  OpenFailure failure{};
  auto reader = FileReader::Open("TUMBRIX!.DAT", failure, error);
  ASSERT_TRUE(reader) << error;
  std::vector<std::uint8_t> block(32000), all;
  while (true) {
    const auto count = reader->ReadBlock(block, error);
    ASSERT_TRUE(count) << error;
    if (*count == 0) break;
    all.insert(all.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(*count));
  }
  ASSERT_EQ(all.size(), stored.size());
  EXPECT_TRUE(all == stored);
}

// Offset 31998 puts the first CR LF in the last two bytes of the first 32000-byte block and the
// other four bytes at the start of the second. Offset 159999 is the last byte of the file.
INSTANTIATE_TEST_SUITE_P(
    TextModeBytes, StoredBytesTest,
    ::testing::Values(
        // Where the default picture has its 0x1A.
        StoredBytesCase{"EndOfTextInsideThePicture", PictureSizedWith(136514, {0x1A})},
        StoredBytesCase{"EndOfTextFirst", PictureSizedWith(0, {0x1A, 0x1A, 0x00})},
        StoredBytesCase{"LineEndsAcrossABlockBoundary",
                        PictureSizedWith(31998, {0x0D, 0x0A, 0x0D, 0x0D, 0x0A, 0x0A})},
        StoredBytesCase{"EndsInCarriageReturn", PictureSizedWith(159999, {0x0D})},
        StoredBytesCase{"EveryByteValue", EveryByteValue()}),
    [](const ::testing::TestParamInfo<StoredBytesCase>& case_info) {
      return case_info.param.name;
    });

// Gone, or a directory in its place, by the time of the open: "not found", as the search says.
class OpenGoneTest : public FileReadsTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OpenGoneTest, ReportsNotFoundWithItsReason) {
  const bool directory_in_its_place = GetParam();
  if (directory_in_its_place) fs::create_directory("TUMBRIX!.DAT");
  std::string error;
  // Starts as the other kind, so NotFound below must have been set by Open.
  OpenFailure failure = OpenFailure::CannotOpen;
  EXPECT_FALSE(FileReader::Open("TUMBRIX!.DAT", failure, error));
  EXPECT_EQ(failure, OpenFailure::NotFound) << error;
  if (directory_in_its_place) {
    EXPECT_FALSE(error.empty());
  } else {
    // The caller names the file; the error says what went wrong with it.
    EXPECT_EQ(error, "cannot open: No such file or directory");
  }
}

INSTANTIATE_TEST_SUITE_P(MissingOrDirectory, OpenGoneTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& case_info) {
                           return case_info.param ? "Directory" : "Missing";
                         });

TEST_F(FileReadsTest, ReadsFromAMovedReaderFail) {
  WriteFile("data", 10);
  std::string error;
  OpenFailure failure{};
  auto reader = FileReader::Open("data", failure, error);
  ASSERT_TRUE(reader) << error;
  // Moving the value out leaves the optional engaged, so reader can still be called below.
  FileReader taken = std::move(*reader);
  std::vector<std::uint8_t> block(16);
  EXPECT_FALSE(reader->ReadBlock(block, error));  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(error, "read from a closed file");
  // The failed read used up nothing: all 10 bytes arrive in the 16-byte block.
  EXPECT_EQ(taken.ReadBlock(block, error), 10u);
}

}  // namespace
}  // namespace tumbrix::platform
