// The application object: runs the main dialog modally and ends with it.
#pragma once

#include <optional>

#include "app/analysis/replay.h"
#include "app/cli/command_line.h"
#include "platform/win/application.h"

class CDialog;
namespace ipc {
class LineServer;
}

class CquillPath1_v1App : public CWinAppEx {
public:
    CquillPath1_v1App();
    BOOL InitInstance() override;
    // Runs `dlg` modally as the main window: the owner of every dialog and
    // message box opened while it is up, which are modal over it.
    INT_PTR RunMainDialog(CDialog& dlg);

    // The command line's options, given by main before the application
    // starts (defaults when the program had none).
    void SetOptions(const qp::CommandLineOptions& options) { m_options = options; }
    const qp::CommandLineOptions& Options() const { return m_options; }

    // The control channel's socket (--control), bound by main before the
    // application starts; null without one. It outlives the application.
    void SetControlServer(ipc::LineServer* server) { m_controlServer = server; }

    // Replay mode: the recordings to show instead of a new recording.
    void SetReplay(qp::ReplayData replay) { m_replay = std::move(replay); }

    // The program's exit status: 0, or 1 when a file or recording failed
    // (an unattended run that failed, a target that would not close).
    int ExitInstance() override { return m_nExitCode; }

private:
    int m_nExitCode = 0;
    qp::CommandLineOptions m_options;
    std::optional<qp::ReplayData> m_replay;
    ipc::LineServer* m_controlServer = nullptr;
};

extern CquillPath1_v1App theApp;
