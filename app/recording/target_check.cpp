#include "app/recording/target_check.h"

#include <cstdio>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/common/json_nesting.h"
#include "app/sidecar/sidecar_document.h"

namespace qp {

namespace {

using Json = nlohmann::json;

// Watches the parse for the top-level object's "SoftwareName". A document
// that is not an object (a number first: a sample file) ends the parse at
// once; sax_parse itself goes on to the end and fails on anything after it.
class SoftwareNameFinder : public nlohmann::json_sax<Json> {
public:
    bool Found() const { return m_found; }

    bool null() override { return Value(nullptr); }
    bool boolean(bool) override { return Value(nullptr); }
    bool number_integer(number_integer_t) override { return Value(nullptr); }
    bool number_unsigned(number_unsigned_t) override { return Value(nullptr); }
    bool number_float(number_float_t, const string_t&) override { return Value(nullptr); }
    bool string(string_t& s) override { return Value(&s); }
    bool binary(binary_t&) override { return Value(nullptr); }
    bool start_object(std::size_t) override { return Open(true); }
    bool start_array(std::size_t) override { return Open(false); }
    bool end_object() override { return Close(); }
    bool end_array() override { return Close(); }
    bool key(string_t& k) override {
        m_nameNext = m_depth == 1 && k == "SoftwareName";
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
        return false;
    }

private:
    // The whole document must be an object.
    bool Open(bool object) {
        if (m_depth == 0 && !object) return false;
        if (m_depth >= kMaxJsonNesting) return false;  // no sidecar nests this deep
        if (m_nameNext) m_found = false;  // a name that is not a string
        m_nameNext = false;
        ++m_depth;
        return true;
    }
    bool Close() {
        --m_depth;
        return true;
    }
    bool Value(const std::string* s) {
        if (m_depth == 0) return false;  // a scalar as the document
        if (m_nameNext && m_depth == 1) m_found = s && *s == kSoftwareName;
        m_nameNext = false;
        return true;
    }

    int m_depth = 0;
    bool m_nameNext = false;  // the next value is the top object's SoftwareName
    bool m_found = false;
};

}  // namespace

bool IsSidecarOfThisTool(const std::string& path) {
    // Non-blocking: a pipe put there after the check is not waited for.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    std::FILE* in = ::fdopen(fd, "rb");
    if (!in) {
        ::close(fd);
        return false;
    }
    SoftwareNameFinder finder;
    const bool parsed = Json::sax_parse(in, &finder, nlohmann::detail::input_format_t::json, true);
    std::fclose(in);
    return parsed && finder.Found();
}

SampleWriter::Error RefuseSidecarAsTarget(const std::string& path) {
    if (!IsSidecarOfThisTool(path)) return std::nullopt;
    SampleFileError refused{SampleFileError::Kind::Refused, 0, path, {}};
    refused.reason = ToValidUtf8(path) + " is a sidecar of " + kSoftwareName +
                     " (the description of a recording), not a sample file; it is left as it is.";
    return refused;
}

SampleWriter::Error CheckTarget(const std::string& path) {
    if (SampleWriter::Error e = SampleWriter::Check(path)) return e;
    return RefuseSidecarAsTarget(path);
}

}  // namespace qp
