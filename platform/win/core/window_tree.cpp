// The window tree: the records that are windows, the z-order of the
// top-level ones, ancestry and geometry.
//
// Sections:
//   1. the records and the z-order
//   2. ancestry and state
//   3. geometry
#include "window_tree.h"

#include <algorithm>

namespace win {

// ------------------------------------------------- 1. the records and the z-order

namespace {

struct Tree {
    std::set<HWND> live;
    std::vector<HWND> topLevels;  // z-order, bottom to top
};

Tree& TheTree() {
    static auto* tree = new Tree;  // lives until exit; windows may outlive statics
    return *tree;
}

}  // namespace

HWND Check(HWND h) { return h && TheTree().live.count(h) ? h : nullptr; }

void AddToTree(HWND h) {
    Tree& t = TheTree();
    t.live.insert(h);
    if (h->parent)
        h->parent->children.push_back(h);
    else
        t.topLevels.push_back(h);
}

void RemoveFromTree(HWND h) {
    Tree& t = TheTree();
    if (h->parent) {
        auto& sib = h->parent->children;
        sib.erase(std::remove(sib.begin(), sib.end(), h), sib.end());
    } else {
        t.topLevels.erase(std::remove(t.topLevels.begin(), t.topLevels.end(), h), t.topLevels.end());
    }
    for (HWND top : t.topLevels) {
        if (top->owner == h) top->owner = nullptr;
        if (top->lastFocus && IsDescendant(top->lastFocus, h)) top->lastFocus = nullptr;
    }
    t.live.erase(h);
}

const std::set<HWND>& LiveWindows() { return TheTree().live; }

std::vector<HWND> TopLevels() { return TheTree().topLevels; }

const std::vector<HWND>& TopLevelOrder() { return TheTree().topLevels; }

void MoveToTopOfOrder(HWND top) {
    auto& tops = TheTree().topLevels;
    auto it = std::find(tops.begin(), tops.end(), top);
    if (it == tops.end()) return;
    tops.erase(it);
    tops.push_back(top);
}

HWND TopLevelByBackendId(int id) {
    for (HWND t : TheTree().topLevels)
        if (t->backendId == id) return t;
    return nullptr;
}

// ------------------------------------------------------- 2. ancestry and state


HWND TopLevelOf(HWND h) {
    if (!Check(h)) return nullptr;
    while (h->parent) h = h->parent;
    return h;
}

bool IsDescendant(HWND h, HWND ancestor) {
    for (; h; h = h->parent)
        if (h == ancestor) return true;
    return false;
}

bool IsShown(HWND h) {
    if (!Check(h)) return false;
    for (; h; h = h->parent)
        if (!(h->style & WS_VISIBLE)) return false;
    return true;
}

bool AcceptsInput(HWND h) {
    if (!Check(h)) return false;
    for (; h; h = h->parent)
        if (h->style & WS_DISABLED) return false;
    return true;
}

bool HasCaption(HWND h) { return h && (h->style & WS_CAPTION) == WS_CAPTION; }

// ---------------------------------------------------------------- 3. geometry

RECT NcInsets(HWND h) {
    RECT r{};
    if (!h) return r;
    if (h->IsTopLevel()) {
        if ((h->style & WS_CAPTION) == WS_CAPTION) {
            r = {kFrameWidth, kFrameWidth + kCaptionHeight, kFrameWidth, kFrameWidth};
        } else if ((h->style & (WS_BORDER | WS_DLGFRAME)) || (h->exStyle & WS_EX_DLGMODALFRAME)) {
            r = {1, 1, 1, 1};
        }
        return r;
    }
    int e = 0;
    if (h->style & WS_BORDER) e += 1;
    if (h->exStyle & WS_EX_CLIENTEDGE) e += 2;
    if (h->exStyle & WS_EX_STATICEDGE) e += 1;
    return RECT{e, e, e, e};
}

RECT WindowInSurface(HWND h) {
    if (!h) return RECT{};
    if (h->IsTopLevel()) return RECT{0, 0, h->rect.right - h->rect.left, h->rect.bottom - h->rect.top};
    RECT pc = ClientInSurface(h->parent);
    RECT r = h->rect;
    OffsetRect(&r, pc.left, pc.top);
    return r;
}

RECT ClientInSurface(HWND h) {
    RECT w = WindowInSurface(h);
    RECT in = NcInsets(h);
    RECT c{w.left + in.left, w.top + in.top, w.right - in.right, w.bottom - in.bottom};
    if (c.right < c.left) c.right = c.left;
    if (c.bottom < c.top) c.bottom = c.top;
    return c;
}

RECT ClientRectOf(HWND h) {
    RECT c = ClientInSurface(h);
    return RECT{0, 0, c.right - c.left, c.bottom - c.top};
}

POINT ClientOriginOnScreen(HWND h) {
    HWND top = TopLevelOf(h);
    if (!top) return POINT{};
    RECT c = ClientInSurface(h);
    return POINT{top->rect.left + c.left, top->rect.top + c.top};
}

RECT VisibleClientInSurface(HWND h) {
    RECT r = ClientInSurface(h);
    for (HWND p = h ? h->parent : nullptr; p; p = p->parent) {
        RECT pc = ClientInSurface(p);
        if (!IntersectRect(&r, &r, &pc)) return RECT{};
    }
    HWND top = TopLevelOf(h);
    if (top && top->surface) {
        RECT all{0, 0, top->surface->LogicalWidth(), top->surface->LogicalHeight()};
        if (!IntersectRect(&r, &r, &all)) return RECT{};
    }
    return r;
}

RECT CaptionRect(HWND h) {
    if (!h || !h->IsTopLevel() || (h->style & WS_CAPTION) != WS_CAPTION) return RECT{};
    int w = h->rect.right - h->rect.left;
    return RECT{kFrameWidth, kFrameWidth, w - kFrameWidth, kFrameWidth + kCaptionHeight};
}

RECT CaptionIconRect(HWND h) {
    RECT c = CaptionRect(h);
    if (IsRectEmpty(&c)) return c;
    // A square the height of the caption around the 16-pixel icon.
    return RECT{c.left, c.top, c.left + kCaptionHeight + 2, c.bottom};
}

RECT CloseBoxRect(HWND h) {
    RECT c = CaptionRect(h);
    if (IsRectEmpty(&c) || !(h->style & WS_SYSMENU)) return RECT{};
    return RECT{c.right - kCloseBoxWidth, c.top, c.right, c.bottom};
}

namespace {

HWND ChildAt(HWND w, POINT sp) {
    RECT c = ClientInSurface(w);
    if (!PtInRect(&c, sp)) return w;
    for (auto it = w->children.rbegin(); it != w->children.rend(); ++it) {
        HWND ch = *it;
        if (!(ch->style & WS_VISIBLE) || (ch->style & WS_DISABLED) || ch->mouseTransparent) continue;
        RECT r = WindowInSurface(ch);
        if (PtInRect(&r, sp)) return ChildAt(ch, sp);
    }
    return w;
}

}  // namespace

HWND WindowFromScreenPoint(POINT screen) {
    const auto& tops = TopLevelOrder();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) {
        HWND t = *it;
        if (!(t->style & WS_VISIBLE) || !PtInRect(&t->rect, screen)) continue;
        if (t->style & WS_DISABLED) return nullptr;
        return ChildAt(t, POINT{screen.x - t->rect.left, screen.y - t->rect.top});
    }
    return nullptr;
}

}  // namespace win
