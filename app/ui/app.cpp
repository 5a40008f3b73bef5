#include "app/ui/app.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/common/version.h"
#include "app/lsl/publisher.h"
#include "app/lsl/stream_setup.h"
#include "app/recording/recorder.h"
#include "app/ui/dialog_control.h"
#include "app/ui/main_dialog.h"
#include "app/ui/replay_dialog.h"
#include "res/resources.h"

CquillPath1_v1App::CquillPath1_v1App() : CWinAppEx(TRUE, QP_PROGRAM_NAME) {
    // Dialogs, the icon, the grid bitmap and the strings come from this table.
    win::UseResources(&res::Table());
}

BOOL CquillPath1_v1App::InitInstance() {
    INITCOMMONCONTROLSEX icc{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    CWinAppEx::InitInstance();
    AfxEnableControlContainer();
    // A profile key is named, but nothing is stored under it.
    SetRegistryKey("로컬 응용 프로그램 마법사에서 생성된 응용 프로그램");

    if (m_replay) {
        // Replay mode: the same window shows recordings of a file.
        qp::CReplayDlg replay(*m_replay, m_options.speed.value_or(1.0));
        RunMainDialog(replay);
        return FALSE;
    }
    // The streams outlive the recorder, which feeds them to its end.
    std::unique_ptr<qp::LslPublisher> streams;
    if (m_options.lsl) {
        char host[256] = {};
        if (gethostname(host, sizeof host - 1) != 0) host[0] = '\0';
        const std::string key = m_options.control ? *m_options.control : m_options.output.value_or("");
        std::string error;
        streams = qp::LslPublisher::Create(m_options.Period(), qp::TrajectorySourceId(getuid(), host, key), error);
        if (!streams) {
            std::fprintf(stderr, "%s: --lsl: %s\n", program_invocation_short_name, error.c_str());
            m_nExitCode = 1;
            return FALSE;
        }
    }
    // The application owns the recording and the control channel; the
    // dialog drives the one and never sees the other. The channel ends
    // before the dialog: its last notices go out, then the socket file goes.
    qp::Recorder recorder;
    if (streams) {
        recorder.UseLineStream(streams.get());
        recorder.AddListener(streams.get());
    }
    std::optional<qp::DialogControl> control;
    CquillPath1_v1Dlg dlg(recorder, [&control] { return control && control->ClientsConnected(); });
    dlg.SetCommandLine(m_options);
    if (m_controlServer) {
        control.emplace(*m_controlServer, recorder, dlg);
        dlg.WhenUp([&control] { control->Start(); });
    }
    RunMainDialog(dlg);
    // A target file still open is closed now; when that fails (told on
    // stderr), or an unattended run failed, the tool's exit status is 1.
    const bool closed = dlg.CloseTargetAtExit();
    m_nExitCode = closed && !dlg.UnattendedRunFailed() ? 0 : 1;
    control.reset();
    return FALSE;
}

INT_PTR CquillPath1_v1App::RunMainDialog(CDialog& dlg) {
    m_pMainWnd = &dlg;
    const INT_PTR result = dlg.DoModal();
    m_pMainWnd = nullptr;
    return result;
}
