// A window's life: creation (CWnd::CreateEx), showing and hiding, moving and
// sizing, destruction with its subtree and its owned windows.
#pragma once

#include "window_record.h"

namespace win {

// Destroys the window, the top-level windows it owns and its children:
// WM_DESTROY parents first, WM_NCDESTROY children first. False when it is
// not a window or already going.
bool Destroy(HWND h);

// Told of each window Destroy takes down (itself and each owned top-level,
// not their children), before its WM_DESTROY. The application installs one
// to learn that its main window is going; the core knows no main window.
// Returns the hook installed before.
using WindowGoingHook = void (*)(HWND h);
WindowGoingHook SetWindowGoingHook(WindowGoingHook hook);

// Moves or resizes a window. Children are in their parent's client
// coordinates, top-levels on the screen.
enum class Repaint { No, Yes };
void SetWindowRect(HWND h, RECT r, Repaint repaint);

// Only windows with a caption take the activation.
enum class ShowMode { Hide, ShowInactive, ShowAndActivate };
void Show(HWND h, ShowMode mode);

// Top-level windows created while one of these lives are modal to their
// owner (a dialog run with DoModal, a message box): the window manager is
// told so, and keeps them above the owner.
class ModalCreation {
public:
    ModalCreation();
    ~ModalCreation();
    ModalCreation(const ModalCreation&) = delete;
    ModalCreation& operator=(const ModalCreation&) = delete;
};

// Top of the z-order, and the backend window raised.
void RaiseToTop(HWND topLevel);

}  // namespace win
