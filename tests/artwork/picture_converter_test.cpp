// The picture converter against hostile input: PNGs stating sizes no picture has, picture files
// that are not regular files, and writes that fail part way. Each must be refused with the
// reason, leaving whatever stood at the target as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "picture_file.h"
#include "platform/png_file.h"
#include "png_conversion.h"
#include "support/child_process.h"
#include "support/scratch_folder.h"

namespace tumbrix::artwork {
namespace {

namespace fs = std::filesystem;

std::uint32_t Crc32(const std::string& bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : bytes) {
    crc ^= byte;
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string BigEndian(std::uint32_t value) {
  return {static_cast<char>(value >> 24), static_cast<char>(value >> 16),
          static_cast<char>(value >> 8), static_cast<char>(value)};
}

std::string Chunk(const std::string& type, const std::string& data) {
  return BigEndian(static_cast<std::uint32_t>(data.size())) + type + data +
         BigEndian(Crc32(type + data));
}

// A PNG whose header states `width` x `height` true-colour pixels and whose image data is no
// compressed stream at all: any attempt to decode a row fails, so only a refusal made on the
// header alone can name the size.
std::string PngStating(std::uint32_t width, std::uint32_t height) {
  const std::string header =
      BigEndian(width) + BigEndian(height) + std::string("\x08\x02\0\0\0", 5);
  return std::string("\x89PNG\r\n\x1a\n", 8) + Chunk("IHDR", header) +
         Chunk("IDAT", std::string(64, '\x5A')) + Chunk("IEND", "");
}

std::vector<std::uint8_t> Bytes(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

class PictureConverterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // What stands at the target before each conversion: a picture, and a PNG of it.
    std::vector<std::uint8_t> pixels(
        static_cast<std::size_t>(platform::kScreenWidth * platform::kFramebufferRows));
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      pixels[i] = static_cast<std::uint8_t>((i / 7 + i / 640) % 16);
    }
    WriteWholeFile(Path("old.dat"), EncodePictureFile(pixels));
    PictureFileToPng(Path("old.dat"), Path("old.png"));
    old_picture_ = Bytes(Path("old.dat"));
    old_png_ = Bytes(Path("old.png"));
    ASSERT_EQ(old_picture_.size(), static_cast<std::size_t>(kPictureFileBytes));
  }
  std::string Path(const std::string& name) const { return (folder_ / name).string(); }

  // The folder holds exactly these names: no temporary file was left behind.
  ::testing::AssertionResult FolderHolds(std::vector<std::string> names) const {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(folder_.path())) {
      found.push_back(entry.path().filename().string());
    }
    std::sort(found.begin(), found.end());
    std::sort(names.begin(), names.end());
    if (found == names) return ::testing::AssertionSuccess();
    std::string listing;
    for (const auto& name : found) listing += " " + name;
    return ::testing::AssertionFailure() << "the folder holds" << listing;
  }

  // Runs the built converter under `program_name`; its status and what it wrote to stderr.
  // What the converter, started under `program_name`, ended with and wrote on each stream.
  struct Run {
    int status;
    std::string output;
    std::string errors;
  };
  // Standard output goes to `output_to` where one is named, and is not read back then.
  Run RunConverter(const std::string& program_name, std::vector<std::string> arguments,
                   const std::string& output_to = "") const {
    const std::string link = (programs_ / program_name).string();
    fs::remove(link);
    fs::create_symlink(TUMBRIX_PICTURE_CONVERTER, link);
    const std::string errors_path = link + ".stderr";
    const std::string output_path = output_to.empty() ? link + ".stdout" : output_to;
    arguments.insert(arguments.begin(), program_name);
    testing::Launch launch;
    launch.arguments = arguments;
    launch.output_file = output_path;
    launch.error_file = errors_path;
    launch.program = link;
    testing::ChildProcess converter(testing::Program(launch));
    const std::optional<int> status = converter.WaitForEnd();
    EXPECT_TRUE(status.has_value()) << "the converter did not end";
    const auto output = output_to.empty() ? Bytes(output_path) : std::vector<std::uint8_t>{};
    const auto errors = Bytes(errors_path);
    return {status && WIFEXITED(*status) ? WEXITSTATUS(*status) : -1,
            std::string(output.begin(), output.end()), std::string(errors.begin(), errors.end())};
  }

  testing::ScratchFolder folder_;
  testing::ScratchFolder programs_;  // apart, so that the folder holds only what a test makes
  std::vector<std::uint8_t> old_picture_, old_png_;
};

