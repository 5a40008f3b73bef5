// The info documents: the exact short and full XML, escaping, the desc tree
// the owner fills, names refused, and the number format.
#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/lsl/stream_info.h"

namespace {

using lsl::InfoKind;
using lsl::StreamDescription;
using lsl::StreamEndpoint;
using lsl::XmlElement;

StreamDescription Mouse() {
    StreamDescription d;
    d.name = "Mouse <1> & co";
    d.type = "Position";
    d.channelCount = 2;
    d.nominalSrate = 1000;
    d.sourceId = "quill-1";
    return d;
}

StreamEndpoint Bound() {
    StreamEndpoint e;
    e.uid = "0f0e0d0c-0b0a-4908-8706-050403020100";
    e.sessionId = "default";
    e.hostname = "lab-pc";
    e.createdAt = 12345.5;
    e.dataPort = 16573;
    e.servicePort = 16572;
    return e;
}

const char* const kShortInfo =
    "<?xml version=\"1.0\"?>\n"
    "<info>\n"
    "\t<name>Mouse &lt;1&gt; &amp; co</name>\n"
    "\t<type>Position</type>\n"
    "\t<channel_count>2</channel_count>\n"
    "\t<channel_format>double64</channel_format>\n"
    "\t<source_id>quill-1</source_id>\n"
    "\t<nominal_srate>1000.0</nominal_srate>\n"
    "\t<version>1.10</version>\n"
    "\t<created_at>12345.5</created_at>\n"
    "\t<uid>0f0e0d0c-0b0a-4908-8706-050403020100</uid>\n"
    "\t<session_id>default</session_id>\n"
    "\t<hostname>lab-pc</hostname>\n"
    "\t<v4address></v4address>\n"
    "\t<v4data_port>16573</v4data_port>\n"
    "\t<v4service_port>16572</v4service_port>\n"
    "\t<v6address></v6address>\n"
    "\t<v6data_port>0</v6data_port>\n"
    "\t<v6service_port>0</v6service_port>\n"
    "\t<desc />\n"
    "</info>\n";

TEST(LslStreamInfo, ShortInfoIsTheWholeDocumentWithAnEmptyDesc) {
    StreamDescription d = Mouse();
    d.desc.AppendChildValue("manufacturer", "us");
    EXPECT_EQ(lsl::InfoXml(d, Bound(), InfoKind::Short), kShortInfo);
}

TEST(LslStreamInfo, FullInfoCarriesTheDescTree) {
    StreamDescription d = Mouse();
    auto& channels = d.desc.AppendChild("channels");
    for (const char* label : {"X", "Y"}) {
        auto& channel = channels.AppendChild("channel");
        channel.AppendChildValue("label", label);
        channel.AppendChildValue("unit", "grid");
    }
    d.desc.AppendChildValue("note", "a \"quoted\" <text>");
    d.desc.AppendChild("empty");
    const std::string full = lsl::InfoXml(d, Bound(), InfoKind::Full);
    std::string expected = kShortInfo;
    expected.replace(expected.find("\t<desc />\n"), 10,
                     "\t<desc>\n"
                     "\t\t<channels>\n"
                     "\t\t\t<channel>\n"
                     "\t\t\t\t<label>X</label>\n"
                     "\t\t\t\t<unit>grid</unit>\n"
                     "\t\t\t</channel>\n"
                     "\t\t\t<channel>\n"
                     "\t\t\t\t<label>Y</label>\n"
                     "\t\t\t\t<unit>grid</unit>\n"
                     "\t\t\t</channel>\n"
                     "\t\t</channels>\n"
                     "\t\t<note>a &quot;quoted&quot; &lt;text&gt;</note>\n"
                     "\t\t<empty />\n"
                     "\t</desc>\n");
    EXPECT_EQ(full, expected);
}

TEST(LslStreamInfo, StringStreamsAndIrregularRates) {
    StreamDescription d = Mouse();
    d.format = lsl::ChannelFormat::String;
    d.nominalSrate = 0;
    const auto fields = lsl::FieldsOf(d, Bound());
    auto field = [&](const char* name) {
        for (const auto& [n, v] : fields)
            if (n == name) return v;
        return std::string("<missing>");
    };
    EXPECT_EQ(field("channel_format"), "string");
    EXPECT_EQ(field("nominal_srate"), "0.0");
}

TEST(LslStreamInfo, ElementNamesMustBeXmlNames) {
    XmlElement root("desc");
    for (const char* good : {"channels", "_x", "a-b.c9", "Label"}) EXPECT_NO_THROW(root.AppendChild(good)) << good;
    for (const char* bad : {"", "9lives", "-x", "a b", "a<b", "xmlThing", "XML", "ä"})
        EXPECT_THROW(root.AppendChild(bad), std::invalid_argument) << bad;
}

TEST(LslStreamInfo, ChildrenStayWhereTheyWereWhileMoreAreAdded) {
    XmlElement root("desc");
    XmlElement& first = root.AppendChild("first");
    for (int i = 0; i < 100; ++i) root.AppendChild("more");
    first.AppendChildValue("still", "here");
    ASSERT_NE(root.Child("first"), nullptr);
    ASSERT_NE(root.Child("first")->Child("still"), nullptr);
    EXPECT_EQ(root.Child("first")->Child("still")->Value(), "here");
    EXPECT_EQ(root.Child("absent"), nullptr);
}

TEST(LslStreamInfo, NumbersAsLiblslReadsThem) {
    const std::pair<double, const char*> cases[] = {
        {0, "0.0"}, {100, "100.0"}, {0.5, "0.5"}, {1e-300, "1e-300"}, {12345.678901234567, "12345.67890123457"},
    };
    for (const auto& [value, text] : cases) EXPECT_EQ(lsl::FormatDouble(value), text);
}

}  // namespace
