// Window timers (CWnd::SetTimer): an absolute schedule per timer; the loop
// asks for the next due tick when nothing else waits.
#pragma once

#include "window_record.h"

namespace win {

UINT_PTR SetTimerOn(HWND h, UINT_PTR id, UINT elapse);
bool KillTimerOn(HWND h, UINT_PTR id);
void KillTimersOf(HWND h);
// Sends WM_TIMER for the earliest due timer; false when none is due.
bool FireDueTimer();
double NextTimerDue();  // negative: no timer

}  // namespace win
