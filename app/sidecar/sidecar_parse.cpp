// Loading a sidecar: strict, and in memory bounded by what it describes.
//
// Sections:
//   1. The rules: every known member, its shape and range, by object
//   2. The reader's bytes: a file read in pieces, its first 4 KiB kept
//   3. The parse: events of a streaming parse checked against the rules
//   4. LoadSidecar: whose sidecar it is, and what was wrong; the members known
//
// The document is never held as a tree: the parser hands over one token at a
// time and the values land straight in the model, so memory is the model's
// own plus the longest single token. Unknown members are skipped (newer
// versions add some); a known member of the wrong kind, sign or range, a
// known member twice, or a required one missing makes the sidecar malformed.
// Numbers are checked as the parser saw them, before any conversion: a
// fraction or a number beyond the range where a whole number is meant is an
// error, never rounded or wrapped.
#include "app/common/buttons.h"
#include "app/common/json_nesting.h"
#include "app/common/utc_time.h"
#include "app/sidecar/reader_limits.h"
#include "app/sidecar/sidecar_document.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstring>
#include <istream>
#include <optional>
#include <span>
#include <streambuf>
#include <string_view>

#include <nlohmann/json.hpp>

#include "platform/file/regular_file.h"

namespace qp {

namespace {

using Json = nlohmann::json;

// ---- 1. The rules -------------------------------------------------------------

// Where a value stands: the object or array it is a member or element of.
enum class Place : uint8_t {
    Root, Described, Columns, Grid, ClientRect, Origin, Recordings, Recording, LateRuns, LateRun,
    SkippedTicks, Skip, ScreenSize, ClientOrigin, Markers, Marker, ClientPixel, MarkerGrid, Timing, Events, Event,
    Buttons, ButtonChange, Lsl, WindowMoves, WindowMove, MoveOrigin,
    Ignored,  // inside an unknown member: nothing is checked
};

// Button: the name of a known button (app/common/buttons.h).
enum class Shape : uint8_t { Text, UtcTime, Whole, Decimal, Boolean, Button, Object, Array };

// The values the model keeps; containers that make an entry make it on start.
enum class Field : uint8_t {
    None, SoftwareName, SoftwareVersion, SampleFile, PixelsPerUnit, ClientRect, Origin,
    Recording, StartDateTime, SamplingPeriodMs, FirstLine, LineCount, StopReason,
    LateRun, LateFirstLine, LateCount, MaxLateMs, Skip, AfterLine, SkipCount, ScreenSize,
    ClientOrigin, Scale, Marker, MarkerDateTime, Colour, ClientPixel, MarkerGrid,
    LateRunsListed, SkipsListed, Timing, ReadingsPerSecond, OnTimeShare, LateMsP50, LateMsP99, LateMsMax,
    QueryMsP99, Readings, TimingLateRuns, TimingLateLines, TimingSkips, TimingSkippedTicks,
    Scheduling, SchedulingPolicy, SchedulingPriority, SchedulingVia, SchedulingReason,
    Label,
    Event, EventDateTime, EventRecording, EventLine, EventLabel,
    ButtonsAtStart, ButtonsListed, TimingButtonChanges, ButtonChange, ButtonLine, ButtonName, ButtonDown,
    Lsl, LslSourceId, LslFirstDeadline, LslDropped, SkipLslTime,
    WindowMovesListed, WindowMove, MoveLine, MoveOrigin,
};

constexpr int64_t kIntMin = INT_MIN, kIntMax = INT_MAX;

struct Rule {
    const char* name;         // the member; for an array's elements, the array's name
    Shape shape;
    Field field = Field::None;
    bool required = false;
    Place child = Place::Ignored;  // of an object or array
    double min = 0, max = 0;       // of a whole or decimal number
    size_t items = 0;              // of an array with a fixed number of elements
    bool nullable = false;         // null stands for "none"
};

constexpr int64_t L = kMaxLineNumber;
constexpr Rule kRoot[] = {
    {"SoftwareName", Shape::Text, Field::SoftwareName, true},
    {"SoftwareVersion", Shape::Text, Field::SoftwareVersion},
    {"SampleFile", Shape::Text, Field::SampleFile, true},
    {"Columns", Shape::Array, Field::None, false, Place::Columns},
    {"X", Shape::Object, Field::None, false, Place::Described},
    {"Y", Shape::Object, Field::None, false, Place::Described},
    {"Grid", Shape::Object, Field::None, false, Place::Grid},
    {"Recordings", Shape::Array, Field::None, true, Place::Recordings},
    {"Markers", Shape::Array, Field::None, false, Place::Markers},
    {"Events", Shape::Array, Field::None, false, Place::Events},
};
constexpr Rule kGrid[] = {
    {"ClientRect", Shape::Array, Field::None, true, Place::ClientRect, 0, 0, 4},
    {"Origin", Shape::Array, Field::None, true, Place::Origin, 0, 0, 2},
    {"PixelsPerUnit", Shape::Whole, Field::PixelsPerUnit, true, Place::Ignored, 1, kIntMax},
};
constexpr Rule kRecording[] = {
    {"StartDateTime", Shape::UtcTime, Field::StartDateTime, true},
    {"SamplingPeriodMs", Shape::Whole, Field::SamplingPeriodMs, true, Place::Ignored, 1, kIntMax},
    {"SamplingFrequency", Shape::Decimal, Field::None, false, Place::Ignored, 0, 1000},
    {"FirstLine", Shape::Whole, Field::FirstLine, true, Place::Ignored, 1, L},
    {"LineCount", Shape::Whole, Field::LineCount, true, Place::Ignored, 0, L},
    {"StopReason", Shape::Text, Field::StopReason, true},
    {"Timing", Shape::Object, Field::Timing, false, Place::Timing},
    {"Scheduling", Shape::Text, Field::Scheduling},
    {"SchedulingPolicy", Shape::Text, Field::SchedulingPolicy},
    {"SchedulingPriority", Shape::Whole, Field::SchedulingPriority, false, Place::Ignored, 1, 99},
    {"SchedulingVia", Shape::Text, Field::SchedulingVia},
    {"SchedulingReason", Shape::Text, Field::SchedulingReason},
    {"LateRunsListed", Shape::Whole, Field::LateRunsListed, false, Place::Ignored, 0, L},
    {"LateRuns", Shape::Array, Field::None, false, Place::LateRuns},
    {"SkipsListed", Shape::Whole, Field::SkipsListed, false, Place::Ignored, 0, L},
    {"SkippedTicks", Shape::Array, Field::None, false, Place::SkippedTicks},
    {"ButtonsAtStart", Shape::Whole, Field::ButtonsAtStart, false, Place::Ignored, 0, kButtonsMask},
    {"ButtonsListed", Shape::Whole, Field::ButtonsListed, false, Place::Ignored, 0, L},
    {"Buttons", Shape::Array, Field::None, false, Place::Buttons},
    {"ScreenSize", Shape::Array, Field::None, false, Place::ScreenSize, 0, 0, 2},
    {"ClientOrigin", Shape::Array, Field::None, false, Place::ClientOrigin, 0, 0, 2},
    {"WindowMovesListed", Shape::Whole, Field::WindowMovesListed, false, Place::Ignored, 0, L},
    {"WindowMoves", Shape::Array, Field::None, false, Place::WindowMoves},
    {"Scale", Shape::Whole, Field::Scale, false, Place::Ignored, 1, 4},
    {"Label", Shape::Text, Field::Label, false, Place::Ignored, 0, 0, 0, true},
    {"Lsl", Shape::Object, Field::Lsl, false, Place::Lsl},
};
// The lab streaming layer's trajectory stream of a recording made with it:
// all three are required once Lsl is there.
constexpr Rule kLsl[] = {
    {"SourceId", Shape::Text, Field::LslSourceId, true},
    {"FirstDeadlineLslTime", Shape::Decimal, Field::LslFirstDeadline, true, Place::Ignored, 0, kMaxLslSeconds},
    {"DroppedSamples", Shape::Whole, Field::LslDropped, true, Place::Ignored, 0, L},
};
// Every figure is required once Timing is there: a reader quotes them.
constexpr Rule kTiming[] = {
    {"ReadingsPerSecond", Shape::Decimal, Field::ReadingsPerSecond, true, Place::Ignored, 0, 1e6},
    {"OnTimeShare", Shape::Decimal, Field::OnTimeShare, true, Place::Ignored, 0, 1},
    {"LateMsP50", Shape::Decimal, Field::LateMsP50, true, Place::Ignored, 0, kMaxMilliseconds},
    {"LateMsP99", Shape::Decimal, Field::LateMsP99, true, Place::Ignored, 0, kMaxMilliseconds},
    {"LateMsMax", Shape::Decimal, Field::LateMsMax, true, Place::Ignored, 0, kMaxMilliseconds},
    {"QueryMsP99", Shape::Decimal, Field::QueryMsP99, true, Place::Ignored, 0, kMaxMilliseconds},
    {"Readings", Shape::Whole, Field::Readings, false, Place::Ignored, 0, L},
    {"LateRuns", Shape::Whole, Field::TimingLateRuns, false, Place::Ignored, 0, L},
    {"LateLines", Shape::Whole, Field::TimingLateLines, false, Place::Ignored, 0, L},
    {"Skips", Shape::Whole, Field::TimingSkips, false, Place::Ignored, 0, L},
    {"SkippedTicks", Shape::Whole, Field::TimingSkippedTicks, false, Place::Ignored, 0, kMaxSkippedTicks},
    {"ButtonChanges", Shape::Whole, Field::TimingButtonChanges, false, Place::Ignored, 0, L},
};
constexpr Rule kLateRun[] = {
    {"FirstLine", Shape::Whole, Field::LateFirstLine, true, Place::Ignored, 1, L},
    {"Count", Shape::Whole, Field::LateCount, true, Place::Ignored, 0, L},
    {"MaxLateMs", Shape::Decimal, Field::MaxLateMs, true, Place::Ignored, 0, kMaxMilliseconds},
};
constexpr Rule kSkip[] = {
    {"AfterLine", Shape::Whole, Field::AfterLine, true, Place::Ignored, 0, L},
    {"Count", Shape::Whole, Field::SkipCount, true, Place::Ignored, 0, kMaxSkippedTicks},
    {"LslTime", Shape::Decimal, Field::SkipLslTime, false, Place::Ignored, 0, kMaxLslSeconds},
};
constexpr Rule kButtonChange[] = {
    {"Line", Shape::Whole, Field::ButtonLine, true, Place::Ignored, 1, L},
    {"Button", Shape::Button, Field::ButtonName, true},
    {"Down", Shape::Boolean, Field::ButtonDown, true},
};
constexpr Rule kWindowMove[] = {
    {"Line", Shape::Whole, Field::MoveLine, true, Place::Ignored, 1, L},
    {"ClientOrigin", Shape::Array, Field::None, true, Place::MoveOrigin, 0, 0, 2},
};
constexpr Rule kMarker[] = {
    {"DateTime", Shape::UtcTime, Field::MarkerDateTime, true},
    {"Colour", Shape::Text, Field::Colour, true},
    {"ClientPixel", Shape::Array, Field::None, true, Place::ClientPixel, 0, 0, 2},
    {"Grid", Shape::Array, Field::None, true, Place::MarkerGrid, 0, 0, 2},
};

// An event of the control channel: when, the recording running then and
// the line of its first deadline at or after it (both null outside a
// recording), and its label.
constexpr Rule kEvent[] = {
    {"DateTime", Shape::UtcTime, Field::EventDateTime, true},
    {"Recording", Shape::Whole, Field::EventRecording, true, Place::Ignored, 1, kIntMax, 0, true},
    {"Line", Shape::Whole, Field::EventLine, true, Place::Ignored, 1, L, 0, true},
    {"Label", Shape::Text, Field::EventLabel, true, Place::Ignored, 0, 0, 0, true},
};

// What the columns "X" and "Y" hold, in words for a reader.
constexpr Rule kDescribed[] = {
    {"Description", Shape::Text},
    {"Units", Shape::Text},
};

// The members of an object at a place (none known for the others).
std::span<const Rule> MembersOf(Place place) {
    switch (place) {
    case Place::Root: return kRoot;
    case Place::Described: return kDescribed;
    case Place::Grid: return kGrid;
    case Place::Recording: return kRecording;
    case Place::Timing: return kTiming;
    case Place::LateRun: return kLateRun;
    case Place::Skip: return kSkip;
    case Place::ButtonChange: return kButtonChange;
    case Place::WindowMove: return kWindowMove;
    case Place::Marker: return kMarker;
    case Place::Event: return kEvent;
    case Place::Lsl: return kLsl;
    default: return {};
    }
}

// The elements of an array at a place.
const Rule* ElementOf(Place place) {
    static constexpr Rule columns{"Columns", Shape::Text};
    static constexpr Rule recording{"Recordings", Shape::Object, Field::Recording, false, Place::Recording};
    static constexpr Rule lateRun{"LateRuns", Shape::Object, Field::LateRun, false, Place::LateRun};
    static constexpr Rule skip{"SkippedTicks", Shape::Object, Field::Skip, false, Place::Skip};
    static constexpr Rule button{"Buttons", Shape::Object, Field::ButtonChange, false, Place::ButtonChange};
    static constexpr Rule windowMove{"WindowMoves", Shape::Object, Field::WindowMove, false, Place::WindowMove};
    static constexpr Rule moveOrigin{"ClientOrigin", Shape::Whole, Field::MoveOrigin, false, Place::Ignored, kIntMin, kIntMax};
    static constexpr Rule marker{"Markers", Shape::Object, Field::Marker, false, Place::Marker};
    static constexpr Rule event{"Events", Shape::Object, Field::Event, false, Place::Event};
    static constexpr Rule clientRect{"ClientRect", Shape::Whole, Field::ClientRect, false, Place::Ignored, kIntMin, kIntMax};
    static constexpr Rule origin{"Origin", Shape::Whole, Field::Origin, false, Place::Ignored, kIntMin, kIntMax};
    static constexpr Rule screenSize{"ScreenSize", Shape::Whole, Field::ScreenSize, false, Place::Ignored, 0, kIntMax};
    static constexpr Rule clientOrigin{"ClientOrigin", Shape::Whole, Field::ClientOrigin, false, Place::Ignored, kIntMin, kIntMax};
    static constexpr Rule clientPixel{"ClientPixel", Shape::Whole, Field::ClientPixel, false, Place::Ignored, kIntMin, kIntMax};
    static constexpr Rule markerGrid{"Grid", Shape::Decimal, Field::MarkerGrid, false, Place::Ignored,
                                     -kMaxSampleMagnitude, kMaxSampleMagnitude};
    switch (place) {
    case Place::Columns: return &columns;
    case Place::Recordings: return &recording;
    case Place::LateRuns: return &lateRun;
    case Place::SkippedTicks: return &skip;
    case Place::Buttons: return &button;
    case Place::WindowMoves: return &windowMove;
    case Place::MoveOrigin: return &moveOrigin;
    case Place::Markers: return &marker;
    case Place::Events: return &event;
    case Place::ClientRect: return &clientRect;
    case Place::Origin: return &origin;
    case Place::ScreenSize: return &screenSize;
    case Place::ClientOrigin: return &clientOrigin;
    case Place::ClientPixel: return &clientPixel;
    case Place::MarkerGrid: return &markerGrid;
    default: return nullptr;
    }
}

// What an entry of an array is called in a message ("recording 2").
const char* EntryName(Place array) {
    switch (array) {
    case Place::Recordings: return "recording";
    case Place::LateRuns: return "late run";
    case Place::SkippedTicks: return "skipped ticks";
    case Place::Buttons: return "button change";
    case Place::WindowMoves: return "window move";
    case Place::Markers: return "marker";
    case Place::Events: return "event";
    default: return nullptr;
    }
}

std::string Number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.17g", v);
    return text;
}

// "a whole number from 1 to 1000000000000"
std::string Expected(const Rule& r) {
    if (r.nullable) {
        Rule plain = r;
        plain.nullable = false;
        return Expected(plain) + " or null";
    }
    switch (r.shape) {
    case Shape::Text: return "text";
    case Shape::UtcTime: return "a UTC time like \"2026-12-17T09:15:02.125Z\"";
    case Shape::Whole: return "a whole number from " + Number(r.min) + " to " + Number(r.max);
    case Shape::Decimal: return "a number from " + Number(r.min) + " to " + Number(r.max);
    case Shape::Boolean: return "true or false";
    case Shape::Button: return "\"left\", \"middle\" or \"right\"";
    case Shape::Object: return "an object";
    case Shape::Array: return "an array";
    }
    return "";
}

// ---- 2. The reader's bytes ------------------------------------------------------

// A file descriptor read in pieces of 64 KiB as a stream buffer; keeps the
// first 4 KiB (to tell a damaged sidecar of ours) and the first read error.
class FileBuffer : public std::streambuf {
public:
    explicit FileBuffer(int fd) : m_fd(fd) {}
    const std::string& Head() const { return m_head; }
    int Error() const { return m_error; }

protected:
    int_type underflow() override {
        if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
        ssize_t n;
        do n = ::read(m_fd, m_buffer.data(), m_buffer.size());
        while (n < 0 && errno == EINTR);
        if (n <= 0) {
            if (n < 0) m_error = errno;
            return traits_type::eof();
        }
        if (m_head.size() < kHeadBytes)
            m_head.append(m_buffer.data(), std::min(size_t(n), kHeadBytes - m_head.size()));
        setg(m_buffer.data(), m_buffer.data(), m_buffer.data() + n);
        return traits_type::to_int_type(*gptr());
    }

private:
    static constexpr size_t kHeadBytes = 4096;
    int m_fd;
    int m_error = 0;
    std::array<char, 1 << 16> m_buffer{};
    std::string m_head;
};

// Where `"Name"` followed by a colon stands in text, after the colon and
// blanks; npos when it does not.
size_t ValueAfter(std::string_view text, std::string_view quotedName) {
    for (size_t at = text.find(quotedName); at != std::string_view::npos;
         at = text.find(quotedName, at + 1)) {
        size_t p = text.find_first_not_of(" \t\r\n", at + quotedName.size());
        if (p == std::string_view::npos || text[p] != ':') continue;
        p = text.find_first_not_of(" \t\r\n", p + 1);
        if (p != std::string_view::npos) return p;
    }
    return std::string_view::npos;
}

// The JSON string at text[p] (which holds its opening quote), if it ends
// within text.
std::optional<std::string> StringAt(std::string_view text, size_t p) {
    if (p >= text.size() || text[p] != '"') return std::nullopt;
    for (size_t q = p + 1; q < text.size(); ++q) {
        if (text[q] == '\\') { ++q; continue; }
        if (text[q] != '"') continue;
        const Json token = Json::parse(text.substr(p, q - p + 1), nullptr, false);
        if (!token.is_string()) return std::nullopt;
        return token.get<std::string>();
    }
    return std::nullopt;
}

// ---- 3. The parse -------------------------------------------------------------------

// A value as the parser found it, before any conversion.
struct Found {
    enum Kind { Null, Boolean, Int, Unsigned, Float, Text, Container } kind;
    int64_t i = 0;
    uint64_t u = 0;
    double d = 0;
    const std::string* text = nullptr;  // the string, or the number as written

