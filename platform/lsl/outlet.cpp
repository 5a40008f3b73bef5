// The outlet: its sockets, its thread, and the queues it shares with the
// pusher.
//
//   1. creation: ports, the responder, the info documents
//   2. the pusher's side: PushSample, Deliver
//   3. the outlet's thread: poll, accept, datagrams, connections
//   4. a connection's request: fullinfo, shortinfo, streamfeed, refusals
//
// A connection goes through these phases:
//
//   Request   reading the request (at most 16 KiB, within 10 s)
//   Feeding   the answer and the test patterns, then samples from its
//             queue, a batch of at most 64 KiB at a time; what the inlet
//             sends is read and ignored; its end ends the connection.
//             Once the thread has written everything it had for the inlet,
//             the pusher sends new samples itself (a non-blocking send),
//             so a push wakes no thread; what the socket does not take
//             goes back to the thread, which sends it first
//   Closing   an answer is written, then the sending side is shut and the
//             connection closed when the peer ends (or after 5 s), so the
//             peer reads the whole answer
#include "outlet.h"

#include <netinet/tcp.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "clock.h"
#include "query.h"
#include "responder.h"
#include "socket_util.h"
#include "wire.h"

namespace lsl {

namespace {

constexpr std::size_t kMaxRequestBytes = 16 * 1024;
constexpr double kRequestSeconds = 10;
constexpr double kClosingSeconds = 5;
constexpr std::size_t kBatchBytes = 64 * 1024;
constexpr std::size_t kMaxDatagramBytes = 16 * 1024;
constexpr int kBacklog = 16;
constexpr int kMaxChannels = 1 << 20;

using SampleBytes = std::shared_ptr<const std::string>;

// One inlet's queue; the outlet's mutex guards it.
struct Consumer {
    std::deque<SampleBytes> queue;
    std::size_t bound = 1;
    int fd = -1;          // the inlet's socket (the session owns it)
    bool direct = false;  // the thread has sent everything: the pusher sends
    std::string rest;     // what the pusher's send left: the thread sends it first
};

struct Session {
    enum class Phase { Request, Feeding, Closing };
    UniqueFd fd;
    Phase phase = Phase::Request;
    std::string in;
    std::string out;
    std::size_t written = 0;
    double deadline = 0;
    bool peerEnded = false;
    bool sendShut = false;
    bool done = false;  // to be closed
    std::shared_ptr<Consumer> consumer;  // while feeding, unless it asked for no samples
};

std::string_view Trim(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

std::string NewUid() {
    unsigned char b[16] = {};
    std::size_t got = 0;
    while (got < sizeof b) {
        const ssize_t n = getrandom(b + got, sizeof b - got, 0);
        if (n > 0) got += static_cast<std::size_t>(n);
        else if (errno != EINTR) break;
    }
    b[6] = static_cast<unsigned char>((b[6] & 0x0F) | 0x40);  // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3F) | 0x80);  // variant 1
    static const char kHex[] = "0123456789abcdef";
    std::string uid;
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10) uid += '-';
        uid += kHex[b[i] >> 4];
        uid += kHex[b[i] & 15];
    }
    return uid;
}

std::string HostName() {
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return "localhost";
    return name;
}

std::optional<long long> WholeNumber(std::string_view s) {
    long long value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
    return value;
}

std::optional<bool> Flag(std::string_view s) {
    if (s == "1" || s == "true") return true;
    if (s == "0" || s == "false") return false;
    return std::nullopt;
}

// Sends what the socket takes now; the count sent (0 when it takes nothing
// or the connection failed: the thread finds that out and closes it).
std::size_t SendNow(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR) continue;
            break;
        }
        sent += static_cast<std::size_t>(n);
    }
    return sent;
}

// What an inlet asked for in its feed request's headers.
struct FeedRequest {
    std::optional<long long> maxBufferLength;
    std::optional<long long> valueSize;
    std::optional<long long> protocolVersion;
    bool ieeeFloats = true;
    bool subnormals = true;
};

// Header lines "Key: value ; comment", keys in any case; false when a value
// the feed depends on cannot be read.
bool ParseHeaders(std::string_view block, FeedRequest& request) {
    while (!block.empty()) {
        const auto end = block.find('\n');
        std::string_view line = block.substr(0, end);
        block = end == std::string_view::npos ? std::string_view{} : block.substr(end + 1);
        const auto colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string key(Trim(line.substr(0, colon)));
        std::string_view value = line.substr(colon + 1);
        value = Trim(value.substr(0, value.find(';')));
        std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
        if (key == "max-buffer-length" || key == "value-size" || key == "protocol-version") {
            const auto n = WholeNumber(value);
            if (!n) return false;
            (key == "max-buffer-length" ? request.maxBufferLength
             : key == "value-size"      ? request.valueSize
                                        : request.protocolVersion) = *n;
        } else if (key == "has-ieee754-floats" || key == "supports-subnormals") {
            const auto f = Flag(value);
            if (!f) return false;
            (key == "has-ieee754-floats" ? request.ieeeFloats : request.subnormals) = *f;
        }
    }
    return true;
}

}  // namespace

