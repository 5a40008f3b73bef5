// The main dialog in review mode.
//
// Sections: construction and start; the replay's timer and the right button;
// drawing (markers, paths, chart, readout); the snapshot.
#include "app/review_dialog.h"

#include <cmath>
#include <optional>
#include <ostream>

#include "app/grid_drawing.h"
#include "platform/backend/headless.h"
#include "platform/file/replace_file.h"
#include "platform/win/paint_dc.h"
#include "platform/win/resource_table.h"
#include "res/resource_ids.h"
#include "res/resources.h"
#include "scope/oscope_ctrl.h"

namespace {

POINT PixelOf(const qp::SamplePoint& p) {
    const qp::ClientPixel c = qp::GridToClient(p);
    return POINT{c.x, c.y};
}

double Now() { return static_cast<double>(GetTickCount()); }

}  // namespace

// --------------------------------------------------- construction and start

CReviewDlg::CReviewDlg(const qp::ReviewData& data, double speed, Pace pace)
    : m_data(data), m_pace(pace), m_player(data.recordings, speed) {}

BOOL CReviewDlg::OnInitDialog() {
    CquillPath1_v1Dlg::OnInitDialog();
    // Nothing here records: the controls that would are off.
    for (int id : {IDC_APPLY_SETTINGS, IDC_EDIT_PERIOD})
        if (CWnd* item = GetDlgItem(id)) item->EnableWindow(FALSE);
    m_strTargetLocation = m_data.file.c_str();
    if (!m_data.recordings.empty())
        m_nPlotPeriod = m_nAppliedPeriod = static_cast<UINT>(m_data.recordings.front().periodMs);
    UpdateData(FALSE);
    // The first tick comes after the first paint: markers drawn before it
    // would be painted over.
    if (m_pace == Pace::Recorded) SetTimer(kReviewTimer, 1, nullptr);
    return TRUE;
}

// ----------------------------------------- the replay's timer, right button

void CReviewDlg::OnTimer(UINT_PTR nIDEvent) {
    if (nIDEvent != kReviewTimer) {
        CquillPath1_v1Dlg::OnTimer(nIDEvent);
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
void CReviewDlg::ArmTimer() {
    const std::optional<double> due = m_player.NextDueMs();
    if (!due) {
        KillTimer(kReviewTimer);
        return;
    }
    const double wait = std::ceil(*due - Now());
    SetTimer(kReviewTimer, wait < 1.0 ? 1u : static_cast<UINT>(std::min(wait, 2147483647.0)), nullptr);
}

// The right button pauses and resumes; it starts no recording here.
void CReviewDlg::OnRButtonDown(UINT nFlags, CPoint point) {
    if (m_player.Started() && !m_player.Finished()) {
        if (m_player.Paused()) {
            m_player.Resume(Now());
            ArmTimer();
        } else {
            m_player.Pause(Now());
            KillTimer(kReviewTimer);
        }
    }
    CDialog::OnRButtonDown(nFlags, point);
}

// The readout shows the replayed values, not the mouse.
void CReviewDlg::OnMouseMove(UINT nFlags, CPoint point) { CDialog::OnMouseMove(nFlags, point); }

// ------------------------------------------- markers, paths, chart, readout

void CReviewDlg::DrawMarkers() {
    CClientDC dc(this);
    for (const qp::MarkerEntry& m : m_data.markers)
        DrawMarker(dc, MarkerColourNamed(m.colour), POINT{m.clientPixel[0], m.clientPixel[1]});
}

void CReviewDlg::Show(const std::vector<qp::ReviewStep>& steps) {
    if (steps.empty()) return;
    {
        CClientDC dc(this);
        for (const qp::ReviewStep& s : steps) {
            const POINT p = PixelOf(m_data.recordings[s.recording].points[s.point]);
            // A recording's path starts at its first point.
            if (s.point > 0) DrawTrailSegment(dc, m_ptTrail, p);
            m_ptTrail = p;
        }
    }
    Feed(steps);
}

void CReviewDlg::Feed(const std::vector<qp::ReviewStep>& steps) {
    if (steps.empty()) return;
    for (const qp::ReviewStep& s : steps) {
        const qp::SamplePoint& p = m_data.recordings[s.recording].points[s.point];
        double values[2] = {p.x, p.y};
        if (m_pScope) m_pScope->AddSamples(values, true, true, true);
    }
    const qp::ReviewStep& last = steps.back();
    const qp::ReviewRecording& recording = m_data.recordings[last.recording];
    m_dCursorX = recording.points[last.point].x;
    m_dCursorY = recording.points[last.point].y;
    m_nPlotPeriod = m_nAppliedPeriod = static_cast<UINT>(recording.periodMs);
    UpdateData(FALSE);
}

void CReviewDlg::FeedAll() {
    std::vector<qp::ReviewStep> all;
    for (size_t r = 0; r < m_data.recordings.size(); ++r)
        for (size_t i = 0; i < m_data.recordings[r].points.size(); ++i) all.push_back({r, i});
    // The chart keeps and shows no more than its history: older points would
    // only be scrolled out again. A few more than it keeps leave the same
    // picture and the same histories as all of them.
    const size_t keep = m_pScope ? size_t(m_pScope->m_nHistoryLimit) + 2 : all.size();
    if (all.size() > keep) all.erase(all.begin(), all.end() - std::ptrdiff_t(keep));
    Feed(all);
}

void CReviewDlg::DrawMarkersAndPaths() {
    DrawMarkers();
    CClientDC dc(this);
    std::vector<POINT> pixels;
    for (const qp::ReviewRecording& r : m_data.recordings) {
        pixels.clear();
        for (const qp::SamplePoint& p : r.points) pixels.push_back(PixelOf(p));
        DrawTrail(dc, pixels.data(), pixels.size());
    }
}

// ------------------------------------------------------------- the snapshot

gdi::PngStatus CReviewDlg::EncodeClientPng(std::vector<unsigned char>& png) {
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
std::optional<std::string> ClashWithRecording(const qp::ReviewData& data, const std::string& pngPath) {
    if (file::SameFile(pngPath, data.file))
        return "the snapshot " + pngPath + " and the sample file " + data.file + " are the same file";
    const std::string sidecar = qp::SidecarPathFor(data.file);
    if (file::SameFile(pngPath, sidecar))
        return "the snapshot " + pngPath + " and the sidecar " + sidecar + " of " + data.file + " are the same file";
    return std::nullopt;
}

}  // namespace

int RunSnapshot(const qp::ReviewData& data, const std::string& pngPath, std::ostream& err) {
    file::FileReplacement out;
    if (file::ReplaceResult e = out.Begin(pngPath)) {
        err << "quillPath1_v1: " << e->Message() << "\n";
        return 1;
    }
    return RunSnapshot(data, out, err);
}

int RunSnapshot(const qp::ReviewData& data, file::FileReplacement& out, std::ostream& err) {
    auto fail = [&](const std::string& why) {
        out.Abandon();
        err << "quillPath1_v1: " << why << "\n";
        return 1;
    };
    if (std::optional<std::string> clash = ClashWithRecording(data, out.Path()))
        return fail(*clash + "; nothing was written");

    // The whole window system in memory: no display is opened. The snapshot
    // runs before (or without) the application object, so it installs the
    // tool's resources itself.
    win::UseResources(&res::Table());
    backend::HeadlessBackend screen;
    CReviewDlg dlg(data, 1.0, CReviewDlg::Pace::AllAtOnce);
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