    std::string Describe() const {
        switch (kind) {
        case Null: return "null";
        case Boolean: return "true or false";
        case Int: return std::to_string(i);
        case Unsigned: return std::to_string(u);
        case Float: return *text;
        case Text: return "text";
        case Container: return "an object or an array";
        }
        return "";
    }
};

// The events of nlohmann::json's streaming parse (its SAX interface).
class SidecarEvents {
public:
    SidecarEvents(SidecarDocument& doc, std::string sampleFileName)
        : m_doc(doc), m_sampleFile(std::move(sampleFileName)) {}

    // What the parse found out.
    bool notObject = false;          // the document is not a JSON object
    std::optional<std::string> foreign;  // why it is not ours for this sample file
    bool namesUs = false, namesSampleFile = false;
    std::optional<std::string> error;    // the first member that broke its rule
    std::optional<std::string> syntax;   // why it is not JSON

    bool null() { return Scalar({Found::Null}); }
    bool boolean(bool v) { return Scalar({Found::Boolean, v}); }
    bool number_integer(int64_t v) { return Scalar({Found::Int, v}); }
    bool number_unsigned(uint64_t v) { return Scalar({Found::Unsigned, 0, v}); }
    bool number_float(double v, const std::string& text) { return Scalar({Found::Float, 0, 0, v, &text}); }
    bool string(std::string& v) { return Scalar({Found::Text, 0, 0, 0, &v}); }
    bool binary(Json::binary_t&) { return Scalar({Found::Null}); }

