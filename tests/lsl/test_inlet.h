// An LSL inlet of the tests' own: it speaks the protocol from the other side
// (discovery queries, the data port's requests, the feed's samples, time
// requests) with a time limit on every wait, so the outlet is checked against
// a second reading of the protocol rather than against its own code.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace lsltest {

// Whether the loopback is this process's only network interface (so that
// nothing a test sends leaves the machine); `why` says what is wrong.
bool PrivateNetwork(std::string& why);

// Datagrams: sends `packet` to `to`:`port` from a socket of its own and
// gathers what comes back to it until `count` came or `ms` passed.
std::vector<std::string> Exchange(const std::string& packet, const char* to, std::uint16_t port, std::size_t count,
                                  int ms = 3000);

// A discovery query with its return port and id filled in; the answers'
// XML (the id line checked and removed; answers with another id are
// returned as "<wrong id>").
std::vector<std::string> Resolve(const std::string& query, const char* to, std::uint16_t port, std::size_t count,
                                 int ms = 3000);

// Resolve for one stream through the loopback's LSL port (16571), asked
// again every 500 ms for up to 10 s: the answers of the first round that
// had any.
std::vector<std::string> ResolveOneOnLoopback(const std::string& query);

// The text of the first <name>...</name> in `xml`, or "<missing>".
std::string Field(std::string_view xml, std::string_view name);

// A TCP connection to 127.0.0.1:port; every read waits at most 5 s.
class Connection {
public:
    explicit Connection(std::uint16_t port, int receiveBuffer = 0);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    void Send(std::string_view bytes);
    void ShutdownWrite();
    // The next line without "\r\n"; "<nothing>" at the end or after 5 s.
    std::string ReadLine();
    // Exactly `n` bytes; false at the end or after 5 s.
    bool Read(std::size_t n, std::string& out);
    // Everything until the peer closes (at most 5 s).
    std::string ReadToEnd();

private:
    int Fill();
    int m_fd = -1;
    std::string m_in;
    std::size_t m_at = 0;  // bytes of m_in read already
};

struct Sample {
    double timestamp = 0;
    std::vector<double> numbers;
    std::vector<std::string> texts;
};

// A stream feed as liblsl's inlet asks for it.
class Feed {
public:
    enum class Format { Double64, String };
    // Sends the request with these headers (the ones liblsl sends, with
    // Max-Buffer-Length as given, unless `headers` replaces them).
    Feed(std::uint16_t port, const std::string& uid, Format format, int channels, int maxBufferLength = 1000000,
         int receiveBuffer = 0);

    // The status line and headers of the answer (keys in lower case).
    const std::string& Status() const { return m_status; }
    const std::map<std::string, std::string>& Headers() const { return m_headers; }

    // The next sample; false at the end, on a malformed one, or after 5 s.
    bool Next(Sample& sample);
    Connection& Socket() { return m_connection; }

private:
    Connection m_connection;
    Format m_format;
    int m_channels;
    std::string m_status;
    std::map<std::string, std::string> m_headers;
};

}  // namespace lsltest
