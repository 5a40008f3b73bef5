#include "sampling.h"

#include "../backend/backend.h"
#include "core/window_tree.h"
#include "window.h"

namespace win {

std::unique_ptr<backend::SamplingSource> CreateSamplingSource(const CWnd& wnd) {
    const HWND top = TopLevelOf(wnd.GetSafeHwnd());
    return backend::Current().CreateSamplingSource(top ? top->backendId : 0);
}

}  // namespace win
