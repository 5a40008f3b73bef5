// A headless screen with the tool's application object and one of its real
// dialogs (the main dialog, or the replay), run as the program runs it (the
// main window, owner of the dialogs and message boxes it opens), and helpers
// to drive it by control id and by client pixel.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "app/ui/app.h"
#include "app/ui/main_dialog.h"
#include "file/failing_io.h"
#include "platform/backend/headless.h"
#include "platform/win/core/for_toolkit.h"
#include "res/resource_ids.h"
#include "scope/oscope_ctrl.h"
#include "temp_folder.h"

template <class Dialog>
class DialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        win::ResetQuit();
        dir = folder.Path();
        // A dialog that needs more to be made is made by the test.
        if constexpr (std::is_constructible_v<Dialog, qp::Recorder&>) dlg = std::make_unique<Dialog>(recorder);
        else if constexpr (std::is_default_constructible_v<Dialog>) dlg = std::make_unique<Dialog>();
    }
    void TearDown() override {
        dlg.reset();
        win::ResetQuit();
    }

    // Runs the dialog to its end as the application's main window. Each run
    // starts as a fresh program does: the quit that ended a previous run
    // (the main window going away asks for one) is forgotten.
    INT_PTR Run() {
        win::ResetQuit();
        return app.RunMainDialog(*dlg);
    }
    // The same, then destroys the dialog (closing a target still open).
    INT_PTR RunAndDestroy() {
        INT_PTR r = Run();
        dlg.reset();
        return r;
    }

    // --- points
    POINT Screen(int x, int y) const {
        POINT p{x, y};
        dlg->ClientToScreen(&p);
        return p;
    }
    POINT CenterOf(int id) const {
        CRect r;
        dlg->GetDlgItem(id)->GetWindowRect(&r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    static POINT CenterOfWnd(const CWnd* wnd) {
        CRect r;
        wnd->GetWindowRect(&r);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    qp::RecorderState State() const { return recorder.State(); }
    std::string Text(int id) const { return dlg->GetDlgItem(id)->GetWindowText().str(); }
    COLORREF ClientPixel(int x, int y) const {
        POINT p = Screen(x, y);
        return hb.ScreenPixel(p.x, p.y);
    }

    // --- gestures (each queues input; call inside a step)
    void ClickItem(int id) { hb.Click(CenterOf(id)); }
    void MoveTo(int x, int y) { hb.MoveCursor(Screen(x, y)); }
    void RightClickAt(int x, int y) {
        MoveTo(x, y);
        hb.MouseDown(3);
        hb.MouseUp(3);
    }
    void TypeInto(int id, const std::string& text) {
        ClickItem(id);
        hb.Key('A', MK_CONTROL);
        if (text.empty()) hb.Key(VK_DELETE);  // typing nothing would leave the text selected
        hb.Type(text);
    }

    // Steps that choose `path` as the target through button 1002 and the save
    // dialog (a full path typed into its name box, then Enter; for a file that
    // exists, Y to the question whether to add the new lines at its end).
    // Steps: start with a right press, let `ms` pass, stop with a right press.
    void RecordFor(double ms) {
        hb.Step([this] { RightClickAt(933, 261); });
        hb.Step([this, ms] { hb.Advance(ms); });
        hb.Step([this] { RightClickAt(933, 261); });
    }
    void ChooseTarget(const std::string& path, bool exists = false) {
        hb.Step([this] { ClickItem(IDC_APPLY_SETTINGS); });
        hb.Step([this, path] {
            hb.Type(path);
            hb.Key(VK_RETURN);
        });
        if (exists) hb.Step([this] { hb.Key('Y'); });
    }

    // Chooses `path` and records into it through `io` (in place as the
    // target's I/O): two lines go out, then part of the third, and the rest
    // is refused with `err` (the writer cuts the part back).
    void RecordUntilTheThirdLineFails(FailingIo& io, const std::string& path, int err) {
        ChooseTarget(path);
        hb.Step([this, &io] {
            io.room = -1;
            RightClickAt(933, 261);
        });
        hb.Step([this] { hb.Advance(100); });  // two lines
        hb.Step([this, &io, err] {
            io.room = 7;
            io.fullErr = err;
            hb.Advance(50);
        });
    }

    // The top-level window that has the activation: a message box or a
    // modal dialog while one is open.
    static CWnd* Active() {
        HWND h = win::Check(win::ActiveWindow());
        return h ? h->wnd : nullptr;
    }
    static std::string StaticTextOf(CWnd* box) {
        CWnd* text = box ? box->GetDlgItem(IDC_STATIC) : nullptr;
        return text ? text->GetWindowText().str() : std::string();
    }

    std::string Read(const std::string& path) const { return ReadFile(path); }
    static std::vector<std::string> Lines(const std::string& content) {
        std::vector<std::string> lines;
        size_t start = 0;
        while (start < content.size()) {
            size_t end = content.find("\r\n", start);
            if (end == std::string::npos) {
                lines.push_back(content.substr(start) + "<no CR LF>");
                break;
            }
            lines.push_back(content.substr(start, end - start));
            start = end + 2;
        }
        return lines;
    }

    backend::HeadlessBackend hb;
    CquillPath1_v1App app;  // installs the tool's resources, as at program start
    TempFolder folder{"app"};
    std::string dir;
    qp::Recorder recorder;  // what the main dialog drives; it outlives the dialog
    std::unique_ptr<Dialog> dlg;
};

using MainDialogTest = DialogTest<CquillPath1_v1Dlg>;
