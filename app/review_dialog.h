// The main dialog in review mode: the recordings of a file played back through
// the window that made them, and the snapshot of a whole replay as a PNG
// without a display.
//
// In review mode the dialog shows the sidecar's markers as a left click
// draws them, draws each recording's path as the live trail draws it, feeds
// the chart the recorded X and Y at the recorded pace times the speed, and
// shows the current values in the readout edits and the file in the target
// edit. The apply button and the period edit are disabled (the period edit
// shows the period of the recording playing); the right button pauses and
// resumes; at the end the paths stay until the dialog ends (Escape, "Close").
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "app/main_dialog.h"
#include "app/review.h"
#include "platform/draw/png.h"
#include "platform/file/replace_file.h"
#include "platform/win/application.h"

constexpr UINT_PTR kReviewTimer = 1017;  // the replay's timer, re-armed for each due point

class CReviewDlg : public CquillPath1_v1Dlg {
public:
    enum class Pace {
        Recorded,   // point by point, at the recorded pace times the speed
        AllAtOnce,  // nothing moves by itself: ShowAll draws everything (snapshot)
    };
    CReviewDlg(const qp::ReviewData& data, double speed, Pace pace = Pace::Recorded);

    const qp::ReviewPlayer& Player() const { return m_player; }

    // Feeds every point to the chart and shows the last values in the readout.
    void FeedAll();
    // Draws the markers, then every path whole, onto the client area.
    void DrawMarkersAndPaths();
    // The client area as it is now, as a PNG image.
    gdi::PngStatus EncodeClientPng(std::vector<unsigned char>& png);

protected:
    BOOL OnInitDialog() override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnRButtonDown(UINT nFlags, CPoint point) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;

private:
    void DrawMarkers();
    // Shows the points: trail, then Feed.
    void Show(const std::vector<qp::ReviewStep>& steps);
    // Gives the points to the chart and shows the last in the readout.
    void Feed(const std::vector<qp::ReviewStep>& steps);
    void ArmTimer();

    const qp::ReviewData& m_data;
    Pace m_pace;
    qp::ReviewPlayer m_player;
};

// Draws the whole replay at once in the dialog on the headless backend and
// writes its client area through `out`, a replacement begun on the PNG's
// path (so that a pipe, device or folder there was refused before anything
// was read or drawn). Returns the exit code: 0 written; 1 refused (the PNG
// is the sample file or its sidecar under any name) or not written, with a
// message on err; whatever was at the PNG's path is then as it was.
int RunSnapshot(const qp::ReviewData& data, file::FileReplacement& out, std::ostream& err);
// The same, beginning the replacement on pngPath itself.
int RunSnapshot(const qp::ReviewData& data, const std::string& pngPath, std::ostream& err);
