// Dialog templates of the about box and the main dialog. Positions and
// sizes are dialog units; the window system turns them into pixels. Template
// order is the tab order.
#include <iterator>

#include "platform/win/controls/control_styles.h"
#include "platform/win/messages.h"
#include "res/resource_ids.h"
#include "res/resource_parts.h"

namespace res::parts {
namespace {

using win::ControlTemplate;
using win::DialogTemplate;
using K = win::ControlKind;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kDefButton = kChild | WS_TABSTOP | BS_DEFPUSHBUTTON;
constexpr DWORD kEdit = kChild | WS_TABSTOP | WS_BORDER | ES_LEFT | ES_AUTOHSCROLL;
constexpr DWORD kText = kChild | WS_GROUP | SS_LEFT;
constexpr DWORD kGroup = kChild | BS_GROUPBOX;

// Each row: kind, id, text, x, y, cx, cy, style, resource, no prefix, multi-line.
const ControlTemplate kMainControls[] = {
    {K::DefPushButton, IDOK, "Close", 576, 348, 102, 43, kDefButton, 0, false, false},
    {K::BlackFrame, IDC_SCOPE, nullptr, 7, 7, 375, 159, kChild | SS_BLACKFRAME, 0, false, false},
    {K::GroupBox, -1, "Setting", 7, 174, 357, 217, kGroup, 0, false, false},
    {K::Static, -1, "Ploting Time:  every", 16, 192, 64, 8, kText, 0, false, false},
    {K::Edit, IDC_EDIT_PERIOD, nullptr, 81, 190, 51, 12, kEdit, 0, false, false},
    {K::Static, -1, "ms", 137, 192, 10, 8, kText, 0, false, false},
    {K::PushButton, IDC_APPLY_SETTINGS, "Apply the Setting and Specify the Target File Name", 14, 208, 132, 64,
     kButton | BS_MULTILINE, 0, false, true},
    {K::Bitmap, IDC_GRID, nullptr, 391, 7, 286, 286, kChild | SS_BITMAP, IDB_GRID, false, false},
    {K::Edit, IDC_EDIT_CURSOR_X, nullptr, 255, 197, 39, 12, kEdit, 0, false, false},
    {K::Edit, IDC_EDIT_CURSOR_Y, nullptr, 313, 197, 39, 12, kEdit, 0, false, false},
    {K::PushButton, IDC_GO_ORIGIN, "Go Origin (Not Working)", 243, 265, 116, 19, kButton, 0, false, false},
    {K::GroupBox, -1, "How to use the program", 14, 295, 339, 85, kGroup, 0, false, false},
    {K::Static, -1,
     "1. Check/Modify the variable and Click the above button "
     "\"Apply the Setting and Specify...\"",
     25, 313, 286, 8, kText, 0, false, false},
    {K::Static, -1,
     "2. (Optional) Choose a marker color and Click the 'LEFT' mouse button to place a "
     "marker on the grid",
     25, 325, 316, 8, kText, 0, false, false},
    {K::Static, -1, "3. Click the 'RIGHT' mouse button (once) to start recording.", 25, 337, 191, 8,
     kText, 0, false, false},
    {K::Static, -1, "4. Click the 'RIGHT' mouse button (once) to stop recording.", 25, 349, 191, 8,
     kText, 0, false, false},
    {K::GroupBox, -1, "Marker Color", 242, 219, 117, 42, kGroup, 0, false, false},
    {K::PushButton, IDC_MARKER_RED, "R", 247, 233, 20, 20, kButton, 0, false, false},
    {K::PushButton, IDC_MARKER_GREEN, "G", 277, 233, 20, 20, kButton, 0, false, false},
    {K::PushButton, IDC_MARKER_BLUE, "B", 307, 233, 20, 20, kButton, 0, false, false},
    {K::Static, -1, "X :", 245, 199, 10, 8, kText, 0, false, false},
    {K::Static, -1, "Y :", 302, 199, 10, 8, kText, 0, false, false},
    {K::GroupBox, -1, "Cursor Position", 241, 182, 119, 33, kGroup, 0, false, false},
    {K::Static, -1, "Target File Location ", 368, 299, 65, 8, kText, 0, false, false},
    {K::Edit, IDC_EDIT_TARGET, nullptr, 368, 313, 310, 13, kEdit, 0, false, false},
};

const ControlTemplate kAboutControls[] = {
    {K::Icon, -1, nullptr, 14, 14, 20, 20, kChild | SS_ICON, IDR_MAINFRAME, false, false},
    {K::Static, -1, "quillPath1 ver.1", 41, 14, 114, 8, kText | SS_NOPREFIX, 0, true, false},
    {K::DefPushButton, IDOK, "확인", 113, 41, 50, 14, kDefButton, 0, false, false},
};

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SHELLFONT;

const DialogTemplate kDialogs[] = {
    {IDD_ABOUTBOX, "quillPath1_v1 정보", 0, 0, 170, 62, kDialogStyle, 0, "MS Shell Dlg", 9, kAboutControls,
     static_cast<int>(std::size(kAboutControls))},
    {IDD_QUILLPATH1_V1_DIALOG, "quillPath1_v1", 0, 0, 685, 398, kDialogStyle | WS_VISIBLE, WS_EX_APPWINDOW, "MS Shell Dlg",
     9, kMainControls, static_cast<int>(std::size(kMainControls))},
};

}  // namespace

std::span<const win::DialogTemplate> Dialogs() { return kDialogs; }

// The grid picture (IDC_GRID) is placed at dialog units (391, 7); the
// recorded coordinates are fixed numbers measured from client pixel (683, 11),
// so the dialog units of every template are chosen to put it exactly there.
win::DialogUnits DialogUnits() { return win::DialogUnits{391, 683, 7, 11}; }

}  // namespace res::parts
