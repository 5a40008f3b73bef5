// The replay dialog: the recordings of a file played back in the window that
// made them (the same template, the same view), and the snapshot of a whole
// replay as a PNG without a display.
//
// The dialog shows the sidecar's markers as a left click draws them, draws
// each recording's path as the live trail draws it, feeds the chart the
// recorded X and Y at the recorded pace times the speed, and shows the
// current values in the readout edits and the file in the target edit. The
// apply button and the period edit are disabled (the period edit shows the
// period of the recording playing); the right button pauses and resumes; at
// the end the paths stay until the dialog ends (Escape, "Close"). It shows
// all this through the view it shares with the main dialog
// (recording_view.h), from handlers of its own: it does not derive from the
// main dialog, so a change to that dialog's handlers cannot change it.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "app/analysis/replay.h"
#include "app/common/marker_colour.h"
#include "app/ui/recording_view.h"
#include "platform/draw/png.h"
#include "platform/file/replace_file.h"
#include "platform/win/dialog.h"

namespace qp {

constexpr UINT_PTR kReplayTimer = 1017;  // the replay's timer, re-armed for each due point

class CReplayDlg : public CDialog {
public:
    enum class Pace {
        Recorded,   // point by point, at the recorded pace times the speed
        AllAtOnce,  // nothing moves by itself: ShowAll draws everything (snapshot)
    };
    CReplayDlg(const ReplayData& data, double speed, Pace pace = Pace::Recorded);

    const ReplayPlayer& Player() const { return m_player; }
    RecordingView& View() { return m_view; }

    // Feeds every point to the chart and shows the last values in the readout.
    void FeedAll();
    // Draws the markers, then every path whole, onto the client area.
    void DrawMarkersAndPaths();
    // The client area as it is now, as a PNG image.
    gdi::PngStatus EncodeClientPng(std::vector<unsigned char>& png);

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;
    void OnSysCommand(UINT nID, LPARAM lParam) override;
    void OnPaint() override;
    HCURSOR OnQueryDragIcon() override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnDestroy() override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnRButtonDown(UINT nFlags, CPoint point) override;
    void OnClickedMarkerRed() { m_markerColour = MarkerColour::Red; }
    void OnClickedMarkerGreen() { m_markerColour = MarkerColour::Green; }
    void OnClickedMarkerBlue() { m_markerColour = MarkerColour::Blue; }

    DECLARE_MESSAGE_MAP()

private:
    void DrawMarkers();
    // Shows the points: trail, then Feed.
    void Show(const std::vector<ReplayStep>& steps);
    // Gives the points to the chart and shows the last in the readout.
    void Feed(const std::vector<ReplayStep>& steps);
    void ArmTimer();

    const ReplayData& m_data;
    Pace m_pace;
    ReplayPlayer m_player;
    RecordingView m_view{*this};
    MarkerColour m_markerColour = MarkerColour::White;
};

// Draws the whole replay at once in the dialog on the headless backend and
// writes its client area through `out`, a replacement begun on the PNG's
// path (so that a pipe, device or folder there was refused before anything
// was read or drawn). Returns the exit code: 0 written; 1 refused (the PNG
// is the sample file or its sidecar under any name) or not written, with a
// message on err; whatever was at the PNG's path is then as it was.
// `scale` (1 to 4) draws it as a display of that scale would: the picture
// is `scale` times as large each way, text, lines and the path drawn at that
// resolution.
int RunSnapshot(const ReplayData& data, file::FileReplacement& out, std::ostream& err, int scale = 1);
// The same, beginning the replacement on pngPath itself.
int RunSnapshot(const ReplayData& data, const std::string& pngPath, std::ostream& err, int scale = 1);

}  // namespace qp
