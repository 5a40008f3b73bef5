// Bitmap and icon pictures from the program's resources. A bitmap picture
// takes the bitmap's size, an icon picture the standard icon size. Both let
// the mouse through. A bitmap is made at the display's scale.
#include "platform/win/controls/controls.h"
#include "platform/win/display.h"
#include "platform/win/resource_load.h"

namespace {

const char* PictureClass() {
    static const char* name = AfxRegisterWndClass(0, LoadCursor(nullptr, IDC_ARROW));
    return name;
}

}  // namespace

BEGIN_MESSAGE_MAP(CPicture, CWnd)
    ON_WM_PAINT()
    ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCode)
END_MESSAGE_MAP()

BOOL CPicture::Create(DWORD style, UINT resourceId, const RECT& rect, CWnd* parent, UINT id) {
    m_dwKind = style & SS_TYPEMASK;
    CRect place(rect);
    if (m_dwKind == SS_BITMAP) {
        if (LoadBitmapInto(m_bitmap, resourceId, win::DisplayScale())) {
            SIZE size = m_bitmap.GetSize();
            place.right = place.left + size.cx;
            place.bottom = place.top + size.cy;
        }
    } else {
        m_hIcon = AfxLoadIcon(resourceId);
        place.right = place.left + GetSystemMetrics(SM_CXICON);
        place.bottom = place.top + GetSystemMetrics(SM_CYICON);
    }
    if (!CreateEx(0, PictureClass(), nullptr, style | WS_CHILD, place, parent, id))
        return FALSE;
    MakeMouseTransparent(this);
    return TRUE;
}

void CPicture::OnPaint() {
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    if (m_dwKind == SS_BITMAP && m_bitmap.GetSafeHandle()) {
        CDC mem;
        mem.CreateCompatibleDC(&dc);
        HBITMAP old = mem.SelectObject(&m_bitmap);
        SIZE size = m_bitmap.GetSize();
        dc.BitBlt(0, 0, size.cx, size.cy, &mem, 0, 0, SRCCOPY);
        mem.SelectObject(old);
        return;
    }
    dc.FillSolidRect(&rc, GetSysColor(COLOR_BTNFACE));
    if (m_hIcon) dc.DrawIcon(0, 0, m_hIcon);
}

LRESULT CPicture::OnGetDlgCode(WPARAM, LPARAM) { return DLGC_STATIC; }
