// The addresses of a friend's game as the command line takes them: a page's address becomes
// the invite link and the WebSocket endpoint beside the page; anything that is not an address
// of a page is refused, with the reason.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "shell/command_line.h"
#include "shell/online/friend_link.h"
#include "support/case_name.h"

namespace tumbrix::testing {
namespace {

const std::string kCode = "0123456789abcdef0123456789abcdef";

struct AddressCase {
  std::string name;
  std::string text;
  std::string invite;    // the invite link made from it
  std::string endpoint;  // scheme://host:port/target of the WebSocket
  std::string room;
};

std::string EndpointText(const platform::WebSocketAddress& endpoint) {
  const std::string host =
      endpoint.host.find(':') != std::string::npos ? "[" + endpoint.host + "]" : endpoint.host;
  return std::string(endpoint.secure ? "wss://" : "ws://") + host + ":" +
         std::to_string(endpoint.port) + endpoint.target;
}

class PageAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(PageAddressTest, GivesTheInviteLinkAndTheEndpoint) {
  const AddressCase& c = GetParam();
  std::string problem;
  const std::optional<PageAddress> address = ParsePageAddress(c.text, problem);
  ASSERT_TRUE(address) << problem;
  EXPECT_EQ(address->InviteLink(kCode), c.invite);
  EXPECT_EQ(EndpointText(address->Endpoint()), c.endpoint);
  EXPECT_EQ(address->room, c.room);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PageAddressTest,
    ::testing::Values(
        AddressCase{"SecurePage", "https://example.org/", "https://example.org/#room=" + kCode,
                    "wss://example.org:443/play", ""},
        AddressCase{"NoPath", "https://example.org", "https://example.org#room=" + kCode,
                    "wss://example.org:443/play", ""},
        AddressCase{"LocalNetwork", "http://192.168.1.2:8640/",
                    "http://192.168.1.2:8640/#room=" + kCode, "ws://192.168.1.2:8640/play", ""},
        AddressCase{"SchemeInCapitals", "HTTP://127.0.0.1:8640/",
                    "http://127.0.0.1:8640/#room=" + kCode, "ws://127.0.0.1:8640/play", ""},
        AddressCase{"PageInAFolder", "https://example.org/games/tumbrix/index.html",
                    "https://example.org/games/tumbrix/index.html#room=" + kCode,
                    "wss://example.org:443/play", ""},
        AddressCase{"Ipv6", "http://[::1]:8640/", "http://[::1]:8640/#room=" + kCode,
                    "ws://[::1]:8640/play", ""},
        AddressCase{"InviteLink", "https://example.org/#room=" + kCode,
                    "https://example.org/#room=" + kCode, "wss://example.org:443/play", kCode},
        AddressCase{"RoomTypedAsAQuery", "http://h:1/?room=" + kCode,
                    "http://h:1/?room=" + kCode + "#room=" + kCode, "ws://h:1/play", kCode}),
    CaseName());

TEST(PageAddressEndpointTest, NamesTheRoomForAProxyToRouteBy) {
  std::string problem;
  const std::optional<PageAddress> address =
      ParsePageAddress("https://example.org/#room=" + kCode, problem);
  ASSERT_TRUE(address) << problem;
  EXPECT_EQ(EndpointText(address->Endpoint(address->room)),
            "wss://example.org:443/play?room=" + kCode);
}

struct RefusedCase {
  std::string name;
  std::string text;
  std::string reason;  // a part of the problem
};

class RefusedAddressTest : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedAddressTest, SaysWhy) {
  const RefusedCase& c = GetParam();
  std::string problem;
  EXPECT_FALSE(ParsePageAddress(c.text, problem));
  EXPECT_NE(problem.find(c.reason), std::string::npos) << problem;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedAddressTest,
    ::testing::Values(
        RefusedCase{"Empty", "", "empty"},
        RefusedCase{"NoScheme", "example.org/", "no http:// or https://"},
        RefusedCase{"OtherScheme", "ftp://example.org/", "not an http:// or https://"},
        RefusedCase{"WebSocketScheme", "wss://example.org/", "not an http:// or https://"},
        RefusedCase{"NoHost", "https:///", "host"},
        RefusedCase{"BadHost", "https://exa_mple.org/", "host"},
        RefusedCase{"User", "https://someone@example.org/", "user"},
        RefusedCase{"PortZero", "http://h:0/", "port"},
        RefusedCase{"PortTooLarge", "http://h:65536/", "port"},
        RefusedCase{"PortNotANumber", "http://h:80a/", "port"},
        RefusedCase{"EmptyPort", "http://h:/", "port"},
        RefusedCase{"Blank", "http://h/a b", "character"},
        RefusedCase{"ControlCharacter", "http://h/\x1b[2J", "character"},
        RefusedCase{"BrokenEscape", "http://h/%4", "character"},
        RefusedCase{"TooLong", "https://example.org/" + std::string(3000, 'a'), "too long"}),
    CaseName());

struct LineCase {
  std::string name;
  std::vector<std::string> arguments;
  std::string play_friend_page;
  std::string join_link;
  std::string problem;  // a part of the refusal; "" when taken
};

class FriendCommandLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(FriendCommandLineTest, TakesOrRefusesTheAddress) {
  const LineCase& c = GetParam();
  const std::vector<std::string_view> arguments(c.arguments.begin(), c.arguments.end());
  const CommandLine line = ParseCommandLine(arguments);
  if (c.problem.empty()) {
    EXPECT_EQ(line.request, CommandLine::Request::kPlay) << line.problem;
    EXPECT_EQ(line.play_friend_page, c.play_friend_page);
    EXPECT_EQ(line.join_link, c.join_link);
  } else {
    EXPECT_EQ(line.request, CommandLine::Request::kRefuse);
    EXPECT_NE(line.problem.find(c.problem), std::string::npos) << line.problem;
    EXPECT_EQ(line.problem.find('\n'), std::string::npos) << "one line";
  }
}

const std::string kLink = "https://example.org/#room=" + kCode;

INSTANTIATE_TEST_SUITE_P(
    Cases, FriendCommandLineTest,
    ::testing::Values(
        LineCase{
            "PlayFriend", {"--play-friend=https://example.org/"}, "https://example.org/", "", ""},
        LineCase{
            "PlayFriendAsTwoWords", {"--play-friend", "http://h:8640/"}, "http://h:8640/", "", ""},
        LineCase{"Join", {"--join=" + kLink}, "", kLink, ""},
        LineCase{"JoinAsTwoWords", {"--join", kLink}, "", kLink, ""},
        LineCase{"WithALevel", {"--computer=good", "--join=" + kLink}, "", kLink, ""},
        LineCase{"PlayFriendWithoutAddress", {"--play-friend"}, "", "", "needs the address"},
        LineCase{"JoinWithoutLink", {"--join"}, "", "", "needs a friend's invite link"},
        LineCase{"JoinAPageWithoutRoom", {"--join=https://example.org/"}, "", "", "#room="},
        LineCase{"JoinAShortRoom", {"--join=https://example.org/#room=0123"}, "", "", "#room="},
        LineCase{"JoinARoomInCapitals",
                 {"--join=https://example.org/#room=0123456789ABCDEF0123456789ABCDEF"},
                 "",
                 "",
                 "#room="},
        LineCase{"PlayFriendNotAnAddress", {"--play-friend=nowhere"}, "", "", "'--play-friend'"},
        LineCase{"JoinNotAnAddress", {"--join=ftp://h/#room=" + kCode}, "", "", "'--join'"},
        LineCase{"Both",
                 {"--play-friend=https://example.org/", "--join=" + kLink},
                 "",
                 "",
                 "do not go together"},
        LineCase{"JoinedOption", {"--joined=" + kLink}, "", "", "unknown option"}),
    CaseName());

TEST(FriendUsageTest, NamesBothOptions) {
  const std::string usage = UsageText();
  EXPECT_NE(usage.find("--play-friend=URL"), std::string::npos);
  EXPECT_NE(usage.find("--join=LINK"), std::string::npos);
}

}  // namespace
}  // namespace tumbrix::testing
