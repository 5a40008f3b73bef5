// Dialog templates 100 (the about box) and 102 (the main dialog). Positions and
// sizes are dialog units; the window system turns them into pixels. Template
// order is the tab order.
#include "resources.h"

#include <iterator>

#include "platform/win/controls/control_styles.h"
#include "platform/win/wnd.h"

namespace res {
namespace {

using K = ControlKind;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kButton = kChild | WS_TABSTOP | BS_PUSHBUTTON;
constexpr DWORD kDefButton = kChild | WS_TABSTOP | BS_DEFPUSHBUTTON;
constexpr DWORD kEdit = kChild | WS_TABSTOP | WS_BORDER | ES_LEFT | ES_AUTOHSCROLL;
constexpr DWORD kText = kChild | WS_GROUP | SS_LEFT;
constexpr DWORD kGroup = kChild | BS_GROUPBOX;

// Each row: kind, id, text, x, y, cx, cy, style, resource, no prefix, multi-line.
const ControlTemplate kMainControls[] = {
    {K::DefPushButton, 1, "Close", 576, 348, 102, 43, kDefButton, 0, false, false},
    {K::BlackFrame, 1000, nullptr, 7, 7, 375, 159, kChild | SS_BLACKFRAME, 0, false, false},
    {K::GroupBox, -1, "Setting", 7, 174, 357, 217, kGroup, 0, false, false},
    {K::Static, -1, "Ploting Time:  every", 16, 192, 64, 8, kText, 0, false, false},
    {K::Edit, 1001, nullptr, 81, 190, 51, 12, kEdit, 0, false, false},
    {K::Static, -1, "ms", 137, 192, 10, 8, kText, 0, false, false},
    {K::PushButton, 1002, "Apply the Setting and Specify the Target File Name", 14, 208, 132, 64,
     kButton | BS_MULTILINE, 0, false, true},
    {K::Bitmap, 1003, nullptr, 391, 7, 286, 286, kChild | SS_BITMAP, 129, false, false},
    {K::Edit, 1004, nullptr, 255, 197, 39, 12, kEdit, 0, false, false},
    {K::Edit, 1005, nullptr, 313, 197, 39, 12, kEdit, 0, false, false},
    {K::PushButton, 1006, "Go Origin (Not Working)", 243, 265, 116, 19, kButton, 0, false, false},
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
    {K::PushButton, 1007, "R", 247, 233, 20, 20, kButton, 0, false, false},
    {K::PushButton, 1008, "G", 277, 233, 20, 20, kButton, 0, false, false},
    {K::PushButton, 1009, "B", 307, 233, 20, 20, kButton, 0, false, false},
    {K::Static, -1, "X :", 245, 199, 10, 8, kText, 0, false, false},
    {K::Static, -1, "Y :", 302, 199, 10, 8, kText, 0, false, false},
    {K::GroupBox, -1, "Cursor Position", 241, 182, 119, 33, kGroup, 0, false, false},
    {K::Static, -1, "Target File Location ", 368, 299, 65, 8, kText, 0, false, false},
    {K::Edit, 1011, nullptr, 368, 313, 310, 13, kEdit, 0, false, false},
};

const ControlTemplate kAboutControls[] = {
    {K::Icon, -1, nullptr, 14, 14, 20, 20, kChild | SS_ICON, 128, false, false},
    {K::Static, -1, "quillPath1 ver.1", 41, 14, 114, 8, kText | SS_NOPREFIX, 0, true, false},
    {K::DefPushButton, 1, "확인", 113, 41, 50, 14, kDefButton, 0, false, false},
};

// The platform's save dialog (file_dialog.cpp); the two black frames mark
// where its lists go.
const ControlTemplate kSaveFileControls[] = {
    {K::Static, -1, "저장 위치:", 7, 9, 40, 8, kText, 0, false, false},
    {K::Static, 1090, nullptr, 50, 9, 230, 8, kText | SS_NOPREFIX, 0, true, false},
    {K::PushButton, 1091, "위로", 287, 6, 50, 14, kButton, 0, false, false},
    {K::BlackFrame, 1120, nullptr, 7, 24, 330, 160, kChild | SS_BLACKFRAME, 0, false, false},
    {K::Static, -1, "파일 이름(&N):", 7, 193, 55, 8, kText, 0, false, false},
    {K::Edit, 1152, nullptr, 65, 191, 210, 12, kEdit, 0, false, false},
    {K::Static, -1, "파일 형식(&T):", 7, 212, 55, 8, kText, 0, false, false},
    {K::BlackFrame, 1136, nullptr, 65, 210, 210, 26, kChild | SS_BLACKFRAME, 0, false, false},
    {K::DefPushButton, 1, "저장(&S)", 282, 190, 55, 14, kDefButton, 0, false, false},
    {K::PushButton, 2, "취소", 282, 209, 55, 14, kButton, 0, false, false},
};

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SHELLFONT;

const DialogTemplate kDialogs[] = {
    {100, "quillPath1_v1 정보", 0, 0, 170, 62, kDialogStyle, 0, "MS Shell Dlg", 9, kAboutControls,
     static_cast<int>(std::size(kAboutControls))},
    {102, "quillPath1_v1", 0, 0, 685, 398, kDialogStyle | WS_VISIBLE, WS_EX_APPWINDOW, "MS Shell Dlg",
     9, kMainControls, static_cast<int>(std::size(kMainControls))},
    {30100, "다른 이름으로 저장", 0, 0, 344, 244, kDialogStyle, 0, "MS Shell Dlg", 9, kSaveFileControls,
     static_cast<int>(std::size(kSaveFileControls))},
};

}  // namespace

const DialogTemplate* FindDialog(UINT id) {
    for (const DialogTemplate& t : kDialogs)
        if (t.id == id) return &t;
    return nullptr;
}

}  // namespace res
