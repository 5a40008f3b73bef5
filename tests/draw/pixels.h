// Test helpers for the drawing layer: a memory context on a small bitmap,
// and whole-bitmap comparisons against ASCII pictures.
//
//   PixelBox box(12, 8);               // 12x8, every pixel kBack
//   box.dc.LineTo(...);
//   EXPECT_TRUE(box.Matches({"....", ...}, {{'#', kInk}}));
//
// A picture has one string per row and one character per pixel; '.' is
// kBack unless the legend says otherwise. A mismatch reports the expected
// and the found picture side by side (unknown colours show as '?').
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/draw/dc.h"

constexpr COLORREF kBack = RGB(10, 20, 30);
constexpr COLORREF kInk = RGB(200, 0, 0);
constexpr COLORREF kFill = RGB(0, 0, 220);

using Legend = std::map<char, COLORREF>;
using Picture = std::vector<std::string>;

class PixelBox {
public:
    // width and height are logical; the bitmap holds `scale` device pixels
    // per logical pixel, and Width, Height, At and pictures are in device pixels.
    PixelBox(int width, int height, COLORREF back = kBack, int scale = 1) {
        dc.CreateCompatibleDC(nullptr);
        bmp.CreateBitmap(width, height, scale);
        oldBitmap = dc.SelectObject(&bmp);
        Fill(back);
        Bits()->dirty = RECT{};
    }
    ~PixelBox() { dc.SelectObject(oldBitmap); }

    HBITMAP Bits() const { return static_cast<HBITMAP>(bmp.m_hObject); }
    int Width() const { return Bits()->width; }
    int Height() const { return Bits()->height; }
    COLORREF At(int x, int y) const { return Bits()->row(y)[x]; }
    void Fill(COLORREF c) { std::fill(Bits()->bits.begin(), Bits()->bits.end(), c); }
    std::vector<COLORREF> Snapshot() const { return Bits()->bits; }

    Picture Draw(const Legend& legend) const {
        Picture pic;
        for (int y = 0; y < Height(); ++y) {
            std::string row;
            for (int x = 0; x < Width(); ++x) row += CharFor(At(x, y), legend);
            pic.push_back(row);
        }
        return pic;
    }

    ::testing::AssertionResult Matches(const Picture& expected, const Legend& legend) const {
        Legend full = legend;
        full.emplace('.', kBack);
        bool same = static_cast<int>(expected.size()) == Height();
        for (int y = 0; same && y < Height(); ++y) {
            if (static_cast<int>(expected[y].size()) != Width()) { same = false; break; }
            for (int x = 0; same && x < Width(); ++x) {
                auto it = full.find(expected[y][x]);
                same = it != full.end() && it->second == At(x, y);
            }
        }
        if (same) return ::testing::AssertionSuccess();
        const Picture found = Draw(full);
        std::ostringstream out;
        out << "pictures differ\n  expected" << std::string(Width() > 8 ? Width() - 6 : 2, ' ') << "found\n";
        for (size_t y = 0; y < std::max(expected.size(), found.size()); ++y) {
            const std::string e = y < expected.size() ? expected[y] : "";
            const std::string f = y < found.size() ? found[y] : "";
            out << "  " << e << std::string(e.size() < static_cast<size_t>(Width()) ? Width() - e.size() : 0, ' ')
                << "  " << f << (e == f ? "" : "   <-") << "\n";
        }
        return ::testing::AssertionFailure() << out.str();
    }

    CDC dc;
    CBitmap bmp;

private:
    static char CharFor(COLORREF c, const Legend& legend) {
        if (c == kBack && legend.count('.') && legend.at('.') == kBack) return '.';
        for (const auto& [ch, col] : legend)
            if (col == c) return ch;
        return '?';
    }
    HBITMAP oldBitmap = nullptr;
};

// Pixels where two snapshots of the same bitmap differ, as a bounding box
// (all zeros when nothing changed).
inline RECT ChangedBox(const std::vector<COLORREF>& before, const std::vector<COLORREF>& after, int width) {
    RECT box{};
    for (size_t i = 0; i < before.size(); ++i) {
        if (before[i] == after[i]) continue;
        const int x = static_cast<int>(i % width), y = static_cast<int>(i / width);
        const RECT px{x, y, x + 1, y + 1};
        UnionRect(&box, &box, &px);
    }
    return box;
}

inline std::string RectText(const RECT& r) {
    std::ostringstream s;
    s << "(" << r.left << "," << r.top << ")-(" << r.right << "," << r.bottom << ")";
    return s.str();
}