    bool start_object(size_t) { return Open(Shape::Object); }
    bool start_array(size_t) { return Open(Shape::Array); }
    bool end_object() { return Close(); }
    bool end_array() { return Close(); }

    bool key(std::string& name) {
        Frame& f = m_stack.back();
        f.member = nullptr;
        const std::span<const Rule> members = MembersOf(f.place);
        for (size_t k = 0; k < members.size(); ++k) {
            if (name != members[k].name) continue;
            if (f.seen & (1u << k)) Fail(Where() + members[k].name + " appears twice");
            f.seen |= 1u << k;
            f.member = &members[k];
        }
        return true;
    }

    bool parse_error(size_t, const std::string&, const nlohmann::detail::exception& e) {
        std::string what = e.what();
        const size_t bracket = what.find("] ");
        syntax = bracket == std::string::npos ? what : what.substr(bracket + 2);
        return false;
    }

private:
    struct Frame {
        Place place;
        const Rule* holder;            // the rule that made this container
        const Rule* member = nullptr;  // objects: the member whose value comes next
        uint32_t seen = 0;             // objects: members met, by rule
        size_t elements = 0;           // arrays: elements so far
    };

    void Fail(std::string message) {
        if (!error) error = std::move(message);
    }

    // "recording 2, late run 1: " for a value inside those entries.
    std::string Where() const {
        std::string where;
        for (size_t k = 0; k + 1 < m_stack.size(); ++k) {
            const char* entry = EntryName(m_stack[k].place);
            if (!entry) continue;
            if (!where.empty()) where += ", ";
            where += entry;
            where += ' ';
            where += std::to_string(m_stack[k].elements);
        }
        return where.empty() ? where : where + ": ";
    }

