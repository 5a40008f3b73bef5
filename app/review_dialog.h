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
    // The client area as it is now, into a PNG file.
    gdi::PngStatus WriteClientPng(const std::string& path);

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

// The replay in a window, under an application whose backend is running:
// the dialog is the main window until it ends. Returns when it has.
void RunReviewDialog(CWinApp& app, const qp::ReviewData& data, double speed);

// Draws the whole replay at once in the dialog on the headless backend and
// writes its client area to pngPath. Returns the exit code: 0 written; 1 it
// could not be written (a message on err, no file left behind).
int RunSnapshot(const qp::ReviewData& data, const std::string& pngPath, std::ostream& err);
