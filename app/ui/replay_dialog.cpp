// The replay dialog.
//
// Sections: construction, start and the frame; the replay's timer, the right
// button and the markers; drawing (markers, paths, chart, readout); the
// snapshot.
#include "app/common/version.h"
#include "app/ui/replay_dialog.h"

#include <cmath>
#include <optional>
#include <ostream>

#include "platform/backend/headless.h"
#include "platform/file/replace_file.h"
#include "platform/win/paint_dc.h"
#include "platform/win/resource_table.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "scope/oscope_ctrl.h"

namespace qp {

namespace {

POINT PixelOf(const SamplePoint& p) {
    const ClientPixel c = GridToClient(p);
    return POINT{c.x, c.y};
}

double Now() { return static_cast<double>(GetTickCount()); }

}  // namespace

// --------------------------------------------------- construction and start

CReplayDlg::CReplayDlg(const ReplayData& data, double speed, Pace pace)
    : CDialog(IDD_QUILLPATH1_V1_DIALOG), m_data(data), m_pace(pace), m_player(data.recordings, speed) {}

void CReplayDlg::DoDataExchange(CDataExchange* dx) {
    CDialog::DoDataExchange(dx);
    m_view.Exchange(dx);
}

BEGIN_MESSAGE_MAP(CReplayDlg, CDialog)
    ON_WM_SYSCOMMAND()
    ON_WM_PAINT()
    ON_WM_QUERYDRAGICON()
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_WM_LBUTTONDOWN()
    ON_WM_RBUTTONDOWN()
    ON_BN_CLICKED(IDC_MARKER_RED, OnClickedMarkerRed)
    ON_BN_CLICKED(IDC_MARKER_GREEN, OnClickedMarkerGreen)
    ON_BN_CLICKED(IDC_MARKER_BLUE, OnClickedMarkerBlue)
END_MESSAGE_MAP()

BOOL CReplayDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_view.Create();
    // Nothing here records: the controls that would are off.
    for (int id : {IDC_APPLY_SETTINGS, IDC_EDIT_PERIOD})
        if (CWnd* item = GetDlgItem(id)) item->EnableWindow(FALSE);
    m_view.m_strTargetLocation = m_data.file.c_str();
    if (!m_data.recordings.empty()) m_view.m_nPlotPeriod = static_cast<UINT>(m_data.recordings.front().periodMs);
    UpdateData(FALSE);
    // The first tick comes after the first paint: markers drawn before it
    // would be painted over.
    if (m_pace == Pace::Recorded) SetTimer(kReplayTimer, 1, nullptr);
    return TRUE;
}

void CReplayDlg::OnSysCommand(UINT nID, LPARAM lParam) {
    if (!m_view.SystemCommand(nID)) CDialog::OnSysCommand(nID, lParam);
}

void CReplayDlg::OnPaint() {
    if (!m_view.PaintIconic()) CDialog::OnPaint();
}

HCURSOR CReplayDlg::OnQueryDragIcon() { return m_view.DragIcon(); }

void CReplayDlg::OnDestroy() {
    CDialog::OnDestroy();
    m_view.Destroy();
}

// ------------------------- the replay's timer, the right button, the markers

void CReplayDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kReplayTimer) {
        CDialog::OnTimer(nIDEvent);
        return;
    }
    const double now = Now();
    if (!m_player.Started()) {
        DrawMarkers();
        m_player.Start(now);
    }
    Show(m_player.Due(now));
    ArmTimer();
}

// One tick at the next due point; none when paused or at the end.
void CReplayDlg::ArmTimer() {
    const std::optional<double> due = m_player.NextDueMs();
    if (!due) {
        KillTimer(kReplayTimer);
        return;
    }
    const double wait = std::ceil(*due - Now());
    SetTimer(kReplayTimer, wait < 1.0 ? 1u : static_cast<UINT>(std::min(wait, 2147483647.0)), nullptr);
}

// The right button pauses and resumes; it starts no recording here.
void CReplayDlg::OnRButtonDown(UINT nFlags, CPoint point) {
    if (m_player.Started() && !m_player.Finished()) {
        if (m_player.Paused()) {
            m_player.Resume(Now());
            ArmTimer();
        } else {
            m_player.Pause(Now());
            KillTimer(kReplayTimer);
        }
    }
    CDialog::OnRButtonDown(nFlags, point);
}

// A left click puts a marker on the grid, as in the main dialog; nothing
// keeps it.
void CReplayDlg::OnLButtonDown(UINT nFlags, CPoint point) {
    m_view.DrawMarker(m_markerColour, point);
    CDialog::OnLButtonDown(nFlags, point);
}

// ------------------------------------------- markers, paths, chart, readout

void CReplayDlg::DrawMarkers() {
    for (const MarkerEntry& m : m_data.markers)
        m_view.DrawMarker(MarkerColourNamed(m.colour), POINT{m.clientPixel[0], m.clientPixel[1]});
}

void CReplayDlg::Show(const std::vector<ReplayStep>& steps) {
    if (steps.empty()) return;
    for (const ReplayStep& s : steps) {
        const POINT p = PixelOf(m_data.recordings[s.recording].points[s.point]);
        // A recording's path starts at its first point.
        if (s.point > 0) m_view.ExtendTrail(p);
        else m_view.StartTrail(p);
    }
    Feed(steps);
}

