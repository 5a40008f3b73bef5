// The main dialog: grid picture, chart, period, cursor readout, target file,
// and the recording driven by the right mouse button and the sampling timer.
#pragma once

#include "platform/file/stdiofile.h"
#include "platform/win/dialog.h"

class COScopeCtrl;

// Client pixel -> grid units: origin (933, 261), 250 pixels a unit, y upward.
// The difference is taken on the integers, then divided as a double.
inline double GridX(int x) { return static_cast<double>(x - 933) / 250.0; }
inline double GridY(int y) { return static_cast<double>(y - 261) / -250.0; }

class CquillPath1_v1Dlg : public CDialog {
public:
    explicit CquillPath1_v1Dlg(CWnd* parent = nullptr);
    ~CquillPath1_v1Dlg() override;

    HICON m_hAppIcon;
    COScopeCtrl* m_pScope = nullptr;
    POINT m_ptCursor{};
    RECT m_rectScope{};
    CString m_strTargetPath;
    CStdioFile m_fileTarget;
    UINT m_nPlotPeriod = 50;
    UINT m_nAppliedPeriod = 50;
    double m_dCursorX = 0.0;
    double m_dCursorY = 0.0;
    POINT m_ptTrail{};
    bool m_bRecording = false;
    int m_nMarkerColor = 0;
    bool m_bTargetChosen = false;
    CString m_strTargetLocation;

protected:
    void DoDataExchange(CDataExchange* dx) override;
    BOOL OnInitDialog() override;

    void OnSysCommand(UINT nID, LPARAM lParam) override;
    void OnPaint() override;
    HCURSOR OnQueryDragIcon() override;
    void OnTimer(UINT_PTR nIDEvent) override;
    void OnDestroy() override;
    void OnClickedApplySettings();
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnClickedGoOrigin();
    void OnRButtonDown(UINT nFlags, CPoint point) override;
    void OnRButtonUp(UINT nFlags, CPoint point) override;
    void OnClickedMarkerRed();
    void OnClickedMarkerGreen();
    void OnClickedMarkerBlue();

    DECLARE_MESSAGE_MAP()

private:
    void CreateScope();
    void OpenTarget(const CString& path);
};