    // The rule of the value that comes now; nullptr to ignore it.
    const Rule* Next() {
        Frame& f = m_stack.back();
        if (f.place == Place::Ignored) return nullptr;
        if (const Rule* element = ElementOf(f.place)) {
            ++f.elements;
            if (f.holder->items && f.elements > f.holder->items) return nullptr;  // told at its end
            return element;
        }
        return f.member;
    }

    bool Scalar(const Found& v) {
        if (m_stack.empty()) {
            notObject = true;
            return false;
        }
        const Rule* r = Next();
        if (!r) return true;
        if (r->field == Field::SoftwareName || r->field == Field::SampleFile) return Identity(*r, v);
        if (r->nullable && v.kind == Found::Null) return true;  // none: the model's default
        if (!Fits(*r, v)) {
            // A button's name is quoted back (shortened): it is the mistake.
            const std::string found = r->shape == Shape::Button && v.kind == Found::Text
                                          ? Json(v.text->substr(0, 40)).dump(-1, ' ', false, Json::error_handler_t::replace)
                                          : v.Describe();
            Fail(Where() + (ElementOf(m_stack.back().place) ? "each value of " : "") + r->name + " must be " +
                 Expected(*r) + ", not " + found);
            return true;
        }
        Store(*r, v);
        return true;
    }

