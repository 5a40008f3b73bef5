#include "stream_info.h"

#include <charconv>
#include <stdexcept>

namespace lsl {

namespace {

bool IsXmlName(std::string_view name) {
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; };
    if (name.empty() || !letter(name[0])) return false;
    for (char c : name)
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '-' && c != '.') return false;
    // "xml" in any case is reserved as a name's start
    return !(name.size() >= 3 && (name[0] | 32) == 'x' && (name[1] | 32) == 'm' && (name[2] | 32) == 'l');
}

void Indent(std::string& out, int depth) { out.append(static_cast<std::size_t>(depth), '\t'); }

}  // namespace

std::string_view FormatName(ChannelFormat format) {
    return format == ChannelFormat::String ? "string" : "double64";
}

XmlElement::XmlElement(std::string name, std::string value) : m_name(std::move(name)), m_value(std::move(value)) {
    if (!IsXmlName(m_name)) throw std::invalid_argument("not an XML element name: \"" + m_name + "\"");
}

XmlElement& XmlElement::AppendChild(std::string name) { return m_children.emplace_back(std::move(name)); }

XmlElement& XmlElement::AppendChildValue(std::string name, std::string value) {
    return m_children.emplace_back(std::move(name), std::move(value));
}

const XmlElement* XmlElement::Child(std::string_view name) const {
    for (const XmlElement& child : m_children)
        if (child.m_name == name) return &child;
    return nullptr;
}

// <name />, <name>text</name>, or the children on lines of their own:
//   <name>
//       <child>...</child>
//   </name>
void XmlElement::Write(std::string& out, int depth) const {
    Indent(out, depth);
    out += '<';
    out += m_name;
    if (m_children.empty()) {
        if (m_value.empty()) {
            out += " />\n";
            return;
        }
        out += '>';
        out += XmlEscape(m_value);
    } else {
        out += ">";
        out += XmlEscape(m_value);
        out += '\n';
        for (const XmlElement& child : m_children) child.Write(out, depth + 1);
        Indent(out, depth);
    }
    out += "</";
    out += m_name;
    out += ">\n";
}

std::string XmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

std::string FormatDouble(double value) {
    char buffer[64];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 16);
    std::string text(buffer, ec == std::errc() ? end : buffer);
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";  // n: nan, inf
    return text;
}

InfoFields FieldsOf(const StreamDescription& d, const StreamEndpoint& e) {
    return {
        {"name", d.name},
        {"type", d.type},
        {"channel_count", std::to_string(d.channelCount)},
        {"channel_format", std::string(FormatName(d.format))},
        {"source_id", d.sourceId},
        {"nominal_srate", FormatDouble(d.nominalSrate)},
        {"version", "1.10"},
        {"created_at", FormatDouble(e.createdAt)},
        {"uid", e.uid},
        {"session_id", e.sessionId},
        {"hostname", e.hostname},
        {"v4address", ""},
        {"v4data_port", std::to_string(e.dataPort)},
        {"v4service_port", std::to_string(e.servicePort)},
        {"v6address", ""},
        {"v6data_port", "0"},
        {"v6service_port", "0"},
    };
}

std::string InfoXml(const StreamDescription& d, const StreamEndpoint& e, InfoKind kind) {
    std::string out = "<?xml version=\"1.0\"?>\n<info>\n";
    for (const auto& [name, value] : FieldsOf(d, e)) {
        // empty fields as liblsl writes them: an element with an empty text
        out += '\t';
        out += '<' + name + '>' + XmlEscape(value) + "</" + name + ">\n";
    }
    // Always named desc, whatever the owner named the tree's root.
    if (kind == InfoKind::Full && !d.desc.Children().empty()) {
        out += "\t<desc>\n";
        for (const XmlElement& child : d.desc.Children()) child.Write(out, 2);
        out += "\t</desc>\n";
    } else {
        out += "\t<desc />\n";
    }
    out += "</info>\n";
    return out;
}

}  // namespace lsl
