// A stream's description and the "info" document that LSL programs exchange
// about it, written as liblsl writes it:
//
//   <?xml version="1.0"?>
//   <info>
//       <name>, <type>, <channel_count>, <channel_format>, <source_id>,
//       <nominal_srate>, <version> (1.10), <created_at>, <uid>,
//       <session_id>, <hostname>, <v4address>, <v4data_port>,
//       <v4service_port>, <v6address>, <v6data_port>, <v6service_port>
//       <desc> ... </desc>
//   </info>
//
// The short info (discovery answers, queries) carries an empty <desc />; the
// full info (the data port's LSL:fullinfo) carries the tree the outlet's
// owner filled. The v4address stays empty: a resolver takes the address the
// answer came from. The v6 fields are written (empty and 0) because liblsl
// refuses an info without them.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lsl {

enum class ChannelFormat { Double64, String };

// "double64", "string": the names in <channel_format>.
std::string_view FormatName(ChannelFormat format);

// An element of the <desc> tree: a name, a text and children in order.
// Names must be XML names (a letter or "_" first, then letters, digits, "_",
// "-", "."); another name throws std::invalid_argument.
class XmlElement {
public:
    explicit XmlElement(std::string name, std::string value = {});

    XmlElement& AppendChild(std::string name);
    XmlElement& AppendChildValue(std::string name, std::string value);
    void SetValue(std::string value) { m_value = std::move(value); }

    const std::string& Name() const { return m_name; }
    const std::string& Value() const { return m_value; }
    // The first child of that name, or null.
    const XmlElement* Child(std::string_view name) const;
    // A deque: references to children stay valid while more are added.
    const std::deque<XmlElement>& Children() const { return m_children; }

    // Appends the element as XML, indented by `depth` tabs.
    void Write(std::string& out, int depth) const;

private:
    std::string m_name;
    std::string m_value;
    std::deque<XmlElement> m_children;
};

// What the outlet's owner says about a stream.
struct StreamDescription {
    std::string name;  // not empty
    std::string type;
    int channelCount = 1;  // at least 1
    ChannelFormat format = ChannelFormat::Double64;
    double nominalSrate = 0;  // samples per second; 0: irregular
    std::string sourceId;
    XmlElement desc{"desc"};  // the owner fills it (channels, units, ...)
};

// What the outlet adds once its sockets are bound.
struct StreamEndpoint {
    std::string uid;
    std::string sessionId;
    std::string hostname;
    double createdAt = 0;  // LocalClock seconds
    std::uint16_t dataPort = 0;
    std::uint16_t servicePort = 0;
};

// The info's children with their texts, in document order (what queries
// compare against).
using InfoFields = std::vector<std::pair<std::string, std::string>>;
InfoFields FieldsOf(const StreamDescription& description, const StreamEndpoint& endpoint);

enum class InfoKind { Short, Full };
std::string InfoXml(const StreamDescription& description, const StreamEndpoint& endpoint, InfoKind kind);

// Text with &, <, > (and ") escaped for XML.
std::string XmlEscape(std::string_view text);

// A number as liblsl writes floating-point fields (16 significant digits,
// always with a point), independent of the locale.
std::string FormatDouble(double value);

}  // namespace lsl
