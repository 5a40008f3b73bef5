#include "sampling.h"

#include "../backend/backend.h"
#include "core/window_tree.h"
#include "window.h"

namespace win {

namespace {

// The backend's source with its readings divided by the display's scale.
class LogicalSource : public backend::SamplingSource {
public:
    LogicalSource(std::unique_ptr<backend::SamplingSource> device, int scale)
        : m_device(std::move(device)), m_scale(scale) {}
    double NowMs() override { return m_device->NowMs(); }
    double UtcMs(double clockMs) override { return m_device->UtcMs(clockMs); }
    bool WaitUntil(double deadlineMs) override { return m_device->WaitUntil(deadlineMs); }
    void Wake() override { m_device->Wake(); }
    void Attach() override { m_device->Attach(); }
    void Detach() override { m_device->Detach(); }
    bool QueryPointer(POINT& screen, std::optional<POINT>& windowOrigin) override {
        std::optional<POINT> origin;
        if (!m_device->QueryPointer(screen, origin)) return false;
        screen = Logical(screen);
        if (origin) windowOrigin = Logical(*origin);
        return true;
    }

private:
    POINT Logical(POINT p) const {
        auto down = [&](LONG v) { return static_cast<LONG>(v / m_scale - (v % m_scale != 0 && v < 0)); };
        return POINT{down(p.x), down(p.y)};
    }
    std::unique_ptr<backend::SamplingSource> m_device;
    int m_scale;
};

}  // namespace

std::unique_ptr<backend::SamplingSource> CreateSamplingSource(const CWnd& wnd) {
    const HWND top = TopLevelOf(wnd.GetSafeHwnd());
    auto source = backend::Current().CreateSamplingSource(top ? top->backendId : 0);
    const int scale = backend::Current().Scale();
    if (!source || scale <= 1) return source;
    return std::make_unique<LogicalSource>(std::move(source), scale);
}

}  // namespace win
