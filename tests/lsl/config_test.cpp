// The configuration as liblsl reads it: the file format, the keys this layer
// uses with their ranges, the scopes' address lists, and which file is read.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "platform/lsl/config.h"
#include "temp_folder.h"

namespace {

using lsl::Config;
using lsl::ParseConfig;
using lsl::Scope;

std::uint32_t Ip(int a, int b, int c, int d) {
    return std::uint32_t(a) << 24 | std::uint32_t(b) << 16 | std::uint32_t(c) << 8 | std::uint32_t(d);
}

TEST(LslConfig, DefaultsAreLiblsls) {
    const Config c;
    EXPECT_EQ(c.scope, Scope::Site);
    EXPECT_EQ(c.sessionId, "default");
    EXPECT_EQ(c.multicastPort, 16571);
    EXPECT_EQ(c.basePort, 16572);
    EXPECT_EQ(c.portRange, 32);
    EXPECT_FALSE(c.LoopbackOnly());
    EXPECT_EQ(c.QueryAddresses(), (std::vector<std::uint32_t>{Ip(127, 0, 0, 1), Ip(255, 255, 255, 255),
                                                              Ip(224, 0, 0, 1), Ip(224, 0, 0, 183),
                                                              Ip(239, 255, 172, 215)}));
}

TEST(LslConfig, ReadsEveryKeyOfItsOwn) {
    std::string error;
    const auto c = ParseConfig("; a lab's settings\n"
                               "[ports]\n"
                               "MulticastPort = 17000\n"
                               "BasePort=18000\n"
                               "  PortRange =  8  \r\n"
                               "IPv6 = disable\n"  // liblsl's business
                               "\n"
                               "[multicast]\n"
                               "ResolveScope = link\n"
                               "LinkAddresses = {224.0.0.1, ff02::1}\n"
                               "[lab]\n"
                               "SessionID = lab7\n"
                               "KnownPeers = {host1, host2}\n",
                               error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->multicastPort, 17000);
    EXPECT_EQ(c->basePort, 18000);
    EXPECT_EQ(c->portRange, 8);
    EXPECT_EQ(c->scope, Scope::Link);
    EXPECT_EQ(c->sessionId, "lab7");
    EXPECT_EQ(c->linkAddresses, (std::vector<std::string>{"224.0.0.1", "ff02::1"}));
    // IPv6 addresses are kept in the list but not queried here
    EXPECT_EQ(c->QueryAddresses(), (std::vector<std::uint32_t>{Ip(127, 0, 0, 1), Ip(224, 0, 0, 1)}));
}

TEST(LslConfig, EachScopeAddsItsListToTheOnesBelow) {
    const std::pair<const char*, std::size_t> cases[] = {
        {"machine", 1}, {"link", 4}, {"site", 5}, {"organization", 6}, {"global", 7}};
    for (const auto& [scope, count] : cases) {
        SCOPED_TRACE(scope);
        std::string error;
        const auto c = ParseConfig(std::string("[multicast]\nResolveScope = ") + scope +
                                       "\nOrganizationAddresses = {239.192.0.1}\nGlobalAddresses = {1.2.3.4}\n",
                                   error);
        ASSERT_TRUE(c) << error;
        EXPECT_EQ(c->QueryAddresses().size(), count);
        EXPECT_EQ(c->LoopbackOnly(), std::string(scope) == "machine");
    }
}

TEST(LslConfig, OverrideReplacesEveryList) {
    std::string error;
    const auto c = ParseConfig("[multicast]\nAddressesOverride = {239.1.2.3}\n", error);
    ASSERT_TRUE(c) << error;
    EXPECT_EQ(c->QueryAddresses(), std::vector<std::uint32_t>{Ip(239, 1, 2, 3)});
}

TEST(LslConfig, MalformedFilesAreRefusedWithTheLine) {
    const std::pair<const char*, const char*> cases[] = {
        {"[ports\nBasePort = 1\n", "line 1: no closing ]"},
        {"[ports]\nBasePort 16572\n", "line 2: neither"},
        {"[ports]\n = 5\n", "line 2: empty key"},
        {"[ports]\nBasePort =\n", "line 2: empty value"},
        {"[ports]\nBasePort = 1\nBasePort = 2\n", "line 3: ports.BasePort given twice"},
        {"[ports]\nBasePort = 0\n", "line 2: ports.BasePort must be"},
        {"[ports]\nBasePort = 65536\n", "line 2: ports.BasePort must be"},
        {"[ports]\nBasePort = 16572x\n", "line 2: ports.BasePort must be"},
        {"[ports]\nMulticastPort = -1\n", "line 2: ports.MulticastPort must be"},
        {"[ports]\nBasePort = 65530\nPortRange = 7\n", "line 3: ports.PortRange must be a whole number from 1 to 6"},
        {"[ports]\nPortRange = 0\n", "line 2: ports.PortRange must be"},
        {"[multicast]\nResolveScope = planet\n", "line 2: multicast.ResolveScope must be"},
        {"[multicast]\nSiteAddresses = 239.255.172.215\n", "line 2: multicast.SiteAddresses"},
        {"[multicast]\nSiteAddresses = {239.255.172.215, nowhere}\n", "line 2: multicast.SiteAddresses"},
        {"[multicast]\nGlobalAddresses = {{1.2.3.4}}\n", "line 2: multicast.GlobalAddresses"},
        {"# a comment of another kind\n", "line 1: neither"},
    };
    for (const auto& [text, why] : cases) {
        SCOPED_TRACE(text);
        std::string error;
        EXPECT_FALSE(ParseConfig(text, error));
        EXPECT_EQ(error.rfind(why, 0), 0u) << error;
    }
}

TEST(LslConfig, CandidatesInLiblslsOrder) {
    EXPECT_EQ(lsl::ConfigCandidates("/x/my.cfg", "/home/u"),
              (std::vector<std::string>{"/x/my.cfg", "lsl_api.cfg", "/home/u/lsl_api/lsl_api.cfg",
                                        "/etc/lsl_api/lsl_api.cfg"}));
    EXPECT_EQ(lsl::ConfigCandidates(nullptr, nullptr),
              (std::vector<std::string>{"lsl_api.cfg", "/etc/lsl_api/lsl_api.cfg"}));
}

class LslConfigFiles : public ::testing::Test {
protected:
    std::string Write(const std::string& name, const std::string& text) {
        std::ofstream(folder / name) << text;
        return folder / name;
    }
    // LoadConfig with its warnings caught.
    Config Load(const std::vector<std::string>& candidates) {
        std::FILE* sink = std::tmpfile();
        const Config c = lsl::LoadConfig(candidates, sink);
        std::rewind(sink);
        char buffer[1024] = {};
        warnings = std::string(buffer, std::fread(buffer, 1, sizeof buffer - 1, sink));
        std::fclose(sink);
        return c;
    }
    TempFolder folder{"lslcfg"};
    std::string warnings;
};

TEST_F(LslConfigFiles, TheFirstReadableFileCountsAlone) {
    const std::string second = Write("second.cfg", "[lab]\nSessionID = second\n");
    const std::string third = Write("third.cfg", "[lab]\nSessionID = third\n");
    const Config c = Load({folder / "missing.cfg", folder.Path(), second, third});
    EXPECT_EQ(c.sessionId, "second");
    EXPECT_EQ(warnings, "");
    EXPECT_EQ(Load({folder / "missing.cfg"}).sessionId, "default");
}

TEST_F(LslConfigFiles, AMalformedFileGivesOneLineAndTheDefaults) {
    const std::string bad = Write("bad.cfg", "[multicast]\nResolveScope = machine\nBasePort\n");
    const std::string good = Write("good.cfg", "[lab]\nSessionID = good\n");
    const Config c = Load({bad, good});
    EXPECT_EQ(c.scope, Scope::Site);
    EXPECT_EQ(c.sessionId, "default");
    EXPECT_EQ(warnings, "lsl: " + bad + ": line 3: neither a section, a key = value nor a comment; using the defaults\n");
}

TEST_F(LslConfigFiles, AHugeFileIsMalformed) {
    const std::string huge = Write("huge.cfg", std::string(2 * 1024 * 1024, ';'));
    const Config c = Load({huge});
    EXPECT_EQ(c.sessionId, "default");
    EXPECT_NE(warnings.find("larger than"), std::string::npos) << warnings;
}

}  // namespace