    // SoftwareName and SampleFile say whose sidecar this is: another value
    // means another's, and the parse stops.
    bool Identity(const Rule& r, const Found& v) {
        if (r.field == Field::SoftwareName) {
            namesUs = v.kind == Found::Text && *v.text == kSoftwareName;
            if (!namesUs) foreign = "belongs to another program";
        } else {
            namesSampleFile = v.kind == Found::Text && *v.text == m_sampleFile;
            if (namesSampleFile) m_doc.sampleFile = *v.text;
            else foreign = "describes another sample file";
        }
        return !foreign;
    }

    static bool Fits(const Rule& r, const Found& v) {
        switch (r.shape) {
        case Shape::Text: return v.kind == Found::Text;
        case Shape::UtcTime: return v.kind == Found::Text && ParseUtc(*v.text).has_value();
        case Shape::Whole:
            // Whole numbers only as integers the parser read as such: 2.5,
            // 20.0 and 1e3 are not, and 2^64 + 20 never wraps to 20.
            if (v.kind == Found::Int) return double(v.i) >= r.min && double(v.i) <= r.max;
            if (v.kind == Found::Unsigned) return v.u <= uint64_t(INT64_MAX) && double(v.u) >= r.min && double(v.u) <= r.max;
            return false;
        case Shape::Decimal: {
            const double d = v.kind == Found::Int ? double(v.i) : v.kind == Found::Unsigned ? double(v.u) : v.d;
            const bool number = v.kind == Found::Int || v.kind == Found::Unsigned || v.kind == Found::Float;
            return number && std::isfinite(d) && d >= r.min && d <= r.max;
        }
        case Shape::Boolean: return v.kind == Found::Boolean;
        case Shape::Button: return v.kind == Found::Text && ButtonBit(*v.text).has_value();
        case Shape::Object:
        case Shape::Array: return false;
        }
        return false;
    }

