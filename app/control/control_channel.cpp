// The control channel: each request carried out and answered.
//
// Sections: serving; the requests, one function each; what the recorder
// tells.
#include "app/control/control_channel.h"

#include "app/common/grid_units.h"
#include "app/common/one_line.h"
#include "app/common/paths.h"
#include "app/common/utc_time.h"
#include "platform/ipc/line_server.h"

namespace qp {

using control::Command;
using control::ErrorReply;
using control::Json;
using control::OkReply;
using control::Request;

namespace {

const char* StateName(RecorderState state) {
    switch (state) {
    case RecorderState::NoTarget: return "no target";
    case RecorderState::TargetReady: return "ready";
    case RecorderState::Recording: return "recording";
    }
    return "no target";
}

// A message that goes on after a semicolon loses its own full stop.
std::string WithoutFinalStop(std::string text) {
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

template <class T>
Json OrNull(const std::optional<T>& value) {
    return value ? Json(*value) : Json(nullptr);
}

}  // namespace

// ---------------------------------------------------------------- serving

ControlChannel::ControlChannel(ipc::LineServer& server, Recorder& recorder, ControlHost& host)
    : m_server(server), m_recorder(recorder), m_host(host) {
    m_recorder.AddListener(this);
}

ControlChannel::~ControlChannel() {
    m_recorder.RemoveListener(this);
    m_server.Stop();
}

void ControlChannel::Start(std::function<void()> wakeInterface) {
    if (m_started) return;
    m_started = true;
    m_server.Start(std::move(wakeInterface));
}

bool ControlChannel::ClientsConnected() const { return m_server.Clients() > 0; }

void ControlChannel::Serve() {
    for (const ipc::Incoming& in : m_server.Take()) {
        if (in.kind == ipc::Incoming::Kind::TooLong)
            m_server.SendAndClose(in.client, control::TooLongReply(ipc::ServerLimits{}.maxLineBytes));
        else
            m_server.Send(in.client, Answer(in.text));
    }
}

std::string ControlChannel::Answer(std::string_view line) {
    auto parsed = control::ParseRequest(line);
    if (const auto* error = std::get_if<control::RequestError>(&parsed))
        return ErrorReply(error->id, error->message);
    const Request& request = std::get<Request>(parsed);
    // What changes something waits for a dialog the tool has open: it may
    // be about to do the same (the save dialog chooses a target).
    const bool changes = request.command != Command::Status && request.command != Command::Event;
    if (changes && m_host.DialogOpen())
        return ErrorReply(request.id, std::string("a dialog of the tool is open (the save dialog, a message box or the "
                                                  "about box): close it first; ") +
                                          control::CommandName(request.command) + " was not carried out");
    return Carry(request);
}

std::string ControlChannel::Carry(const Request& request) {
    switch (request.command) {
    case Command::Status: return Status(request);
    case Command::Period: return Period(request);
    case Command::Target: return Target(request);
    case Command::Start: return Start(request);
    case Command::Stop: return Stop(request);
    case Command::Event: return Event(request);
    case Command::Marker: return Marker(request);
    case Command::Quit: {
        // The reply goes out before the tool ends (the server writes what
        // is queued when it stops).
        std::string reply = OkReply(request.id);
        m_host.Close();
        return reply;
    }
    }
    return ErrorReply(request.id, "unknown command");
}

// ------------------------------------------------------------- the requests

std::string ControlChannel::Status(const Request& request) {
    m_recorder.Poll();  // a recording that ended by itself is over now
    const RecorderStatus s = m_recorder.Status();
    Json fields = Json::object();
    fields["state"] = StateName(s.state);
    fields["target"] = s.target.empty() ? Json(nullptr) : Json(s.target);
    fields["periodMs"] = s.periodMs;
    fields["fileLines"] = s.fileLines;
    fields["recording"] = s.state == RecorderState::Recording ? Json(m_recorder.LastRecording().entry) : Json(nullptr);
    if (s.state == RecorderState::Recording) fields["buttons"] = m_recorder.Buttons();
    return OkReply(request.id, fields);
}

std::string ControlChannel::Period(const Request& request) {
    m_recorder.Poll();
    if (m_recorder.State() == RecorderState::Recording)
        return ErrorReply(request.id, "recording: stop first (a recording keeps one period)");
    Json fields = Json::object();
    fields["periodMs"] = m_recorder.ApplyPeriod(request.periodMs);
    return OkReply(request.id, fields);
}

// As --output: a name taken from the tool's current folder, appended to,
// no ".txt" added, no question asked (the recorder refuses a sidecar of
// this tool).
std::string ControlChannel::Target(const Request& request) {
    m_recorder.Poll();
    if (m_recorder.State() == RecorderState::Recording)
        return ErrorReply(request.id, "recording: stop first (a recording keeps its file)");
    const std::string path = AbsolutePath(request.path, CurrentDirectory());
    // A refused path changes nothing: the target chosen before stays.
    const TargetChoice choice = m_recorder.ChooseTarget(path, OnRefusal::KeepTarget);
    const std::string oldClose =
        choice.oldClose ? "closing the previous target failed: " + OneLine(choice.oldClose->Message().GetString()) : "";
    if (choice.open) {
        std::string message = WithoutFinalStop(OneLine(choice.open->Message().GetString()));
        if (choice.oldClose) message += "; " + oldClose;
        const std::string kept = m_recorder.Status().target;
        if (choice.kept && !kept.empty()) return ErrorReply(request.id, message + "; the target is still " + kept);
        return ErrorReply(request.id, message + "; no target now");
    }
    const RecorderStatus s = m_recorder.Status();
    Json fields = Json::object();
    fields["target"] = s.target;
    fields["fileLines"] = s.fileLines;
    if (choice.endedHalfLine) fields["note"] = HalfLineEndedText(s.target);
    // Chosen, but without its sidecar: the script hears why, and that the
    // recordings into this file are counted afresh.
    if (const std::optional<std::string> problem = m_recorder.SidecarProblem())
        fields["sidecarError"] = OneLine(*problem) + " Recording numbers restart at 1 for this file.";
    // The new target is in use; the old one's close failing is still told.
    if (choice.oldClose) fields["warning"] = oldClose;
    return OkReply(request.id, fields);
}

std::string ControlChannel::Start(const Request& request) {
    StartOptions options;
    options.label = request.label;
    if (request.lines) options.lineLimit = static_cast<std::uint64_t>(*request.lines);
    // A trial of fixed length keeps the target for the next one.
    options.afterLimit = AfterStop::KeepTarget;
    switch (m_recorder.Start(options)) {
    case StartResult::Started: break;
    case StartResult::NoTarget:
        return ErrorReply(request.id, "no target: choose one first ({\"cmd\":\"target\",\"path\":...})");
    case StartResult::AlreadyRecording:
        return ErrorReply(request.id, "already recording (recording " +
                                          std::to_string(m_recorder.LastRecording().entry) + "): stop first");
    case StartResult::NoSource: return ErrorReply(request.id, "the pointer cannot be sampled here: nothing recorded");
    }
    const RecordingRecord r = m_recorder.LastRecording();
    Json fields = Json::object();
    fields["recording"] = r.entry;
    fields["firstLine"] = r.sampling.firstLine;
    fields["startDateTime"] = FormatUtc(static_cast<std::int64_t>(r.sampling.startUtcMs));
    return OkReply(request.id, fields);
}

std::string ControlChannel::Stop(const Request& request) {
    m_recorder.Poll();
    if (m_recorder.State() != RecorderState::Recording) return ErrorReply(request.id, "not recording");
    m_stopping = true;
    (void)m_recorder.Stop(StopReason::Command, AfterStop::KeepTarget);  // nothing to close: no error
    m_stopping = false;
    const RecordingRecord r = m_recorder.LastRecording();
    const auto lines = static_cast<std::int64_t>(r.sampling.lines);
    Json fields = Json::object();
    fields["recording"] = r.entry;
    fields["lineCount"] = lines;
    fields["lastLine"] = r.sampling.firstLine + lines - 1;
    return OkReply(request.id, fields);
}

std::string ControlChannel::Event(const Request& request) {
    const std::optional<EventNote> noted = m_recorder.NoteEvent(request.label);
    if (!noted) return ErrorReply(request.id, EventsFullText());
    const EventNote& note = *noted;
    Json fields = Json::object();
    fields["dateTime"] = FormatUtc(static_cast<std::int64_t>(note.utcMs));
    fields["recording"] = OrNull(note.entry);
    fields["line"] = OrNull(note.line);
    return OkReply(request.id, fields);
}

// Where a left click at the grid point would land: the nearest client pixel
// (the mapping of the samples turned round).
std::string ControlChannel::Marker(const Request& request) {
    const ClientPixel nearest = GridToClient(SamplePoint{request.gridX, request.gridY});
    const POINT pixel{nearest.x, nearest.y};
    const SIZE client = m_host.ClientSize();
    if (pixel.x < 0 || pixel.y < 0 || pixel.x >= client.cx || pixel.y >= client.cy)
        return ErrorReply(request.id, "grid point [" + Json(request.gridX).dump() + ", " + Json(request.gridY).dump() +
                                          "] is outside the window (client pixel " + std::to_string(pixel.x) + ", " +
                                          std::to_string(pixel.y) + ")");
    const MarkerColour colour = request.markerColour.value_or(m_host.ChosenColour());
    const std::optional<std::int64_t> placed = m_recorder.PlaceMarker(colour, pixel);
    if (!placed) return ErrorReply(request.id, WithoutFinalStop(MarkersFullText()));
    const std::int64_t utcMs = *placed;
    Json fields = Json::object();
    fields["dateTime"] = FormatUtc(utcMs);
    fields["colour"] = MarkerColourName(colour);
    fields["clientPixel"] = {pixel.x, pixel.y};
    fields["grid"] = {GridX(pixel.x), GridY(pixel.y)};
    return OkReply(request.id, fields);
}

// ------------------------------------------------------ what the recorder tells

// Every end but the one a client's stop asked for (its reply tells it): by
// itself, by the window's input, by the tool's end.
void ControlChannel::OnRecordingStopped(const RecordingRecord& record) {
    if (m_stopping) return;
    m_server.Broadcast(control::RecordingEndedNotice(record.entry, StopReasonText(record.reason),
                                                         static_cast<std::int64_t>(record.sampling.lines)));
}

// Every change, to every client: no reply is expected.
void ControlChannel::OnButtonChanged(int recording, const ButtonChange& change) {
    m_server.Broadcast(control::ButtonNotice(recording, change.line, ButtonName(change.button), change.down));
}

}  // namespace qp
