// The control channel: requests that come in on the socket (the line
// server of platform/ipc) carried out on the interface thread, against the
// recorder. The window shows what the recorder tells it (the period and
// target edits, a marker drawn, the trail of a recording started); the
// channel asks the window only what the window alone knows (ControlHost).
//
//   listener thread    reads lines, queues them, wakes the interface thread
//   interface thread   Serve: each line parsed (control_protocol.h), carried
//                      out and answered, in order; a recording that ends
//                      other than by a client's `stop` is told to every
//                      client (the `stop` reply tells its own), and so is
//                      every button change while recording
//
// What each request may do, by the recorder's state and the window:
//
//   request   no target        ready            recording        a dialog open
//   status    answers          answers          answers          answers
//   period    applied          applied          "stop first"     refused
//   target    chosen           chosen           "stop first"     refused
//   start     "no target"      starts           "already..."     refused
//   stop      "not recording"  "not recording"  stops            refused
//   event     noted (held)     noted            noted, its line  noted
//   marker    placed (held)    placed           placed           refused
//   quit      ends the tool    ends the tool    ends the tool    refused
//
// "held": kept for the next target's sidecar, as markers are.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "app/common/marker_colour.h"
#include "app/control/control_protocol.h"
#include "app/recording/recorder.h"
#include "platform/base/types.h"

namespace ipc {
class LineServer;
}

namespace qp {

// What only the window knows, for the channel (the main dialog's side).
// Every change a request asks for goes to the recorder, which tells the
// window what happened as it tells every listener.
class ControlHost {
public:
    virtual ~ControlHost() = default;
    // A modal window of the tool is open (the save dialog, a message box,
    // the about box): requests that change something wait for it.
    virtual bool DialogOpen() = 0;
    // The client area's size, where a left click can land.
    virtual SIZE ClientSize() = 0;
    // The colour the colour buttons chose.
    virtual MarkerColour ChosenColour() = 0;
    // Ends the tool as "Close" does.
    virtual void Close() = 0;
};

class ControlChannel : private RecorderListener {
public:
    // Both outlive the channel; the server is bound and not yet started.
    ControlChannel(ipc::LineServer& server, Recorder& recorder, ControlHost& host);
    // Ends the server's thread (what is queued still goes out) and removes
    // its socket file.
    ~ControlChannel();
    ControlChannel(const ControlChannel&) = delete;
    ControlChannel& operator=(const ControlChannel&) = delete;

    // Starts serving: the listener thread runs and calls `wakeInterface`
    // whenever requests came in; the interface thread then calls Serve.
    void Start(std::function<void()> wakeInterface);
    // Whether a client is connected: failures are then told on stderr, as
    // in an unattended run, never in a box that waits for a person.
    bool ClientsConnected() const;

    // Answers every request queued, in order (on a wake-up).
    void Serve();
    // The reply to one request line.
    std::string Answer(std::string_view line);

private:
    std::string Carry(const control::Request& request);
    std::string Status(const control::Request& request);
    std::string Period(const control::Request& request);
    std::string Target(const control::Request& request);
    std::string Start(const control::Request& request);
    std::string Stop(const control::Request& request);
    std::string Event(const control::Request& request);
    std::string Marker(const control::Request& request);

    void OnRecordingStopped(const RecordingRecord& record) override;
    void OnButtonChanged(int recording, const ButtonChange& change) override;

    ipc::LineServer& m_server;
    Recorder& m_recorder;
    ControlHost& m_host;
    bool m_started = false;
    bool m_stopping = false;  // a client's stop is ending the recording
};

}  // namespace qp