    // Called only for values that fit their rule: every conversion below is
    // within the range of its target.
    void Store(const Rule& r, const Found& v) {
        const int64_t whole = v.kind == Found::Int ? v.i : int64_t(v.u);
        const double decimal = v.kind == Found::Float ? v.d : double(whole);
        const size_t item = m_stack.back().elements - 1;
        auto& recordings = m_doc.recordings;
        auto& markers = m_doc.markers;
        auto& events = m_doc.events;
        switch (r.field) {
        case Field::SoftwareVersion: m_doc.softwareVersion = *v.text; break;
        case Field::PixelsPerUnit: m_doc.grid.pixelsPerUnit = int(whole); break;
        case Field::ClientRect: m_doc.grid.clientRect[item] = int(whole); break;
        case Field::Origin: m_doc.grid.origin[item] = int(whole); break;
        case Field::StartDateTime: recordings.back().startDateTime = *v.text; break;
        case Field::SamplingPeriodMs: recordings.back().samplingPeriodMs = int(whole); break;
        case Field::FirstLine: recordings.back().firstLine = whole; break;
        case Field::LineCount: recordings.back().lineCount = whole; break;
        case Field::StopReason: recordings.back().stopReason = *v.text; break;
        case Field::LateFirstLine: recordings.back().lateRuns.back().firstLine = whole; break;
        case Field::LateCount: recordings.back().lateRuns.back().count = whole; break;
        case Field::MaxLateMs: recordings.back().lateRuns.back().maxLateMs = decimal; break;
        case Field::AfterLine: recordings.back().skippedTicks.back().afterLine = whole; break;
        case Field::SkipCount: recordings.back().skippedTicks.back().count = whole; break;
        case Field::ScreenSize: recordings.back().screenSize[item] = int(whole); break;
        case Field::ClientOrigin:
            recordings.back().clientOrigin[item] = int(whole);
            recordings.back().clientOriginKnown = true;
            break;
        case Field::LateRunsListed: recordings.back().lateRunsListed = whole; break;
        case Field::SkipsListed: recordings.back().skipsListed = whole; break;
        case Field::ReadingsPerSecond: recordings.back().timing->readingsPerSecond = decimal; break;
        case Field::OnTimeShare: recordings.back().timing->onTimeShare = decimal; break;
        case Field::LateMsP50: recordings.back().timing->lateMsP50 = decimal; break;
        case Field::LateMsP99: recordings.back().timing->lateMsP99 = decimal; break;
        case Field::LateMsMax: recordings.back().timing->lateMsMax = decimal; break;
        case Field::QueryMsP99: recordings.back().timing->queryMsP99 = decimal; break;
        case Field::Readings: recordings.back().timing->readings = whole; break;
        case Field::TimingLateRuns: recordings.back().timing->lateRuns = whole; break;
        case Field::TimingLateLines: recordings.back().timing->lateLines = whole; break;
        case Field::TimingSkips: recordings.back().timing->skips = whole; break;
        case Field::TimingSkippedTicks: recordings.back().timing->skippedTicks = whole; break;
        case Field::Scheduling: Scheduling().mode = *v.text; break;
        case Field::SchedulingPolicy: Scheduling().policy = *v.text; break;
        case Field::SchedulingPriority: Scheduling().priority = int(whole); break;
        case Field::SchedulingVia: Scheduling().via = *v.text; break;
        case Field::SchedulingReason: Scheduling().reason = *v.text; break;
        case Field::Scale: recordings.back().scale = int(whole); break;
        case Field::MarkerDateTime: markers.back().dateTime = *v.text; break;
        case Field::Colour: markers.back().colour = *v.text; break;
        case Field::ClientPixel: markers.back().clientPixel[item] = int(whole); break;
        case Field::MarkerGrid: markers.back().grid[item] = decimal; break;
        case Field::Label: recordings.back().label = *v.text; break;
        case Field::EventDateTime: events.back().dateTime = *v.text; break;
        case Field::EventRecording: events.back().recording = int(whole); break;
        case Field::EventLine: events.back().line = whole; break;
        case Field::EventLabel: events.back().label = *v.text; break;
        case Field::ButtonsAtStart: recordings.back().buttonsAtStart = unsigned(whole); break;
        case Field::ButtonsListed: recordings.back().buttonsListed = whole; break;
        case Field::TimingButtonChanges: recordings.back().timing->buttonChanges = whole; break;
        case Field::ButtonLine: recordings.back().buttons.back().line = whole; break;
        case Field::ButtonName: recordings.back().buttons.back().button = *ButtonBit(*v.text); break;
        case Field::ButtonDown: recordings.back().buttons.back().down = v.i != 0; break;
        case Field::LslSourceId: recordings.back().lsl->sourceId = *v.text; break;
        case Field::LslFirstDeadline: recordings.back().lsl->firstDeadlineLslTime = decimal; break;
        case Field::LslDropped: recordings.back().lsl->droppedSamples = whole; break;
        case Field::SkipLslTime: recordings.back().skippedTicks.back().lslTime = decimal; break;
        case Field::WindowMovesListed: recordings.back().windowMovesListed = whole; break;
        case Field::MoveLine: recordings.back().windowMoves.back().line = whole; break;
        case Field::MoveOrigin: recordings.back().windowMoves.back().clientOrigin[item] = int(whole); break;
        default: break;
        }
    }

