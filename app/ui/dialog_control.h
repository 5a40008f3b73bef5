// The control channel run against the main dialog: the channel carries the
// requests out on the recorder and asks the dialog's window only what it
// alone knows (ControlHost); its requests are served on the interface
// thread, which the channel's listener wakes.
#pragma once

#include "app/control/control_channel.h"

class CquillPath1_v1Dlg;

namespace qp {

class DialogControl : private ControlHost {
public:
    // All three outlive it; the server is bound and not yet started.
    DialogControl(ipc::LineServer& server, Recorder& recorder, CquillPath1_v1Dlg& dialog);
    // Stops serving; the channel's last notices go out.
    ~DialogControl() override;
    DialogControl(const DialogControl&) = delete;
    DialogControl& operator=(const DialogControl&) = delete;

    // Starts serving, once the dialog is up.
    void Start();
    // Whether a script is connected.
    bool ClientsConnected() const { return m_channel.ClientsConnected(); }

private:
    bool DialogOpen() override;
    SIZE ClientSize() override;
    MarkerColour ChosenColour() override;
    void Close() override;

    CquillPath1_v1Dlg& m_dialog;
    Recorder& m_recorder;
    ControlChannel m_channel;
    int m_wake = 0;  // the wake handler that serves the channel
};

}  // namespace qp
