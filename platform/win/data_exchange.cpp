// Data exchange between a dialog's fields and its edits.
//
//   field     shown as      read as                               refused with (Korean / English)
//   UINT      "%u"          sscanf "%u" on the first 63 chars      양의 정수를 입력하십시오. / Enter a positive whole number.
//   int       "%d"          sscanf "%d" on the first 63 chars      정수를 입력하십시오. / Enter a whole number.
//   double    "%.*g", 15    sscanf "%lf" on the first 399 chars    숫자를 입력하십시오. / Enter a number.
//   CString   the text      the whole text                         -
//
// sscanf skips leading blanks and ignores what follows the number ("20ms" is
// 20); "%u" takes a sign and wraps ("-5" is 4294967291). Conversions run in
// the "C" locale whatever the user's locale is.
#include <clocale>
#include <cstdio>
#include <locale.h>
#include <string>

#include "platform/win/controls/controls.h"
#include "platform/win/core/for_toolkit.h"
#include "platform/win/data_exchange.h"
#include "platform/win/dialog.h"
#include "platform/win/message_box.h"
#include "platform/base/platform_text.h"

namespace {

constexpr ptext::Id kUintRefusal = ptext::Id::RefuseUnsigned;
constexpr ptext::Id kIntRefusal = ptext::Id::RefuseInteger;
constexpr ptext::Id kDoubleRefusal = ptext::Id::RefuseNumber;

constexpr size_t kIntegerChars = 63;
constexpr size_t kDoubleChars = 399;

locale_t CLocale() {
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return c;
}

// One scanf conversion of the first `maxChars` bytes of the text.
template <class T>
bool ScanCLocale(const CString& text, size_t maxChars, const char* format, T* out) {
    const std::string head = text.str().substr(0, maxChars);
    locale_t previous = uselocale(CLocale());
    const int converted = std::sscanf(head.c_str(), format, out);
    uselocale(previous);
    return converted == 1;
}

// Writes the text only when it differs, so that an edit keeps its caret.
void SetTextIfChanged(CWnd* edit, const CString& text) {
    if (edit->GetWindowText() != text) edit->SetWindowText(text);
}

[[noreturn]] void Refuse(CDataExchange* dx, ptext::Id message) {
    AfxMessageBox(ptext::Get(message), MB_OK | MB_ICONEXCLAMATION);
    dx->Fail();
}

template <class T>
void ExchangeNumber(CDataExchange* dx, int id, T& value, const char* scanFormat, size_t maxChars,
                    ptext::Id refusal, const CString& shown) {
    HWND h = dx->PrepareEditCtrl(id);
    if (!h) return;
    CWnd* edit = CWnd::FromHandle(h);
    if (dx->m_bSaveAndValidate) {
        T read{};
        if (!ScanCLocale(edit->GetWindowText(), maxChars, scanFormat, &read)) Refuse(dx, refusal);
        value = read;
    } else {
        SetTextIfChanged(edit, shown);
    }
}

}  // namespace

CDataExchange::CDataExchange(CWnd* dlgWnd, BOOL saveAndValidate)
    : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dlgWnd) {}

HWND CDataExchange::PrepareEditCtrl(int id) {
    CWnd* control = m_pDlgWnd ? m_pDlgWnd->GetDlgItem(id) : nullptr;
    m_idLastControl = control ? control->GetSafeHwnd() : nullptr;
    return m_idLastControl;
}

void CDataExchange::Fail() {
    if (m_bSaveAndValidate && win::Check(m_idLastControl) && m_idLastControl->wnd) {
        // Back to the refused edit with its text selected, ready to retype.
        CWnd* control = m_idLastControl->wnd;
        if (auto* dialog = dynamic_cast<CDialog*>(m_pDlgWnd)) {
            dialog->GotoDlgCtrl(control);
        } else {
            control->SetFocus();
            control->SendMessage(EM_SETSEL, 0, -1);
        }
    }
    throw CUserException{};
}

void DDX_Text(CDataExchange* dx, int id, UINT& value) {
    CString shown;
    if (!dx->m_bSaveAndValidate) shown.Format("%u", value);
    ExchangeNumber(dx, id, value, "%u", kIntegerChars, kUintRefusal, shown);
}

void DDX_Text(CDataExchange* dx, int id, int& value) {
    CString shown;
    if (!dx->m_bSaveAndValidate) shown.Format("%d", value);
    ExchangeNumber(dx, id, value, "%d", kIntegerChars, kIntRefusal, shown);
}

void DDX_Text(CDataExchange* dx, int id, double& value) {
    CString shown;
    if (!dx->m_bSaveAndValidate) shown.Format("%.*g", 15, value);
    ExchangeNumber(dx, id, value, "%lf", kDoubleChars, kDoubleRefusal, shown);
}

void DDX_Text(CDataExchange* dx, int id, CString& value) {
    HWND h = dx->PrepareEditCtrl(id);
    if (!h) return;
    CWnd* edit = CWnd::FromHandle(h);
    if (dx->m_bSaveAndValidate) value = edit->GetWindowText();
    else SetTextIfChanged(edit, value);
}
