/*
 * Checks how client versions are parsed and compared, and how command-line arguments become server
 * options or are refused with an error text.
 */
#include <gtest/gtest.h>

#include "server/ClientVersion.h"
#include "server/ServerOptions.h"

namespace brannoch::server {
namespace {

TEST(ClientVersionTest, ComparesNumerically) {
  struct Case {
    const char* a;
    const char* b;
    bool less;
  };
  // Parts compare as numbers, so 10 beats 9. "1.2" and "1.2.0" are less in neither direction,
  // which makes them equal.
  for (const Case& c :
       {Case{"1.2.9", "1.2.10", true}, Case{"1.2.10", "1.2.9", false}, Case{"1.2", "1.2.0", false},
        Case{"1.2.0", "1.2", false}, Case{"0.9", "1.0", true}, Case{"2", "10", true}}) {
    EXPECT_EQ(*ClientVersion::Parse(c.a) < *ClientVersion::Parse(c.b), c.less) << c.a << " < " << c.b;
  }
  // Empty parts, signs and letters are refused, and so are seven parts or a number too large to
  // hold.
  for (const char* bad : {"", "1.", ".1", "1..2", "a.b", "1.-2", "+1", "1.2.3.4.5.6.7", "99999999999"})
    EXPECT_FALSE(ClientVersion::Parse(bad).has_value()) << bad;
}

TEST(ServerOptionsTest, ParsesOptionsAndRefusesBadOnes) {
  ServerOptions o;
  std::string error;
  ASSERT_TRUE(o.Parse({"--port", "0", "--tick", "0.01", "--stores", "google,apple", "--maintenance"}, error));
  EXPECT_EQ(o.tcpPort, 0);
  EXPECT_EQ(o.udpPort, 0);
  EXPECT_DOUBLE_EQ(o.tickSeconds, 0.01);
  EXPECT_EQ(o.stores, (std::vector<std::string>{"google", "apple"}));
  EXPECT_TRUE(o.maintenance);
  const std::vector<std::vector<std::string>> bad = {{"--port", "70000"}, {"--port"},     {"--tick", "fast"},
                                                     {"--tick", "0"},     {"--wat", "1"}, {"--stores", ","}};
  // Each bad list gets fresh options, and the error must name the offending option.
  for (const auto& args : bad) {
    ServerOptions p;
    error.clear();
    EXPECT_FALSE(p.Parse(args, error)) << args[0];
    EXPECT_NE(error.find(args[0]), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace brannoch::server
