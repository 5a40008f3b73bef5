// The application object: runs the main dialog modally and ends with it.
#pragma once

#include <optional>

#include "app/command_line.h"
#include "app/review.h"
#include "platform/win/wnd.h"

class CquillPath1_v1App : public CWinAppEx {
public:
    CquillPath1_v1App();
    BOOL InitInstance() override;

    // The command line's options, given by main before the application
    // starts (defaults when the program had none).
    void SetOptions(const CommandLineOptions& options) { m_options = options; }
    const CommandLineOptions& Options() const { return m_options; }

    // Review mode: the recordings to show instead of a new recording.
    void SetReview(qp::ReviewData review) { m_review = std::move(review); }

private:
    CommandLineOptions m_options;
    std::optional<qp::ReviewData> m_review;
};

extern CquillPath1_v1App theApp;
