#include "config.h"

#include <arpa/inet.h>

#include <charconv>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace lsl {

namespace {

constexpr std::size_t kMaxFileBytes = 1024 * 1024;

std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

std::optional<long> WholeNumber(std::string_view s) {
    long value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

bool IsAddress(const std::string& text) {
    in_addr v4{};
    in6_addr v6{};
    return inet_pton(AF_INET, text.c_str(), &v4) == 1 || inet_pton(AF_INET6, text.c_str(), &v6) == 1;
}

// "{a, b, c}" as liblsl writes address lists; "{}" is empty.
std::optional<std::vector<std::string>> AddressList(std::string_view s) {
    if (s.size() < 2 || s.front() != '{' || s.back() != '}') return std::nullopt;
    std::vector<std::string> list;
    std::string_view rest = s.substr(1, s.size() - 2);
    if (Trim(rest).empty()) return list;
    for (;;) {
        const auto comma = rest.find(',');
        std::string item(Trim(rest.substr(0, comma)));
        if (!IsAddress(item)) return std::nullopt;
        list.push_back(std::move(item));
        if (comma == std::string_view::npos) break;
        rest.remove_prefix(comma + 1);
    }
    return list;
}

std::optional<Scope> ScopeNamed(std::string_view s) {
    static const std::pair<std::string_view, Scope> kScopes[] = {
        {"machine", Scope::Machine}, {"link", Scope::Link}, {"site", Scope::Site},
        {"organization", Scope::Organization}, {"global", Scope::Global}};
    for (const auto& [name, scope] : kScopes)
        if (s == name) return scope;
    return std::nullopt;
}

// Fills `config` from the key/value pairs; false with `why` when a value is
// out of its kind or range.
bool Apply(const std::map<std::string, std::pair<std::string, int>>& values, Config& config,
           std::string& error) {
    auto fail = [&](int line, const std::string& why) {
        error = "line " + std::to_string(line) + ": " + why;
        return false;
    };
    auto port = [&](const char* key, std::uint16_t& target, long low) {
        const auto it = values.find(key);
        if (it == values.end()) return true;
        const auto n = WholeNumber(it->second.first);
        if (!n || *n < low || *n > 65535)
            return fail(it->second.second, std::string(key) + " must be a whole number from " +
                                                std::to_string(low) + " to 65535");
        target = static_cast<std::uint16_t>(*n);
        return true;
    };
    if (!port("ports.MulticastPort", config.multicastPort, 1)) return false;
    if (!port("ports.BasePort", config.basePort, 1)) return false;
    if (const auto it = values.find("ports.PortRange"); it != values.end()) {
        const auto n = WholeNumber(it->second.first);
        if (!n || *n < 1 || *n > 65536 - config.basePort)
            return fail(it->second.second, "ports.PortRange must be a whole number from 1 to " +
                                               std::to_string(65536 - config.basePort));
        config.portRange = static_cast<int>(*n);
    }
    if (const auto it = values.find("multicast.ResolveScope"); it != values.end()) {
        const auto scope = ScopeNamed(it->second.first);
        if (!scope)
            return fail(it->second.second,
                        "multicast.ResolveScope must be machine, link, site, organization or global");
        config.scope = *scope;
    }
    const std::pair<const char*, std::vector<std::string>*> kLists[] = {
        {"multicast.MachineAddresses", &config.machineAddresses},
        {"multicast.LinkAddresses", &config.linkAddresses},
        {"multicast.SiteAddresses", &config.siteAddresses},
        {"multicast.OrganizationAddresses", &config.organizationAddresses},
        {"multicast.GlobalAddresses", &config.globalAddresses},
        {"multicast.AddressesOverride", &config.addressesOverride}};
    for (const auto& [key, list] : kLists) {
        const auto it = values.find(key);
        if (it == values.end()) continue;
        auto parsed = AddressList(it->second.first);
        if (!parsed) return fail(it->second.second, std::string(key) + " must be a list of addresses like {a, b}");
        *list = std::move(*parsed);
    }
    if (const auto it = values.find("lab.SessionID"); it != values.end()) config.sessionId = it->second.first;
    return true;
}

}  // namespace

std::vector<std::uint32_t> Config::QueryAddresses() const {
    std::vector<std::string> names;
    if (!addressesOverride.empty()) {
        names = addressesOverride;
    } else {
        const std::vector<std::string>* byScope[] = {&machineAddresses, &linkAddresses, &siteAddresses,
                                                     &organizationAddresses, &globalAddresses};
        for (int s = 0; s <= static_cast<int>(scope); ++s)
            names.insert(names.end(), byScope[s]->begin(), byScope[s]->end());
    }
    std::vector<std::uint32_t> addresses;
    for (const std::string& name : names) {
        in_addr a{};
        if (inet_pton(AF_INET, name.c_str(), &a) == 1) addresses.push_back(ntohl(a.s_addr));
    }
    return addresses;
}

std::optional<Config> ParseConfig(std::string_view text, std::string& error) {
    std::map<std::string, std::pair<std::string, int>> values;  // key: value, line
    std::string section;
    int number = 0;
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        ++number;
        const std::string_view line = Trim(raw);
        if (line.empty() || line.front() == ';') continue;
        auto fail = [&](const std::string& why) -> std::optional<Config> {
            error = "line " + std::to_string(number) + ": " + why;
            return std::nullopt;
        };
        if (line.front() == '[') {
            const auto close = line.find(']');
            if (close == std::string_view::npos) return fail("no closing ] for the section");
            section = std::string(Trim(line.substr(1, close - 1))) + ".";
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string_view::npos) return fail("neither a section, a key = value nor a comment");
        const std::string_view key = Trim(line.substr(0, eq));
        const std::string_view value = Trim(line.substr(eq + 1));
        if (key.empty()) return fail("empty key");
        if (value.empty()) return fail("empty value for " + std::string(key));
        std::string full = section + std::string(key);
        if (values.count(full)) return fail(full + " given twice");
        values.emplace(std::move(full), std::make_pair(std::string(value), number));
    }
    Config config;
    if (!Apply(values, config, error)) return std::nullopt;
    return config;
}

std::vector<std::string> ConfigCandidates(const char* envPath, const char* home) {
    std::vector<std::string> files;
    if (envPath && *envPath) files.emplace_back(envPath);
    files.emplace_back("lsl_api.cfg");
    if (home && *home) files.push_back(std::string(home) + "/lsl_api/lsl_api.cfg");
    files.emplace_back("/etc/lsl_api/lsl_api.cfg");
    return files;
}

Config LoadConfig(const std::vector<std::string>& candidates, std::FILE* warnings) {
    for (const std::string& path : candidates) {
        std::ifstream in(path, std::ios::binary);
        if (!in) continue;
        std::string text(kMaxFileBytes + 1, '\0');
        in.read(text.data(), static_cast<std::streamsize>(text.size()));
        if (in.bad()) continue;  // a folder, or unreadable after all
        text.resize(static_cast<std::size_t>(in.gcount()));
        std::string error;
        std::optional<Config> config;
        if (text.size() > kMaxFileBytes)
            error = "larger than " + std::to_string(kMaxFileBytes) + " bytes";
        else
            config = ParseConfig(text, error);
        if (config) return *config;
        if (warnings) std::fprintf(warnings, "lsl: %s: %s; using the defaults\n", path.c_str(), error.c_str());
        return Config{};
    }
    return Config{};
}

const Config& ActiveConfig() {
    static const Config config = LoadConfig(ConfigCandidates(std::getenv("LSLAPICFG"), std::getenv("HOME")));
    return config;
}

}  // namespace lsl