struct StatedSize {
  std::uint32_t width;
  std::uint32_t height;
};

TEST_F(PictureConverterTest, PngOfAnotherSizeIsRefusedFromItsHeader) {
  // The two large ones, read in full, would ask for 1.6 and 14.4 GB.
  for (const StatedSize size :
       {StatedSize{20000, 20000}, StatedSize{60000, 60000}, StatedSize{641, 480},
        StatedSize{640, 479}, StatedSize{480, 640}, StatedSize{640, 501}, StatedSize{1, 1}}) {
    const std::string stated = std::to_string(size.width) + " x " + std::to_string(size.height);
    Write(Path("new.png"), PngStating(size.width, size.height));
    try {
      PngToPictureFile(Path("new.png"), Path("old.dat"));
      ADD_FAILURE() << stated << " was taken";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(std::string(error.what()),
                Path("new.png") + ": " + stated + " pixels; a picture is 640 x 480 pixels");
    }
    EXPECT_EQ(Bytes(Path("old.dat")), old_picture_) << stated;
  }
  // The same undecodable data under the right size: the decoder's own complaint, so the
  // refusals above came before it ran.
  Write(Path("new.png"), PngStating(640, 480));
  try {
    PngToPictureFile(Path("new.png"), Path("old.dat"));
    ADD_FAILURE() << "undecodable data was taken";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("cannot read PNG"), std::string::npos) << error.what();
  }
  EXPECT_EQ(Bytes(Path("old.dat")), old_picture_);
  EXPECT_TRUE(FolderHolds({"old.dat", "old.png", "new.png"}));
}

// Whatever is under the source's name, the converter neither waits on it nor reads more than a
// picture holds.
TEST_F(PictureConverterTest, OnlyRegularFilesAreRead) {
  ASSERT_EQ(::mkfifo(Path("fifo").c_str(), 0644), 0);
  fs::create_directory(Path("folder"));
  fs::create_symlink("/dev/zero", Path("zeros"));
  for (const char* source : {"fifo", "folder", "zeros"}) {
    EXPECT_THROW(PictureFileToPng(Path(source), Path("old.png")), std::runtime_error) << source;
    EXPECT_THROW(PngToPictureFile(Path(source), Path("old.dat")), std::runtime_error) << source;
  }
  EXPECT_EQ(Bytes(Path("old.png")), old_png_);
  EXPECT_EQ(Bytes(Path("old.dat")), old_picture_);

  // A picture file longer than a picture: the rest is left, as the game leaves it.
  std::vector<std::uint8_t> longer = old_picture_;
  longer.resize(longer.size() + 5000, 0xFF);
  WriteWholeFile(Path("longer.dat"), longer);
  EXPECT_EQ(ReadPictureFile(Path("longer.dat")), old_picture_);
}

// A write that fails part way (here the file-size limit; a full disk alike) leaves the old
// target whole and no temporary file behind.
TEST_F(PictureConverterTest, FailedWriteLeavesTheTargetAsItWas) {
  // Noise, so that its PNG too is far larger than the limit; nothing in the unseen rows, so
  // that it survives the trip through a PNG.
  std::vector<std::uint8_t> pixels(
      static_cast<std::size_t>(platform::kScreenWidth * platform::kFramebufferRows), 0);
  std::uint32_t state = 1;
  for (std::size_t i = 0;
       i < static_cast<std::size_t>(platform::kScreenWidth * platform::kScreenHeight); ++i) {
    state = state * 1103515245u + 12345u;
    pixels[i] = static_cast<std::uint8_t>(state >> 28);
  }
  const std::vector<std::uint8_t> other = EncodePictureFile(pixels);
  WriteWholeFile(Path("other.dat"), other);
  PictureFileToPng(Path("other.dat"), Path("other.png"));

  for (const bool to_png : {false, true}) {
    testing::ChildProcess limited([&] {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{10000, 10000};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      try {
        if (to_png) {
          PictureFileToPng(Path("other.dat"), Path("old.png"));
        } else {
          PngToPictureFile(Path("other.png"), Path("old.dat"));
        }
      } catch (const std::runtime_error&) {
        return 1;
      }
      return 0;
    });
    const std::optional<int> end = limited.WaitForEnd();
    ASSERT_TRUE(end.has_value()) << "the conversion did not end";
    const int status = *end;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "the failure is reported";
    EXPECT_EQ(Bytes(Path("old.dat")), old_picture_) << to_png;
    EXPECT_EQ(Bytes(Path("old.png")), old_png_) << to_png;
  }
  EXPECT_TRUE(FolderHolds({"old.dat", "old.png", "other.dat", "other.png"}));

  // Without the limit the same conversions replace the targets.
  PngToPictureFile(Path("other.png"), Path("old.dat"));
  EXPECT_EQ(Bytes(Path("old.dat")), other);
  PictureFileToPng(Path("other.dat"), Path("old.png"));
  EXPECT_EQ(Bytes(Path("old.png")), Bytes(Path("other.png")));
}