    // The running entry's scheduling, made by the first of its members.
    SchedulingEntry& Scheduling() {
        auto& s = m_doc.recordings.back().scheduling;
        if (!s) s.emplace();
        return *s;
    }

    bool Open(Shape shape) {
        // Never as deep as this in a sidecar: refused before the stack of
        // places grows with whatever the file nests.
        if (m_stack.size() >= static_cast<size_t>(kMaxJsonNesting)) {
            syntax = "arrays and objects nested deeper than " + std::to_string(kMaxJsonNesting);
            return false;
        }
        if (m_stack.empty()) {
            if (shape != Shape::Object) {
                notObject = true;
                return false;
            }
            static constexpr Rule root{"", Shape::Object, Field::None, false, Place::Root};
            m_stack.push_back({Place::Root, &root});
            return true;
        }
        const Rule* r = Next();
        if (r && (r->field == Field::SoftwareName || r->field == Field::SampleFile))
            return Identity(*r, {Found::Container});
        if (r && r->shape != shape) {
            Fail(Where() + (ElementOf(m_stack.back().place) ? "each value of " : "") + r->name + " must be " +
                 Expected(*r) + ", not " + (shape == Shape::Object ? "an object" : "an array"));
            r = nullptr;
        }
        if (!r) {
            m_stack.push_back({Place::Ignored, nullptr});
            return true;
        }
        switch (r->field) {
        case Field::Recording: m_doc.recordings.emplace_back().clientOriginKnown = false; break;
        case Field::LateRun: m_doc.recordings.back().lateRuns.emplace_back(); break;
        case Field::Skip: m_doc.recordings.back().skippedTicks.emplace_back(); break;
        case Field::Timing: m_doc.recordings.back().timing.emplace(); break;
        case Field::ButtonChange: m_doc.recordings.back().buttons.emplace_back(); break;
        case Field::WindowMove: m_doc.recordings.back().windowMoves.emplace_back(); break;
        case Field::Marker: m_doc.markers.emplace_back(); break;
        case Field::Event: m_doc.events.emplace_back(); break;
        case Field::Lsl: m_doc.recordings.back().lsl.emplace(); break;
        default: break;
        }
        m_stack.push_back({r->child, r});
        return true;
    }

    bool Close() {
        const Frame f = m_stack.back();
        m_stack.pop_back();
        if (f.place == Place::Ignored) return true;
        if (f.holder->items && f.elements != f.holder->items)
            Fail(Where() + f.holder->name + " must hold " + std::to_string(f.holder->items) + " numbers, not " +
                 std::to_string(f.elements));
        const std::span<const Rule> members = MembersOf(f.place);
        for (size_t k = 0; k < members.size(); ++k)
            if (members[k].required && !(f.seen & (1u << k))) {
                // Whose it is comes first: a document without our name is
                // another program's, whatever else it lacks.
                if (members[k].field == Field::SoftwareName || members[k].field == Field::SampleFile) continue;
                // Within an entry the entry counts as the place.
                m_stack.push_back(f);
                Fail(Where() + members[k].name + " is missing");
                m_stack.pop_back();
            }
        if (f.place == Place::Recording) {
            m_stack.push_back(f);
            CheckButtons(m_doc.recordings.back());
            CheckWindowMoves(m_doc.recordings.back());
            m_stack.pop_back();
        }
        return true;
    }

    // A recording's button changes against its lines and its state at the
    // start: each within the recording, in order, and each button going
    // down and up by turns.
    void CheckButtons(const RecordingEntry& r) {
        if (r.buttons.empty()) return;
        if (!r.buttonsAtStart) {
            Fail(Where() + "Buttons needs ButtonsAtStart");
            return;
        }
        unsigned held = *r.buttonsAtStart;
        int64_t previous = r.firstLine;
        for (size_t i = 0; i < r.buttons.size(); ++i) {
            const ButtonChange& b = r.buttons[i];
            const std::string which = "button change " + std::to_string(i + 1) + ": ";
            if (b.line < previous || b.line > r.firstLine + r.lineCount - 1) {
                Fail(Where() + which + "Line " + std::to_string(b.line) +
                     (b.line < previous ? " comes before the line of the change or start before it"
                                        : " is past the recording's last line"));
                return;
            }
            const unsigned bit = 1u << b.button;
            if (((held & bit) != 0) == b.down) {
                Fail(Where() + which + ButtonName(b.button) + (b.down ? " goes down" : " goes up") +
                     " while already " + (b.down ? "down" : "up"));
                return;
            }
            held ^= bit;
            previous = b.line;
        }
    }

