// Private to the drawing layer: fonts as FreeType faces found through
// fontconfig, and their cached glyph images.
//
//   FontFace   what one LOGFONT resolves to: the primary face at its pixel
//              size, the cell metrics, and per character the face that has
//              it (falling back through the fontconfig sort order)
//   SizedFace  one face file at one pixel size with its glyph cache; shared
//              by every font that uses the same file, size and synthesis
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "gdi.h"

namespace gdi {

// A rendered glyph: 8-bit coverage, placed relative to the pen position on
// the baseline (x = pen + left, y = baseline - top, y down).
struct Glyph {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int advance = 0;
    std::vector<uint8_t> coverage;  // width * height, row-major
};

class SizedFace;

class FontFace {
public:
    // The faces of a font, made on first use and kept in the font object.
    // At a scale above 1: the same faces at `scale` times the em size, for
    // drawing on a bitmap of that scale. Text is measured and laid out with
    // the scale-1 faces (logical pixels) and inked with the glyphs of these.
    static FontFace* Of(HFONT font, int scale = 1);

    struct Resolved {
        SizedFace* face = nullptr;
        unsigned index = 0;  // glyph index; 0 is the face's missing-glyph shape
    };
    // The face and glyph for a character; the primary face's glyph 0 when no
    // installed face has it.
    Resolved Resolve(char32_t c);
    const Glyph& GlyphOf(char32_t c);
    // The missing-glyph shape of the primary face.
    const Glyph& NotdefGlyph();

    int ascent = 0;
    int descent = 0;
    int height = 0;      // ascent + descent: the cell height
    int emPixels = 0;
    int aveCharWidth = 0;
    int maxCharWidth = 0;
    int underlineOffset = 1;  // rows below the baseline
    int lineThickness = 1;
    int strikeOffset = 3;     // rows above the baseline
    int quadrant = 0;         // escapement in quarter turns counter-clockwise, 0..3

private:
    FontFace() = default;
    void SetMetrics(const LOGFONT& lf);
    SizedFace* m_primary = nullptr;
    std::string m_family;
    int m_weight = 0;
    int m_slant = 0;
    std::unordered_map<char32_t, Resolved> m_chars;
};


}  // namespace gdi
