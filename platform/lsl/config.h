// The lab streaming layer's configuration, read from the same files and with
// the same keys as liblsl reads it, so one lsl_api.cfg sets up every LSL
// program on the machine alike.
//
//   files      the first readable of: $LSLAPICFG, lsl_api.cfg in the current
//              folder, ~/lsl_api/lsl_api.cfg, /etc/lsl_api/lsl_api.cfg;
//              none: the defaults
//   format     "[section]" lines, "key = value" lines, ";" comment lines,
//              blank lines; keys are section.key; a line of another shape,
//              an empty key or value, or a key given twice is malformed
//   keys       [ports] MulticastPort, BasePort, PortRange
//              [multicast] ResolveScope (machine, link, site, organization,
//              global), MachineAddresses, LinkAddresses, SiteAddresses,
//              OrganizationAddresses, GlobalAddresses, AddressesOverride
//              ("{a, b, ...}" lists of addresses)
//              [lab] SessionID
//              other keys are liblsl's business and are left alone
//   malformed  a file that breaks the format, or a value out of its kind or
//              range: one line on standard error naming the file and line,
//              and the defaults
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lsl {

// How far discovery reaches; each scope adds its address list to the ones
// below it (machine < link < site < organization < global).
enum class Scope { Machine, Link, Site, Organization, Global };

struct Config {
    Scope scope = Scope::Site;
    std::string sessionId = "default";
    std::uint16_t multicastPort = 16571;
    std::uint16_t basePort = 16572;  // data and service ports are taken
    int portRange = 32;              // from [basePort, basePort + portRange)
    std::vector<std::string> machineAddresses{"127.0.0.1"};
    std::vector<std::string> linkAddresses{"255.255.255.255", "224.0.0.1", "224.0.0.183"};
    std::vector<std::string> siteAddresses{"239.255.172.215"};
    std::vector<std::string> organizationAddresses;
    std::vector<std::string> globalAddresses;
    std::vector<std::string> addressesOverride;  // when set, the only list

    // The IPv4 addresses queries are sent to at this scope, in host byte
    // order (IPv6 ones are left out: this layer speaks IPv4 only).
    std::vector<std::uint32_t> QueryAddresses() const;
    // Machine scope: sockets on the loopback only, queries from it only.
    bool LoopbackOnly() const { return scope == Scope::Machine; }
};

// The configuration a file's text gives; nullopt and `error` ("line 3: ...")
// when it is malformed.
std::optional<Config> ParseConfig(std::string_view text, std::string& error);

// The files looked at, in order. `envPath` is $LSLAPICFG and `home` $HOME
// (either may be null).
std::vector<std::string> ConfigCandidates(const char* envPath, const char* home);

// The first readable file of `candidates`, parsed; the defaults when none is
// readable, or with one line on `warnings` when the file is malformed.
Config LoadConfig(const std::vector<std::string>& candidates, std::FILE* warnings = stderr);

// The process's configuration, loaded on first use from the environment's
// candidates.
const Config& ActiveConfig();

}  // namespace lsl