    // A recording's window moves: each within its lines, after the one
    // before it (two moves at one line cannot both have mapped it).
    void CheckWindowMoves(const RecordingEntry& r) {
        int64_t previous = r.firstLine - 1;
        for (size_t i = 0; i < r.windowMoves.size(); ++i) {
            const int64_t line = r.windowMoves[i].line;
            if (line > previous && line <= r.firstLine + r.lineCount - 1) {
                previous = line;
                continue;
            }
            Fail(Where() + "window move " + std::to_string(i + 1) + ": Line " + std::to_string(line) +
                 (line <= previous ? (i == 0 ? " comes before the recording's first line"
                                             : " does not come after the line of the move before it")
                                   : " is past the recording's last line"));
            return;
        }
    }

    SidecarDocument& m_doc;
    std::string m_sampleFile;
    std::vector<Frame> m_stack;
};

}  // namespace

// ---- 4. LoadSidecar and the list of members -----------------------------------------

namespace {

// The members of the objects at `place` and of those inside them, depth first.
void AddMembers(Place place, const std::string& prefix, std::vector<SidecarMember>& out) {
    for (const Rule& r : MembersOf(place)) {
        const std::string path = prefix + r.name;
        out.push_back({path, r.required});
        if (r.shape == Shape::Object) {
            AddMembers(r.child, path + ".", out);
        } else if (r.shape == Shape::Array) {
            const Rule* element = ElementOf(r.child);
            if (element && element->shape == Shape::Object) AddMembers(element->child, path + "[].", out);
        }
    }
}

}  // namespace

std::vector<SidecarMember> SidecarMembers() {
    std::vector<SidecarMember> members;
    AddMembers(Place::Root, "", members);
    return members;
}

LoadedSidecar LoadSidecar(const std::string& sidecarPath, const std::string& sampleFileName) {
    LoadedSidecar out;
    auto result = [&](SidecarState state, const std::string& detail) {
        out.state = state;
        out.detail = detail;
        if (state != SidecarState::Ours) out.doc = SidecarDocument{};
        return out;
    };
    const RegularFile file = OpenRegularFile(sidecarPath);
    if (file.fd < 0) {
        if (file.error == ENOENT) return out;  // Missing
        if (file.error == ENXIO || file.error == EISDIR)
            return result(SidecarState::Foreign, sidecarPath + " is not a regular file");
        return result(SidecarState::Unreadable, sidecarPath + ": " + std::strerror(file.error));
    }
    if (file.size > kMaxSidecarBytes) {
        ::close(file.fd);
        return result(SidecarState::TooLarge, sidecarPath + " is larger than 64 MiB, the most a sidecar may hold");
    }
    if (file.size == 0) {
        ::close(file.fd);
        return result(SidecarState::Foreign, sidecarPath + " is empty, not JSON");
    }

    const std::string sampleName = ToValidUtf8(sampleFileName);
    SidecarEvents events(out.doc, sampleName);
    FileBuffer buffer(file.fd);
    std::istream in(&buffer);
    const bool parsed = Json::sax_parse(in, &events);
    // The parser takes a NUL byte for the end of its input: whatever follows
    // the document must be blanks.
    if (parsed)
        for (int c; (c = in.get()) != std::char_traits<char>::eof();)
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
                events.syntax = "bytes after the end of the document";
                break;
            }
    ::close(file.fd);

    if (buffer.Error())
        return result(SidecarState::Unreadable, sidecarPath + ": " + std::strerror(buffer.Error()));
    if (events.foreign) return result(SidecarState::Foreign, sidecarPath + " " + *events.foreign);
    if (events.syntax) {
        // Ours, damaged: our name in its first 4 KiB, no other sample file's.
        const std::string& head = buffer.Head();
        const size_t name = ValueAfter(head, "\"SoftwareName\"");
        const size_t sample = ValueAfter(head, "\"SampleFile\"");
        const std::optional<std::string> other = StringAt(head, sample);
        const bool ours = events.namesUs || StringAt(head, name) == kSoftwareName;
        if (ours && (!other || *other == sampleName))
            return result(SidecarState::Malformed, sidecarPath + " is this tool's sidecar, damaged: " + *events.syntax);
        return result(SidecarState::Foreign, sidecarPath + " is not JSON");
    }
    if (events.notObject) return result(SidecarState::Foreign, sidecarPath + " is not a JSON object");
    if (!events.namesUs) return result(SidecarState::Foreign, sidecarPath + " belongs to another program");
    if (!events.namesSampleFile) return result(SidecarState::Foreign, sidecarPath + " describes another sample file");
    if (events.error) return result(SidecarState::Malformed, sidecarPath + ": " + *events.error);
    out.doc.softwareName = kSoftwareName;
    return result(SidecarState::Ours, "");
}

}  // namespace qp
