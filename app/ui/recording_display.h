// What the main dialog shows of the recorder, whoever drove it (the
// dialog's own input, the command line, a script through the control
// channel): it hears what the recorder did and updates the view once each,
// so nothing is drawn twice and no driver draws for itself.
//
//   the recorder tells       the display
//   a period applied         the period edit shows it; the chart's timer
//                            ticks at most once a display frame and at
//                            most kChartRateHz times a second
//   a target chosen          the target edit shows it (nothing when refused)
//   a recording started      the cross cursor; the trail begins at the right
//                            press that started it, else where the pointer is
//   a marker placed          drawn where its click landed
//   a recording ended        the chart gets its last values
#pragma once

#include <optional>
#include <vector>

#include "app/recording/recorder.h"
#include "app/ui/recording_view.h"

namespace qp {

class RecordingDisplay : private RecorderListener {
public:
    // The most times a second the chart is fed and painted while recording.
    static constexpr double kChartRateHz = 30.0;

    // All three outlive the display.
    RecordingDisplay(CDialog& dialog, RecordingView& view, Recorder& recorder);
    ~RecordingDisplay() override;
    RecordingDisplay(const RecordingDisplay&) = delete;
    RecordingDisplay& operator=(const RecordingDisplay&) = delete;

    // Hands the values written since the last call to the chart.
    void FeedChart();
    // Where the right press that is starting a recording landed (client
    // pixels); nothing once it has started.
    void SetRightPress(std::optional<POINT> at) { m_rightPress = at; }
    // The pointer moved to this device pixel of the client area: the readout
    // shows it (and the period edit the period in force again) while a
    // target is chosen.
    void ShowPointer(POINT device, int scale);

    // The period in force, as the period edit shows it.
    UINT AppliedPeriod() const { return m_appliedPeriod; }

private:
    void OnPeriodApplied(int periodMs) override;
    void OnTargetChosen(const std::string& path, bool opened) override;
    void OnHalfLineEnded(const std::string& text) override;
    void OnRecordingStarted(const RecordingRecord& record) override;
    void OnMarkerPlaced(MarkerColour colour, POINT clientPixel, int scale) override;
    void OnRecordingStopped(const RecordingRecord&) override { FeedChart(); }

    CDialog& m_dialog;
    RecordingView& m_view;
    Recorder& m_recorder;
    UINT m_appliedPeriod = kDefaultPeriodMs;
    std::optional<POINT> m_rightPress;
    std::vector<SampleValues> m_taken;  // reused by FeedChart
};

}  // namespace qp
