#include "app/ui/dialog_control.h"

#include "app/ui/main_dialog.h"
#include "platform/win/wake.h"

namespace qp {

DialogControl::DialogControl(ipc::LineServer& server, Recorder& recorder, CquillPath1_v1Dlg& dialog)
    : m_dialog(dialog), m_recorder(recorder), m_channel(server, recorder, *this) {}

DialogControl::~DialogControl() {
    if (m_wake) win::RemoveWakeHandler(m_wake);
}

void DialogControl::Start() {
    if (m_wake) return;
    m_wake = win::AddWakeHandler([this] { m_channel.Serve(); });
    m_channel.Start(win::InterfaceWaker());
}

// A modal window of the tool disables the main window while it is open.
bool DialogControl::DialogOpen() { return IsWindow(m_dialog.GetSafeHwnd()) && !m_dialog.IsWindowEnabled(); }

SIZE DialogControl::ClientSize() {
    CRect client;
    m_dialog.GetClientRect(&client);
    return SIZE{client.Width(), client.Height()};
}

MarkerColour DialogControl::ChosenColour() { return m_dialog.ChosenColour(); }

// "Close" once the request's reply is on its way. The period edit shows the
// period in force again, so nothing typed into it halts the end with a
// question.
void DialogControl::Close() {
    m_dialog.View().m_nPlotPeriod = static_cast<UINT>(m_recorder.PeriodMs());
    m_dialog.UpdateData(FALSE);
    m_dialog.PostMessage(WM_COMMAND, IDOK, 0);
}

}  // namespace qp