// The installed converter is started as tumbrix-picture; it must call itself so. Its usage,
// asked for, goes to standard output with success; a line it cannot take gets it on standard
// error with status 2.
TEST_F(PictureConverterTest, MessagesNameTheConverterAsItWasStarted) {
  Write(Path("huge.png"), PngStating(60000, 60000));
  const std::string usage =
      "usage: tumbrix-picture to-png <picture file> <png>\n"
      "       tumbrix-picture to-picture <png> <picture file>\n";
  struct RunCase {
    std::vector<std::string> arguments;
    int status;
    std::string output;
    std::string errors;
  };
  const std::array<RunCase, 7> cases = {
      RunCase{{}, 2, "", usage},
      RunCase{{"--help"}, 0, usage, ""},
      RunCase{{"-h"}, 0, usage, ""},
      RunCase{{"--help", "to-png"}, 2, "", usage},
      RunCase{{"to-png", Path("old.dat")}, 2, "", usage},
      RunCase{{"to-picture", Path("huge.png"), Path("old.dat")},
              1,
              "",
              "tumbrix-picture: " + Path("huge.png") +
                  ": 60000 x 60000 pixels; a picture is 640 x 480 pixels\n"},
      RunCase{{"to-png", Path("old.dat"), Path("again.png")}, 0, "", ""}};
  for (const RunCase& c : cases) {
    const Run run = RunConverter("tumbrix-picture", c.arguments);
    EXPECT_EQ(run.status, c.status) << run.errors;
    EXPECT_EQ(run.output, c.output);
    EXPECT_EQ(run.errors, c.errors);
  }
  EXPECT_EQ(Bytes(Path("old.dat")), old_picture_);
  EXPECT_EQ(Bytes(Path("again.png")), old_png_);
  EXPECT_EQ(RunConverter("picture_png", {}).errors.substr(0, 19), "usage: picture_png ");
}

// The usage asked for on an output that takes nothing is a failure, as with any other tool.
TEST_F(PictureConverterTest, UsageThatCannotBeWrittenFails) {
  const Run run = RunConverter("tumbrix-picture", {"--help"}, "/dev/full");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.errors, "tumbrix-picture: cannot write the usage\n");
}

// The shared table of PNG cases, which the page's test reads too: the converter takes exactly
// the files the page takes, into the same picture file, and refuses the others with a reason.
std::uint32_t Fnv1a(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t hash = 0x811C9DC5u;
  for (std::uint8_t byte : bytes) hash = (hash ^ byte) * 0x01000193u;
  return hash;
}

TEST_F(PictureConverterTest, PngCasesAreJudgedAsThePageJudgesThem) {
  std::ifstream table(fs::path(TUMBRIX_PNG_CASES) / "cases.txt");
  ASSERT_TRUE(table) << "no table of PNG cases";
  std::string line;
  int cases = 0;
  while (std::getline(table, line)) {
    if (line.empty() || line[0] == '#') continue;
    const std::size_t first_tab = line.find('\t');
    const std::size_t second_tab = line.find('\t', first_tab + 1);
    ASSERT_NE(second_tab, std::string::npos) << line;
    const std::string name = line.substr(0, first_tab);
    const std::string verdict = line.substr(first_tab + 1, second_tab - first_tab - 1);
    const std::string detail = line.substr(second_tab + 1);
    SCOPED_TRACE(name);
    ++cases;
    const std::string target = Path("case.dat");
    fs::remove(target);
    try {
      PngToPictureFile((fs::path(TUMBRIX_PNG_CASES) / name).string(), target);
      ASSERT_EQ(verdict, "take") << "taken";
      char hash[9];
      std::snprintf(hash, sizeof hash, "%08x", Fnv1a(Bytes(target)));
      EXPECT_EQ(hash, detail);
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(verdict, "refuse") << error.what();
      if (detail != "-") {
        EXPECT_NE(std::string(error.what()).find(detail), std::string::npos) << error.what();
      }
      EXPECT_FALSE(fs::exists(target));
    }
  }
  EXPECT_GE(cases, 20);
}

}  // namespace
}  // namespace tumbrix::artwork
