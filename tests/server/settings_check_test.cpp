// tumbrix-server --check on settings sound and unsound, the secret from a file that no one else
// may read, and the room codes of a server named by a prefix.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "server/room_fixture.h"
#include "server/server_process.h"
#include "support/scratch_folder.h"
#include "support/waiting.h"

namespace tumbrix::testing {
namespace {

constexpr char kFileSecret[] = "the secret kept in a file of its own";

struct CheckCase {
  const char* name;
  // Options after the sound ones; SCRATCH stands for the test's folder.
  std::string options;
  int status;
  const char* said;
};

void PrintTo(const CheckCase& c, std::ostream* out) { *out << c.name; }

class SettingsCheck : public ::testing::TestWithParam<CheckCase> {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(scratch_ / "web");
    WriteFile("secret", std::string(kFileSecret) + "\n", 0600);
    WriteFile("open-secret", std::string(kFileSecret) + "\n", 0644);
    WriteFile("short-secret", "too short\n", 0600);
    WriteFile("open.conf", std::string("secret = ") + kFileSecret + "\n", 0644);
    WriteFile("closed.conf", std::string("secret = ") + kFileSecret + "\n", 0600);
  }
  void WriteFile(const std::string& name, const std::string& text, mode_t mode) {
    const std::string path = (scratch_ / name).string();
    std::ofstream(path) << text;
    ::chmod(path.c_str(), mode);
  }
  ScratchFolder scratch_;
};

TEST_P(SettingsCheck, SaysWhetherTheSettingsAreSound) {
  const CheckCase& c = GetParam();
  std::string options = c.options;
  for (auto at = options.find("SCRATCH"); at != std::string::npos; at = options.find("SCRATCH")) {
    options.replace(at, 7, scratch_.path().string());
  }
  const std::string folder = scratch_.path().string();
  // The environment's secret stays out of it, and the file limit is the case's own.
  const std::string command =
      "ulimit -n 4096; env -u TUMBRIX_SERVER_SECRET " + std::string(TUMBRIX_SERVER_PROGRAM) +
      " --check --web-folder=" + folder + "/web --max-connections=1000 --max-rooms=400 " + options +
      " 2>&1; echo status $?";
  const std::string out = Output(command);
  EXPECT_NE(out.find(c.said), std::string::npos) << out;
  EXPECT_NE(out.find("status " + std::to_string(c.status)), std::string::npos) << out;
  // The secret is never shown.
  EXPECT_EQ(out.find(kFileSecret), std::string::npos) << out;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsCheck,
    ::testing::Values(
        CheckCase{"Sound", "--secret-file=SCRATCH/secret", 0, "the settings are sound"},
        CheckCase{"EveryLimitShown", "--secret-file=SCRATCH/secret", 0, "seat-grace-seconds = 120"},
        CheckCase{"SecretHidden", "--secret-file=SCRATCH/secret", 0, "secret = (set, hidden)"},
        CheckCase{"NoSecret", "", 1, "problem: no secret"},
        CheckCase{"SecretFileReadableByAnyone", "--secret-file=SCRATCH/open-secret", 2,
                  "is readable by anyone"},
        CheckCase{"SecretFileMissing", "--secret-file=SCRATCH/none", 2,
                  "cannot read the secret file"},
        CheckCase{"SecretTooShort", "--secret-file=SCRATCH/short-secret", 2, "is shorter than 16"},
        CheckCase{"SecretInASettingsFileAnyoneReads", "--config=SCRATCH/open.conf", 2,
                  "holds the secret and anyone may read it"},
        CheckCase{"SecretInAClosedSettingsFile", "--config=SCRATCH/closed.conf", 0,
                  "the settings are sound"},
        CheckCase{"NoWebFolder", "--secret-file=SCRATCH/secret --web-folder=SCRATCH/none", 1,
                  "is no folder"},
        CheckCase{"TooFewConnectionsForTheRooms", "--secret-file=SCRATCH/secret --max-rooms=600", 1,
                  "cannot seat both players of max-rooms"},
        CheckCase{"MoreConnectionsThanOpenFiles",
                  "--secret-file=SCRATCH/secret --max-connections=5000", 1,
                  "more than the 4096 open files"},
        CheckCase{"WorkersShareTheConnections",
                  "--secret-file=SCRATCH/secret --max-connections=5000 --workers=2", 0,
                  "workers = 2"},
        CheckCase{"MoreConnectionsAWorkerThanOpenFiles",
                  "--secret-file=SCRATCH/secret --max-connections=9000 --workers=2", 1,
                  "a worker's share of max-connections (4500) is more than the 4096 open files"},
        CheckCase{"MoreRoomsAnAddressThanAWorkersShare",
                  "--secret-file=SCRATCH/secret --workers=4 --rooms-per-address=101", 1,
                  "rooms-per-address is more than a worker's share of max-rooms"},
        CheckCase{"TooManyWorkers", "--secret-file=SCRATCH/secret --workers=17", 2,
                  "bad value for workers"},
        CheckCase{"NoWorkers", "--secret-file=SCRATCH/secret --workers=0", 2,
                  "bad value for workers"},
        CheckCase{"RoomPrefixTooLongForWorkers",
                  "--secret-file=SCRATCH/secret --workers=2 --room-prefix=01234567", 2,
                  "at most 7 digits with workers"},
        CheckCase{"GraceLongerThanAnEmptyRoom",
                  "--secret-file=SCRATCH/secret --seat-grace-seconds=600", 1,
                  "longer than empty-room-seconds"},
        CheckCase{"GraceNoLongerThanSilence",
                  "--secret-file=SCRATCH/secret --seat-grace-seconds=30", 1,
                  "not longer than idle-seconds"},
        CheckCase{"BadRoomPrefix", "--secret-file=SCRATCH/secret --room-prefix=xyz", 2,
                  "bad value for room-prefix"},
        CheckCase{"RoomPrefixTooLong", "--secret-file=SCRATCH/secret --room-prefix=0123456789", 2,
                  "bad value for room-prefix"}),
    [](const auto& test) { return std::string(test.param.name); });

class NamedServer : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directory(scratch_ / "web"); }
  ScratchFolder scratch_;
};

TEST_F(NamedServer, ItsRoomCodesBeginWithItsPrefix) {
  ServerProcess server(scratch_, With({"--room-prefix=a7"}), "an environment secret");
  for (int i = 0; i < 5; ++i) {
    const std::string code = CreateRoom(server.port()).welcome.room;
    EXPECT_EQ(code.substr(0, 2), "a7");
    EXPECT_TRUE(online::IsRoomCode(code)) << code;
  }
  // The rest is drawn anew each time.
  EXPECT_NE(CreateRoom(server.port()).welcome.room, CreateRoom(server.port()).welcome.room);
}

TEST_F(NamedServer, TheSecretFromAFileKeysTheSeats) {
  const auto path = scratch_ / "secret";
  std::ofstream(path) << kFileSecret << "\n";
  ::chmod(path.c_str(), 0600);
  SeatedClient seated;
  {
    // The file wins over the environment.
    ServerProcess first(scratch_, With({"--secret-file=" + path.string()}),
                        "another environment secret", "a");
    seated = CreateRoom(first.port());
    seated.client.reset();
  }
  ServerProcess second(scratch_, TestSettings(), kFileSecret, "b");
  PlayClient back(second.port());
  back.Send(online::ResumeSeat{seated.welcome.room, online::Seat::First, seated.welcome.token,
                               seated.last.record});
  EXPECT_EQ(back.ExpectWelcome().seat, online::Seat::First);
}

}  // namespace
}  // namespace tumbrix::testing