struct Outlet::State {
    StreamDescription description;
    StreamEndpoint endpoint;
    InfoFields fields;
    std::string shortInfo;
    std::string fullInfo;
    OutletOptions options;
    std::size_t bound = 1;

    UniqueFd listen;
    UniqueFd service;
    UniqueFd wake;
    std::shared_ptr<Responder> responder;
    Responder::Entry entry = 0;
    std::thread thread;
    std::atomic<bool> stop{false};

    // Guards the consumers and their queues; held for I/O only for the
    // pusher's non-blocking sends, which never wait.
    std::mutex mutex;
    std::vector<std::shared_ptr<Consumer>> consumers;
    std::atomic<std::size_t> consumerCount{0};
    std::atomic<std::uint64_t> dropped{0};

    std::vector<std::unique_ptr<Session>> sessions;  // the thread's only

    void Run();
    void Accept();
    void ServeDatagrams();
    void Read(Session& s);
    void Write(Session& s);
    void Refill(Session& s);
    void Handle(Session& s);
    void HandleFeed(Session& s, std::string_view requestLine, std::string_view headers);
    void Answer(Session& s, std::string text);
    void StartFeed(Session& s, std::string header, const FeedRequest& request);
    void Close(Session& s);
};

// ---- 1. creation

std::unique_ptr<Outlet> Outlet::Create(StreamDescription description, std::string& error, OutletOptions options,
                                       const Config& config) {
    if (description.name.empty()) {
        error = "a stream needs a name";
        return nullptr;
    }
    if (description.channelCount < 1 || description.channelCount > kMaxChannels) {
        error = "a stream has from 1 to " + std::to_string(kMaxChannels) + " channels";
        return nullptr;
    }
    if (!std::isfinite(description.nominalSrate) || description.nominalSrate < 0) {
        error = "the nominal rate is a number of samples per second, 0 or more";
        return nullptr;
    }
    auto state = std::make_unique<State>();
    state->options = options;
    state->bound = options.maxBuffered ? options.maxBuffered
                   : description.nominalSrate > 0
                       ? static_cast<std::size_t>(std::max(1.0, std::min(description.nominalSrate * 360, 1e9)))
                       : 36000;

    const std::uint32_t address = config.LoopbackOnly() ? INADDR_LOOPBACK : INADDR_ANY;
    state->service = NewSocket(SOCK_DGRAM);
    state->listen = NewSocket(SOCK_STREAM);
    state->wake = NewWakeFd();
    if (!state->service || !state->listen || !state->wake) {
        error = "no socket: " + ErrnoText(errno);
        return nullptr;
    }
    std::string why;
    state->endpoint.servicePort = BindInRange(state->service.Get(), address, config.basePort, config.portRange, why);
    if (!state->endpoint.servicePort) {
        error = "no service port: " + why;
        return nullptr;
    }
    const int on = 1;
    setsockopt(state->listen.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    state->endpoint.dataPort = BindInRange(state->listen.Get(), address, config.basePort, config.portRange, why);
    if (!state->endpoint.dataPort || ::listen(state->listen.Get(), kBacklog) != 0) {
        error = "no data port: " + (state->endpoint.dataPort ? ErrnoText(errno) : why);
        return nullptr;
    }
    state->responder = Responder::For(config, error);
    if (!state->responder) return nullptr;

    state->endpoint.uid = NewUid();
    state->endpoint.sessionId = config.sessionId;
    state->endpoint.hostname = HostName();
    state->endpoint.createdAt = LocalClock();
    state->description = std::move(description);
    state->fields = FieldsOf(state->description, state->endpoint);
    state->shortInfo = InfoXml(state->description, state->endpoint, InfoKind::Short);
    state->fullInfo = InfoXml(state->description, state->endpoint, InfoKind::Full);

    State* s = state.get();
    s->thread = std::thread(&State::Run, s);
    s->entry = s->responder->Add(s->fields, s->shortInfo);
    return std::unique_ptr<Outlet>(new Outlet(std::move(state)));
}

Outlet::Outlet(std::unique_ptr<State> state) : m_state(std::move(state)) {}

Outlet::~Outlet() {
    m_state->responder->Remove(m_state->entry);
    m_state->stop = true;
    Signal(m_state->wake.Get());
    m_state->thread.join();
}

const StreamDescription& Outlet::Description() const { return m_state->description; }
const StreamEndpoint& Outlet::Endpoint() const { return m_state->endpoint; }
std::string Outlet::ShortInfo() const { return m_state->shortInfo; }
std::string Outlet::FullInfo() const { return m_state->fullInfo; }
std::uint64_t Outlet::Dropped() const { return m_state->dropped.load(); }
std::size_t Outlet::Inlets() const { return m_state->consumerCount.load(); }

// ---- 2. the pusher's side

bool Outlet::PushSample(std::span<const double> values, double timestamp) {
    const StreamDescription& d = m_state->description;
    if (d.format != ChannelFormat::Double64 || values.size() != static_cast<std::size_t>(d.channelCount))
        return false;
    if (m_state->consumerCount.load() == 0) return true;
    std::string bytes;
    AppendSample(bytes, timestamp, values);
    Deliver(std::move(bytes));
    return true;
}

bool Outlet::PushChunk(std::span<const double> values, std::span<const double> timestamps) {
    const StreamDescription& d = m_state->description;
    const auto channels = static_cast<std::size_t>(d.channelCount);
    if (d.format != ChannelFormat::Double64 || values.size() != timestamps.size() * channels) return false;
    if (m_state->consumerCount.load() == 0 || timestamps.empty()) return true;
    std::vector<std::string> samples(timestamps.size());
    for (std::size_t i = 0; i < samples.size(); ++i)
        AppendSample(samples[i], timestamps[i], values.subspan(i * channels, channels));
    Deliver(std::move(samples));
    return true;
}

bool Outlet::PushSample(std::span<const std::string> values, double timestamp) {
    const StreamDescription& d = m_state->description;
    if (d.format != ChannelFormat::String || values.size() != static_cast<std::size_t>(d.channelCount)) return false;
    if (m_state->consumerCount.load() == 0) return true;
    std::string bytes;
    AppendSample(bytes, timestamp, values);
    Deliver(std::move(bytes));
    return true;
}

// Into every queue; a full one loses its oldest sample.
void Outlet::Deliver(std::string sample) {
    std::vector<std::string> one;
    one.push_back(std::move(sample));
    Deliver(std::move(one));
}

// An inlet whose thread has nothing left to send gets the samples at once,
// in one send; the rest wait in its queue for the thread, which is woken
// only then.
void Outlet::Deliver(std::vector<std::string> samples) {
    std::string joined;
    for (const std::string& s : samples) joined += s;
    std::vector<SampleBytes> shared;
    bool wake = false;
    {
        std::lock_guard lock(m_state->mutex);
        for (const auto& consumer : m_state->consumers) {
            if (consumer->direct) {
                const std::size_t sent = SendNow(consumer->fd, joined);
                if (sent == joined.size()) continue;
                consumer->direct = false;
                consumer->rest = joined.substr(sent);
                wake = true;
                continue;
            }
            if (shared.empty())
                for (std::string& s : samples) shared.push_back(std::make_shared<const std::string>(std::move(s)));
            for (const SampleBytes& sample : shared) {
                if (consumer->queue.size() >= consumer->bound) {
                    consumer->queue.pop_front();
                    m_state->dropped.fetch_add(1);
                }
                consumer->queue.push_back(sample);
            }
            wake = true;
        }
    }
    if (wake) Signal(m_state->wake.Get());
}

// ---- 3. the outlet's thread

void Outlet::State::Run() {
    std::vector<pollfd> fds;
    while (!stop) {
        double now = LocalClock();
        int timeout = -1;
        for (const auto& s : sessions) {
            if (s->phase == Session::Phase::Feeding && s->out.empty()) Refill(*s);
            if (s->phase != Session::Phase::Feeding) {
                const double left = std::max(0.0, s->deadline - now);
                const int ms = static_cast<int>(std::ceil(left * 1000));
                timeout = timeout < 0 ? ms : std::min(timeout, ms);
            }
        }
        fds.clear();
        fds.push_back({wake.Get(), POLLIN, 0});
        fds.push_back({listen.Get(), POLLIN, 0});
        fds.push_back({service.Get(), POLLIN, 0});
        for (const auto& s : sessions) {
            const bool reading = !s->peerEnded;
            const bool writing = s->written < s->out.size();
            fds.push_back({s->fd.Get(), static_cast<short>((reading ? POLLIN : 0) | (writing ? POLLOUT : 0)), 0});
        }
        if (poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
        if (fds[0].revents) Drain(wake.Get());
        const std::size_t polled = sessions.size();
        for (std::size_t i = 0; i < polled; ++i) {
            Session& s = *sessions[i];
            const short revents = fds[3 + i].revents;
            if (revents & (POLLIN | POLLHUP | POLLERR)) Read(s);
            const bool unsaid = s.phase == Session::Phase::Closing && !s.sendShut;
            if (!s.done && (s.written < s.out.size() || unsaid)) Write(s);
        }
        now = LocalClock();
        for (const auto& s : sessions) {
            if (s->phase != Session::Phase::Feeding && now >= s->deadline) s->done = true;
            if (s->done) Close(*s);
        }
        std::erase_if(sessions, [](const auto& s) { return s->done; });
        if (fds[2].revents) ServeDatagrams();
        if (fds[1].revents) Accept();
    }
    for (const auto& s : sessions) Close(*s);
    sessions.clear();
}

void Outlet::State::Accept() {
    for (;;) {
        UniqueFd fd(accept4(listen.Get(), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
        if (!fd) return;
        if (sessions.size() >= options.maxConnections) continue;  // closed at once
        const int on = 1;
        setsockopt(fd.Get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        auto s = std::make_unique<Session>();
        s->fd = std::move(fd);
        s->deadline = LocalClock() + kRequestSeconds;
        sessions.push_back(std::move(s));
    }
}

void Outlet::State::ServeDatagrams() {
    char packet[kMaxDatagramBytes + 1];
    for (;;) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n =
            recvfrom(service.Get(), packet, sizeof packet, MSG_TRUNC, reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (n < 0) return;
        const double t1 = LocalClock();
        if (static_cast<std::size_t>(n) > kMaxDatagramBytes) continue;
        const std::string_view text(packet, static_cast<std::size_t>(n));
        std::string answer;
        sockaddr_in to = from;
        if (const auto time = ParseTimeRequest(text)) {
            answer = TimeAnswer(*time, t1, LocalClock());
        } else if (const auto query = ParseShortinfoRequest(text)) {
            if (!Matches(query->query, fields)) continue;
            answer = ShortinfoAnswer(*query, shortInfo);
            to.sin_port = htons(query->returnPort);
        } else {
            continue;
        }
        (void)sendto(service.Get(), answer.data(), answer.size(), MSG_DONTWAIT, reinterpret_cast<const sockaddr*>(&to),
                     sizeof to);
    }
}

void Outlet::State::Read(Session& s) {
    char buffer[16 * 1024];
    for (;;) {
        const ssize_t n = recv(s.fd.Get(), buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) s.done = true;
            return;
        }
        if (n == 0) {
            s.peerEnded = true;
            // cut short, or an inlet that left; a peer that ended after its
            // request still gets the answer
            if (s.phase != Session::Phase::Closing || s.written >= s.out.size()) s.done = true;
            return;
        }
        if (s.phase != Session::Phase::Request) continue;  // read and ignored
        s.in.append(buffer, static_cast<std::size_t>(n));
        if (s.in.size() > kMaxRequestBytes) {
            s.done = true;
            return;
        }
        Handle(s);
        if (s.done) return;
    }
}

void Outlet::State::Write(Session& s) {
    while (s.written < s.out.size()) {
        const ssize_t n =
            send(s.fd.Get(), s.out.data() + s.written, s.out.size() - s.written, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK) s.done = true;
            return;
        }
        s.written += static_cast<std::size_t>(n);
    }
    // the next batch comes at the next turn, so that one busy inlet does not
    // keep the others waiting
    s.out.clear();
    s.written = 0;
    if (s.phase == Session::Phase::Closing && !s.sendShut) {
        shutdown(s.fd.Get(), SHUT_WR);
        s.sendShut = true;
        if (s.peerEnded) s.done = true;
    }
}

// The next batch of the inlet's queue into its output (which is empty, so
// everything before has been sent): what the pusher's send left first.
// With nothing left the pusher sends from now on.
void Outlet::State::Refill(Session& s) {
    if (!s.consumer) return;
    std::vector<SampleBytes> batch;
    {
        std::lock_guard lock(mutex);
        Consumer& c = *s.consumer;
        s.out = std::move(c.rest);
        c.rest.clear();
        std::size_t bytes = s.out.size();
        auto& queue = c.queue;
        while (!queue.empty() && (bytes == 0 || bytes + queue.front()->size() <= kBatchBytes)) {
            bytes += queue.front()->size();
            batch.push_back(std::move(queue.front()));
            queue.pop_front();
        }
        c.direct = bytes == 0;
    }
    for (const SampleBytes& sample : batch) s.out += *sample;
}

void Outlet::State::Close(Session& s) {
    s.done = true;
    if (!s.consumer) return;
    {
        std::lock_guard lock(mutex);
        std::erase(consumers, s.consumer);
        consumerCount.store(consumers.size());
    }
    s.consumer.reset();
}

// ---- 4. a connection's request

// Looks at what came so far; waits for more when the request is not complete.
void Outlet::State::Handle(Session& s) {
    const std::string_view in = s.in;
    const auto lineEnd = in.find('\n');
    if (lineEnd == std::string_view::npos) return;
    const std::string_view method = Trim(in.substr(0, lineEnd));
    const std::string_view rest = in.substr(lineEnd + 1);

    if (method == "LSL:fullinfo") return Answer(s, fullInfo);
    if (method == "LSL:shortinfo") {
        const auto queryEnd = rest.find('\n');
        if (queryEnd == std::string_view::npos) return;
        return Answer(s, Matches(Trim(rest.substr(0, queryEnd)), fields) ? shortInfo : std::string());
    }
    if (method == "LSL:streamfeed") return Answer(s, "LSL/110 505 Version not supported\r\n");
    if (method.substr(0, 15) == "LSL:streamfeed/") {
        // the headers end at an empty line
        std::size_t at = 0;
        for (;;) {
            const auto end = rest.find('\n', at);
            if (end == std::string_view::npos) return;
            if (Trim(rest.substr(at, end - at)).empty()) return HandleFeed(s, method, rest.substr(0, at));
            at = end + 1;
        }
    }
    s.done = true;  // not a request of LSL's
}

void Outlet::State::HandleFeed(Session& s, std::string_view requestLine, std::string_view headers) {
    // "LSL:streamfeed/<version> [<uid>]"
    std::string_view words = requestLine.substr(15);
    const auto space = words.find_first_of(" \t");
    const auto version = WholeNumber(words.substr(0, space));
    const std::string_view uid = space == std::string_view::npos ? std::string_view{} : Trim(words.substr(space));
    if (!version) {
        s.done = true;
        return;
    }
    if (*version < 110 || *version / 100 != 1) return Answer(s, "LSL/110 505 Version not supported\r\n");
    if (!uid.empty() && uid != endpoint.uid) return Answer(s, "LSL/110 404 Not found\r\n");
    FeedRequest request;
    if (!ParseHeaders(headers, request)) return Answer(s, "LSL/110 400 Bad request\r\n");
    // Protocol 1.10 (binary) or nothing: the portable format of 1.00 that
    // liblsl falls back to for other value sizes is not spoken here.
    const long long protocol = std::min<long long>(110, request.protocolVersion.value_or(*version));
    const bool numeric = description.format == ChannelFormat::Double64;
    if (protocol < 110 || !request.ieeeFloats || (numeric && request.valueSize.value_or(8) != 8))
        return Answer(s, "LSL/110 505 Version not supported\r\n");
    const bool suppress = numeric && !request.subnormals;
    std::string header = "LSL/110 200 OK\r\nUID: " + endpoint.uid +
                         "\r\nByte-Order: 1234\r\nSuppress-Subnormals: " + (suppress ? "1" : "0") +
                         "\r\nData-Protocol-Version: 110\r\n\r\n";
    StartFeed(s, std::move(header), request);
}

void Outlet::State::Answer(Session& s, std::string text) {
    s.phase = Session::Phase::Closing;
    s.out = std::move(text);
    s.written = 0;
    s.in.clear();
    s.deadline = LocalClock() + kClosingSeconds;
}

// The answer and the test patterns go out first; the queue starts now, so
// the inlet gets every sample pushed from here on.
void Outlet::State::StartFeed(Session& s, std::string header, const FeedRequest& request) {
    s.phase = Session::Phase::Feeding;
    s.out = std::move(header);
    s.written = 0;
    s.in.clear();
    AppendTestPatterns(s.out, description.format, description.channelCount);
    // liblsl's inlets ask for a length of 0 to check the connection only
    if (request.maxBufferLength && *request.maxBufferLength <= 0) return;
    auto consumer = std::make_shared<Consumer>();
    consumer->fd = s.fd.Get();
    consumer->bound = request.maxBufferLength
                          ? std::min(bound, static_cast<std::size_t>(*request.maxBufferLength))
                          : bound;
    std::lock_guard lock(mutex);
    consumers.push_back(consumer);
    consumerCount.store(consumers.size());
    s.consumer = std::move(consumer);
}

}  // namespace lsl
