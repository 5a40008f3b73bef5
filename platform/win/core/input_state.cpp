#include "input_state.h"

#include <set>

#include "../messages.h"
#include "../window.h"

namespace win {

namespace {

struct InputState {
    UINT buttons = 0;    // MK_LBUTTON | MK_RBUTTON
    UINT modifiers = 0;  // MK_SHIFT | MK_CONTROL | kAltModifier
    std::set<UINT> keysDown;
    POINT cursorPos{};
    POINT cursorDevicePos{};
};

InputState& State() {
    static auto* state = new InputState;
    return *state;
}

UINT ButtonBit(int button) { return button == 1 ? MK_LBUTTON : button == 3 ? MK_RBUTTON : 0; }

}  // namespace

bool NoteInput(const backend::Event& ev) {
    using T = backend::Event::Type;
    InputState& s = State();
    if (ev.type == T::MouseMove || ev.type == T::MouseDown || ev.type == T::MouseUp) {
        s.cursorPos = ev.screen;
        s.cursorDevicePos = ev.device;
    }
    if (ev.type != T::None && ev.type != T::Quit && ev.type != T::Expose && ev.type != T::Moved &&
        ev.type != T::Wake)
        s.modifiers = ev.modifiers;
    if (ev.type == T::MouseDown) s.buttons |= ButtonBit(ev.button);
    if (ev.type == T::MouseUp) s.buttons &= ~ButtonBit(ev.button);
    if (ev.type == T::KeyDown || ev.type == T::KeyUp) {
        const bool down = ev.type == T::KeyDown;
        const bool modifier = ev.vkey == VK_MENU || ev.vkey == VK_SHIFT || ev.vkey == VK_CONTROL;
        if (down && modifier && s.keysDown.count(ev.vkey)) return false;
        if (down)
            s.keysDown.insert(ev.vkey);
        else
            s.keysDown.erase(ev.vkey);
    }
    return true;
}

POINT LastCursorPos() { return State().cursorPos; }
POINT LastCursorDevicePos() { return State().cursorDevicePos; }

UINT ButtonsHeld() { return State().buttons; }

}  // namespace win

short GetKeyState(int vkey) {
    const win::InputState& s = win::State();
    // A modifier counts as held when the last event says so or its own key
    // went down and has not come up yet.
    bool down = s.keysDown.count(static_cast<UINT>(vkey)) != 0;
    switch (vkey) {
        case VK_SHIFT: down = down || (s.modifiers & MK_SHIFT); break;
        case VK_CONTROL: down = down || (s.modifiers & MK_CONTROL); break;
        case VK_MENU: down = down || (s.modifiers & backend::kAltModifier); break;
        default: break;
    }
    return down ? static_cast<short>(0x8000) : 0;
}
