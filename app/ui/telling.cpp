#include "app/ui/telling.h"

#include <cerrno>
#include <cstdio>

#include "app/common/one_line.h"
#include "app/common/version.h"
#include "platform/win/message_box.h"

namespace qp {

void TellOnStderr(const char* prefix, const CString& text) {
    std::fprintf(stderr, QP_PROGRAM_NAME ": %s%s\n", prefix, OneLine(text.GetString()).c_str());
}

void TellInBox(CWnd& window, const CString& text, const char* caption, UINT icon) {
    ReleaseCapture();
    window.MessageBox(text, caption ? caption : QP_PROGRAM_NAME, MB_OK | icon);
}

}  // namespace qp
