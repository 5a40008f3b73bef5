#include "res/grid_picture.h"

namespace res {

namespace {

// Geometry: 250 pixels per unit, origin at pixel 250. Lines are one pixel wide
// except the axes, which cover 249..251; where two lines cross, the darker
// one wins (grey lines are drawn first, black ones over them).
//
//   pixel            what
//   0, 25, ... 475   grey 166 (every 0.1 unit)
//   125, 375         black (the half units)
//   249..251         black axes
constexpr int kStep = 25;
constexpr int kOrigin = 250;
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kGrey = RGB(166, 166, 166);
constexpr COLORREF kBlack = RGB(0, 0, 0);

// The axis labels, drawn in black with the dialog face over the lines (in
// transparent mode, so the lines inside a text cell stay where no glyph is).
// Each keeps a gap of 3 pixels to the axes and to the picture's edges, so
// that a minus sign does not read as part of a line.
struct Label {
    int x, y;
    UINT align;
    const char* text;
};
constexpr int kGap = 3;
constexpr int kNear = kOrigin + 1 + 1 + kGap;  // first pixel past the axis, plus the gap
constexpr Label kLabels[] = {
    {kGap, kNear, TA_LEFT | TA_TOP, "-1.0"},                         // left end of the horizontal axis
    {kGridPictureSize - kGap, kNear, TA_RIGHT | TA_TOP, "1.0"},      // right end
    {kNear, kGap, TA_LEFT | TA_TOP, "1.0"},                          // top of the vertical axis
    {kNear, kGridPictureSize - kGap, TA_LEFT | TA_BOTTOM, "-1.0"},   // bottom
    {kNear, kNear, TA_LEFT | TA_TOP, "0"},                           // below and right of the origin
};

// A line across the whole picture at `at`, `width` pixels wide, both ways.
void Lines(CDC& dc, int at, int width, COLORREF colour) {
    dc.FillSolidRect(at, 0, width, kGridPictureSize, colour);
    dc.FillSolidRect(0, at, kGridPictureSize, width, colour);
}

}  // namespace

void DrawGridPicture(CDC& dc) {
    const COLORREF oldBack = dc.GetBkColor();
    dc.FillSolidRect(0, 0, kGridPictureSize, kGridPictureSize, kWhite);
    for (int at = 0; at < kGridPictureSize; at += kStep) Lines(dc, at, 1, kGrey);
    Lines(dc, kOrigin - 5 * kStep, 1, kBlack);
    Lines(dc, kOrigin + 5 * kStep, 1, kBlack);
    Lines(dc, kOrigin - 1, 3, kBlack);

    CFont font;
    font.CreatePointFont(90, "MS Shell Dlg");  // the dialog face, 12 pixels
    HFONT oldFont = dc.SelectObject(&font);
    const int oldMode = dc.SetBkMode(TRANSPARENT);
    const COLORREF oldText = dc.SetTextColor(kBlack);
    const UINT oldAlign = dc.GetTextAlign();
    for (const Label& label : kLabels) {
        dc.SetTextAlign(label.align);
        dc.TextOut(label.x, label.y, CString(label.text));
    }
    dc.SetTextAlign(oldAlign);
    dc.SetTextColor(oldText);
    dc.SetBkMode(oldMode);
    dc.SelectObject(oldFont);
    dc.SetBkColor(oldBack);
}

}  // namespace res
