// The picture file's search and open among what only POSIX file systems hold: FIFOs, sockets,
// devices and links, files differing only in case, and files that may not be read. The reads
// themselves are tested on every system in files_test.cpp.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <future>
#include <tuple>

#include "platform/files.h"
#include "support/child_process.h"
#include "support/scratch_folder.h"

namespace tumbrix::platform {
namespace {

namespace fs = std::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override { folder_.Enter(); }
  static void WriteFile(const std::string& name, std::size_t size) {
    std::ofstream out(name, std::ios::binary);
    for (std::size_t i = 0; i < size; ++i) out.put(static_cast<char>(i * 31 % 251));
  }
  testing::ScratchFolder folder_;
};

TEST_F(FilesTest, SearchMatchesRegularFilesWithoutRegardToCase) {
  EXPECT_FALSE(FindRegularFile("TUMBRIX!.DAT"));
  fs::create_directory("tumbrix!.dat");
  EXPECT_FALSE(FindRegularFile("TUMBRIX!.DAT")) << "a directory never counts";
  ASSERT_EQ(::mkfifo("TUMBRIX!.dat", 0644), 0);
  EXPECT_FALSE(FindRegularFile("TUMBRIX!.DAT")) << "nor a FIFO";
  fs::create_symlink("nowhere", "Tumbrix!.Dat");
  EXPECT_FALSE(FindRegularFile("TUMBRIX!.DAT")) << "nor does a dangling link";
  fs::remove("Tumbrix!.Dat");
  WriteFile("picture", 10);
  fs::create_symlink("picture", "Tumbrix!.Dat");
  EXPECT_EQ(FindRegularFile("TUMBRIX!.DAT"), "Tumbrix!.Dat") << "a link to a file counts";
  WriteFile("TUMBRIX!.DAT", 10);
  EXPECT_EQ(FindRegularFile("TUMBRIX!.DAT"), "TUMBRIX!.DAT") << "the exact name first";
  EXPECT_FALSE(FindRegularFile("TUMBRIX.DAT"));
}

// What may stand under the picture's name by the time it is opened.
enum class Entry { Missing, Directory, Fifo, LinkToFifo, DanglingLink, Socket, CharacterDevice };

struct NotFoundCase {
  const char* name;
  Entry entry;
};

void PrintTo(const NotFoundCase& c, std::ostream* out) { *out << c.name; }

class OpenNotFoundTest : public FilesTest, public ::testing::WithParamInterface<NotFoundCase> {
 protected:
  void Make(Entry entry) {
    switch (entry) {
      case Entry::Missing:
        break;
      case Entry::Directory:
        fs::create_directory("TUMBRIX!.DAT");
        break;
      case Entry::Fifo:
        ASSERT_EQ(::mkfifo("TUMBRIX!.DAT", 0644), 0);
        break;
      case Entry::LinkToFifo:
        ASSERT_EQ(::mkfifo("pipe", 0644), 0);
        fs::create_symlink("pipe", "TUMBRIX!.DAT");
        break;
      case Entry::DanglingLink:
        fs::create_symlink("nowhere", "TUMBRIX!.DAT");
        break;
      case Entry::Socket: {
        socket_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        ASSERT_GE(socket_, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strcpy(address.sun_path, "TUMBRIX!.DAT");
        ASSERT_EQ(::bind(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        break;
      }
      case Entry::CharacterDevice:
        fs::create_symlink("/dev/null", "TUMBRIX!.DAT");
        break;
    }
  }
  void TearDown() override {
    if (socket_ >= 0) ::close(socket_);
    FilesTest::TearDown();
  }
  int socket_ = -1;
};

// The picture was found as a regular file; by the open something else stands under its name.
// The open must neither wait (a FIFO with no writer would hold a blocking open forever) nor
// accept it, and must say "not found" as the search would have.
TEST_P(OpenNotFoundTest, ReturnsAtOnceAndReportsNotFound) {
  WriteFile("TUMBRIX!.DAT", 160000);
  ASSERT_EQ(FindRegularFile("TUMBRIX!.DAT"), "TUMBRIX!.DAT");
  fs::remove("TUMBRIX!.DAT");
  Make(GetParam().entry);

  auto opening = std::async(std::launch::async, [] {
    OpenFailure failure = OpenFailure::CannotOpen;
    std::string error;
    const bool opened = FileReader::Open("TUMBRIX!.DAT", failure, error).has_value();
    return std::tuple{opened, failure, error};
  });
  // A hang guard, not a measure: a blocked open is set free by a writer so the test can fail.
  if (opening.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    ADD_FAILURE() << "the open waits";
    const int writer = ::open("TUMBRIX!.DAT", O_WRONLY | O_NONBLOCK);
    opening.wait();
    if (writer >= 0) ::close(writer);
    return;
  }
  const auto [opened, failure, error] = opening.get();
  EXPECT_FALSE(opened);
  EXPECT_EQ(failure, OpenFailure::NotFound) << error;
  EXPECT_FALSE(error.empty());
}

INSTANTIATE_TEST_SUITE_P(
    UnderThePicturesName, OpenNotFoundTest,
    ::testing::Values(
        NotFoundCase{"Removed", Entry::Missing}, NotFoundCase{"Directory", Entry::Directory},
        NotFoundCase{"Fifo", Entry::Fifo}, NotFoundCase{"LinkToFifo", Entry::LinkToFifo},
        NotFoundCase{"DanglingLink", Entry::DanglingLink}, NotFoundCase{"Socket", Entry::Socket},
        NotFoundCase{"LinkToCharacterDevice", Entry::CharacterDevice}),
    [](const ::testing::TestParamInfo<NotFoundCase>& case_info) { return case_info.param.name; });

TEST_F(FilesTest, OpenAndReadErrorsReachTheCaller) {
  std::string error;
  OpenFailure failure = OpenFailure::CannotOpen;
  EXPECT_FALSE(FileReader::Open("missing", failure, error));
  // The caller names the file; the error says what went wrong with it.
  EXPECT_EQ(error, "cannot open: No such file or directory");
  EXPECT_EQ(failure, OpenFailure::NotFound);

  // There, but not to be read: opened by a child, which as the superuser (who opens any file)
  // first drops its rights to those of nobody. It reports the failure kind and the error.
  WriteFile("locked", 10);
  fs::permissions("locked", fs::perms::none);
  int report[2];
  ASSERT_EQ(::pipe(report), 0);
  testing::ChildProcess child([&] {
    ::close(report[0]);
    if (::geteuid() == 0) {
      const passwd* nobody = ::getpwnam("nobody");
      if (nobody == nullptr || ::setgroups(0, nullptr) != 0 || ::setgid(nobody->pw_gid) != 0 ||
          ::setuid(nobody->pw_uid) != 0)
        return 2;
    }
    OpenFailure child_failure = OpenFailure::NotFound;
    std::string child_error;
    if (FileReader::Open("locked", child_failure, child_error)) return 3;
    const std::string line = std::to_string(static_cast<int>(child_failure)) + " " + child_error;
    return ::write(report[1], line.data(), line.size()) == static_cast<ssize_t>(line.size()) ? 0
                                                                                             : 4;
  });
  ::close(report[1]);
  std::string reported;
  std::array<char, 256> chunk{};
  for (ssize_t got; (got = ::read(report[0], chunk.data(), chunk.size())) > 0;)
    reported.append(chunk.data(), static_cast<std::size_t>(got));
  ::close(report[0]);
  const std::optional<int> status = child.WaitForEnd();
  ASSERT_TRUE(status && WIFEXITED(*status)) << "the child did not end";
  ASSERT_EQ(WEXITSTATUS(*status), 0) << "2: rights not dropped, 3: opened";
  EXPECT_EQ(reported, std::to_string(static_cast<int>(OpenFailure::CannotOpen)) +
                          " cannot open: Permission denied");

  // A regular file by its status whose first byte cannot be read.
  if (!fs::exists("/proc/self/mem")) GTEST_SKIP() << "no unreadable file to open";
  error.clear();
  auto reader = FileReader::Open("/proc/self/mem", failure, error);
  ASSERT_TRUE(reader) << error;
  std::vector<std::uint8_t> block(32000);
  EXPECT_FALSE(reader->ReadBlock(block, error));
  EXPECT_NE(error.find("read error"), std::string::npos) << error;
}

}  // namespace
}  // namespace tumbrix::platform