void CReplayDlg::Feed(const std::vector<ReplayStep>& steps) {
    if (steps.empty()) return;
    for (const ReplayStep& s : steps) {
        const SamplePoint& p = m_data.recordings[s.recording].points[s.point];
        m_view.AddToChart(p.x, p.y);
    }
    const ReplayStep& last = steps.back();
    const ReplayRecording& recording = m_data.recordings[last.recording];
    m_view.m_dCursorX = recording.points[last.point].x;
    m_view.m_dCursorY = recording.points[last.point].y;
    m_view.m_nPlotPeriod = static_cast<UINT>(recording.periodMs);
    UpdateData(FALSE);
}

void CReplayDlg::FeedAll() {
    std::vector<ReplayStep> all;
    for (size_t r = 0; r < m_data.recordings.size(); ++r)
        for (size_t i = 0; i < m_data.recordings[r].points.size(); ++i) all.push_back({r, i});
    // The chart keeps and shows no more than its history: older points would
    // only be scrolled out again. A few more than it keeps leave the same
    // picture and the same histories as all of them.
    const size_t keep = m_view.m_pScope ? m_view.ChartHistory() + 2 : all.size();
    if (all.size() > keep) all.erase(all.begin(), all.end() - std::ptrdiff_t(keep));
    Feed(all);
}

void CReplayDlg::DrawMarkersAndPaths() {
    DrawMarkers();
    std::vector<POINT> pixels;
    for (const ReplayRecording& r : m_data.recordings) {
        pixels.clear();
        for (const SamplePoint& p : r.points) pixels.push_back(PixelOf(p));
        m_view.DrawTrail(pixels);
    }
}

// ------------------------------------------------------------- the snapshot

gdi::PngStatus CReplayDlg::EncodeClientPng(std::vector<unsigned char>& png) {
    CRect client;
    GetClientRect(&client);
    CClientDC dc(this);
    CDC memory;
    CBitmap picture;
    if (!memory.CreateCompatibleDC(&dc) || !picture.CreateCompatibleBitmap(&dc, client.Width(), client.Height()))
        return {"no memory for the picture"};
    HBITMAP old = memory.SelectObject(&picture);
    memory.BitBlt(0, 0, client.Width(), client.Height(), &dc, 0, 0, SRCCOPY);
    memory.SelectObject(old);
    return gdi::EncodePng(static_cast<HBITMAP>(picture), gdi::PngAlpha::None, png);
}

namespace {

// The snapshot may not replace the file it shows, nor that file's sidecar,
// under any of their names (hard and symbolic links included).
std::optional<std::string> ClashWithRecording(const ReplayData& data, const std::string& pngPath) {
    if (file::SameFile(pngPath, data.file))
        return "the snapshot " + pngPath + " and the sample file " + data.file + " are the same file";
    const std::string sidecar = SidecarPathFor(data.file);
    if (file::SameFile(pngPath, sidecar))
        return "the snapshot " + pngPath + " and the sidecar " + sidecar + " of " + data.file + " are the same file";
    return std::nullopt;
}

}  // namespace

int RunSnapshot(const ReplayData& data, const std::string& pngPath, std::ostream& err, int scale) {
    file::FileReplacement out;
    if (file::ReplaceResult e = out.Begin(pngPath)) {
        err << QP_PROGRAM_NAME ": " << e->Message() << "\n";
        return 1;
    }
    return RunSnapshot(data, out, err, scale);
}

int RunSnapshot(const ReplayData& data, file::FileReplacement& out, std::ostream& err, int scale) {
    auto fail = [&](const std::string& why) {
        out.Abandon();
        err << QP_PROGRAM_NAME ": " << why << "\n";
        return 1;
    };
    if (std::optional<std::string> clash = ClashWithRecording(data, out.Path()))
        return fail(*clash + "; nothing was written");

    // The whole window system in memory: no display is opened. The snapshot
    // runs before (or without) the application object, so it installs the
    // tool's resources itself. A screen of 1920 x 1080 logical pixels at the
    // scale asked for, whatever the desktop's scale is.
    win::UseResources(&res::Table());
    scale = gdi::ClampScale(scale);
    backend::HeadlessBackend screen(1920 * scale, 1080 * scale, scale);
    CReplayDlg dlg(data, 1.0, CReplayDlg::Pace::AllAtOnce);
    std::vector<unsigned char> png;
    gdi::PngStatus encoded{"the window did not open"};
    // Each step runs once everything before it is painted: the chart and the
    // readout first, then the drawing straight onto the client area on top.
    screen.Step([&] { dlg.FeedAll(); });
    screen.Step([&] {
        dlg.DrawMarkersAndPaths();
        encoded = dlg.EncodeClientPng(png);
        dlg.EndDialog(IDOK);
    });
    dlg.DoModal();
    if (!encoded) return fail(out.Path() + ": " + encoded.error);
    if (file::ReplaceResult e = out.Write(png.data(), png.size())) return fail(e->Message());
    if (file::ReplaceResult e = out.Commit()) return fail(e->Message());
    return 0;
}

}  // namespace qp
