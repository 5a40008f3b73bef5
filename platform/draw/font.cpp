// Font faces: fontconfig finds the files, FreeType renders the glyphs.
//
// Sections:
//   1. the process-wide library, face and fallback caches
//   2. SizedFace: one file at one pixel size, glyph cache
//   3. FontFace: LOGFONT to faces and cell metrics
//
// The face names the dialog templates use ("MS Shell Dlg", "MS Shell Dlg 2",
// "MS Sans Serif", none) mean the desktop's sans-serif
// face for Korean: one face for Latin and Hangul (NanumGothic here), narrow
// enough for the dialog texts laid out for that font. Characters a face
// lacks come from the first face in fontconfig's sort order for the same
// request, Korean preferred, that has them. Glyphs use the font's own
// hinting (crisper than the light auto-hinter at 11 and 12 pixels).

#include "font.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <tuple>

namespace gdi {

// --------------------------------------- 1. library, face and fallback caches

class SizedFace {
public:
    SizedFace(FT_Face face, bool embolden, bool oblique)
        : m_face(face), m_embolden(embolden), m_oblique(oblique) {}
    ~SizedFace() { FT_Done_Face(m_face); }
    SizedFace(const SizedFace&) = delete;
    SizedFace& operator=(const SizedFace&) = delete;

    FT_Face Face() const { return m_face; }
    unsigned CharIndex(char32_t c) const { return FT_Get_Char_Index(m_face, c); }
    const Glyph& GlyphAt(unsigned index);

private:
    FT_Face m_face;
    bool m_embolden;
    bool m_oblique;
    std::unordered_map<unsigned, Glyph> m_glyphs;
};

namespace {

// One fallback candidate from a fontconfig sort: its file and what it covers.
struct Candidate {
    std::string file;
    int index = 0;
    int weight = FC_WEIGHT_REGULAR;
    FcCharSet* chars = nullptr;  // owned by the cache's pattern set
};

struct PrimaryMatch {
    std::string file;  // empty when nothing matched
    int index = 0;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
};

// Lives for the whole process (never freed, so no order-of-destruction
// question with static font objects).
struct Cache {
    FT_Library library = nullptr;
    bool fontconfigReady = false;
    // (file, face index, pixel size, embolden, oblique) -> face
    std::map<std::tuple<std::string, int, int, bool, bool>, std::unique_ptr<SizedFace>> faces;
    // (family, weight, slant) -> fallback candidates in sort order
    std::map<std::tuple<std::string, int, int>, std::vector<Candidate>> fallbacks;
    std::vector<FcFontSet*> keptSets;  // keep the char sets of the candidates alive
    // (family, weight, slant, Korean preferred) -> primary face
    std::map<std::tuple<std::string, int, int, bool>, PrimaryMatch> matches;
};

Cache* g_cache = nullptr;

// At exit fontconfig is shut down (it keeps allocations of its own until
// FcFini); FreeType faces stay reachable from the cache.
void ShutDownFontconfig() {
    if (!g_cache || !g_cache->fontconfigReady) return;
    g_cache->fallbacks.clear();
    for (FcFontSet* set : g_cache->keptSets) FcFontSetDestroy(set);
    g_cache->keptSets.clear();
    g_cache->fontconfigReady = false;
    FcFini();
}

Cache& TheCache() {
    if (!g_cache) {
        g_cache = new Cache;
        if (FT_Init_FreeType(&g_cache->library) != 0) g_cache->library = nullptr;
        g_cache->fontconfigReady = FcInit() == FcTrue;
        if (g_cache->fontconfigReady) std::atexit(ShutDownFontconfig);
    }
    return *g_cache;
}

SizedFace* OpenFace(const std::string& file, int index, int pixels, bool embolden, bool oblique) {
    Cache& cache = TheCache();
    auto key = std::make_tuple(file, index, pixels, embolden, oblique);
    auto it = cache.faces.find(key);
    if (it != cache.faces.end()) return it->second.get();
    SizedFace* result = nullptr;
    FT_Face face = nullptr;
    if (cache.library && FT_New_Face(cache.library, file.c_str(), index, &face) == 0) {
        if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixels)) != 0 && face->num_fixed_sizes > 0)
            FT_Select_Size(face, 0);
        auto sized = std::make_unique<SizedFace>(face, embolden, oblique);
        result = sized.get();
        cache.faces.emplace(key, std::move(sized));
    } else {
        cache.faces.emplace(key, nullptr);  // remember the failure
    }
    return result;
}

bool IsDialogFaceName(const char* name) {
    return !name || !*name || std::strcmp(name, "MS Shell Dlg") == 0 ||
           std::strcmp(name, "MS Shell Dlg 2") == 0 || std::strcmp(name, "MS Sans Serif") == 0 ||
           std::strcmp(name, "System") == 0;
}

FcPattern* RequestPattern(const std::string& family, int weight, int slant, const char* lang) {
    FcPattern* p = FcPatternCreate();
    FcPatternAddString(p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(p, FC_WEIGHT, weight);
    FcPatternAddInteger(p, FC_SLANT, slant);
    if (lang) FcPatternAddString(p, FC_LANG, reinterpret_cast<const FcChar8*>(lang));
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    return p;
}

bool PatternFile(FcPattern* p, std::string* file, int* index) {
    FcChar8* f = nullptr;
    if (FcPatternGetString(p, FC_FILE, 0, &f) != FcResultMatch || !f) return false;
    *file = reinterpret_cast<const char*>(f);
    int i = 0;
    FcPatternGetInteger(p, FC_INDEX, 0, &i);
    *index = i;
    return true;
}

const std::vector<Candidate>& Fallbacks(const std::string& family, int weight, int slant) {
    Cache& cache = TheCache();
    auto key = std::make_tuple(family, weight, slant);
    auto it = cache.fallbacks.find(key);
    if (it != cache.fallbacks.end()) return it->second;
    std::vector<Candidate> list;
    if (cache.fontconfigReady) {
        FcPattern* p = RequestPattern(family, weight, slant, "ko");
        FcResult result;
        FcFontSet* set = FcFontSort(nullptr, p, FcTrue, nullptr, &result);
        FcPatternDestroy(p);
        if (set) {
            cache.keptSets.push_back(set);
            for (int i = 0; i < set->nfont; ++i) {
                Candidate c;
                if (!PatternFile(set->fonts[i], &c.file, &c.index)) continue;
                FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &c.chars);
                FcPatternGetInteger(set->fonts[i], FC_WEIGHT, 0, &c.weight);
                list.push_back(std::move(c));
            }
        }
    }
    return cache.fallbacks.emplace(key, std::move(list)).first->second;
}

// The face fontconfig picks for a request, remembered: fonts are made
// often (the chart makes its turned label font on every rebuild).
PrimaryMatch& MatchPrimary(const std::string& family, int weight, int slant, bool korean) {
    Cache& cache = TheCache();
    auto key = std::make_tuple(family, weight, slant, korean);
    auto it = cache.matches.find(key);
    if (it != cache.matches.end()) return it->second;
    PrimaryMatch m;
    if (cache.fontconfigReady) {
        FcPattern* p = RequestPattern(family, weight, slant, korean ? "ko" : nullptr);
        FcResult result;
        FcPattern* match = FcFontMatch(nullptr, p, &result);
        FcPatternDestroy(p);
        if (match) {
            PatternFile(match, &m.file, &m.index);
            FcPatternGetInteger(match, FC_WEIGHT, 0, &m.weight);
            FcPatternGetInteger(match, FC_SLANT, 0, &m.slant);
            FcPatternDestroy(match);
        }
    }
    return cache.matches.emplace(key, m).first->second;
}

// The OS/2 (or, without it, horizontal header) ascent and descent in font units.
void DesignExtent(FT_Face face, double* ascent, double* descent) {
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    if (os2 && os2->usWinAscent + os2->usWinDescent > 0) {
        *ascent = os2->usWinAscent;
        *descent = os2->usWinDescent;
    } else {
        *ascent = face->ascender;
        *descent = -face->descender;
    }
}

}  // namespace

// ------------------------------------------------------------ 2. SizedFace

// Hinted, anti-aliased grey-scale rendering; bold and italic are made up
// when the face found is neither.
const Glyph& SizedFace::GlyphAt(unsigned index) {
    auto it = m_glyphs.find(index);
    if (it != m_glyphs.end()) return it->second;
    Glyph g;
    if (FT_Load_Glyph(m_face, index, FT_LOAD_DEFAULT | FT_LOAD_TARGET_NORMAL) == 0) {
        FT_GlyphSlot slot = m_face->glyph;
        if (m_oblique) FT_GlyphSlot_Oblique(slot);
        if (m_embolden) FT_GlyphSlot_Embolden(slot);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0 &&
            (slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY || slot->bitmap.pixel_mode == FT_PIXEL_MODE_MONO)) {
            const FT_Bitmap& bm = slot->bitmap;
            g.left = slot->bitmap_left;
            g.top = slot->bitmap_top;
            g.width = static_cast<int>(bm.width);
            g.height = static_cast<int>(bm.rows);
            g.coverage.resize(static_cast<size_t>(g.width) * g.height);
            for (int y = 0; y < g.height; ++y) {
                const unsigned char* src = bm.buffer + static_cast<ptrdiff_t>(y) * bm.pitch;
                if (bm.pixel_mode == FT_PIXEL_MODE_MONO) {
                    for (int x = 0; x < g.width; ++x)
                        g.coverage[static_cast<size_t>(y) * g.width + x] =
                            (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
                } else {
                    std::memcpy(&g.coverage[static_cast<size_t>(y) * g.width], src, static_cast<size_t>(g.width));
                }
            }
        }
        g.advance = static_cast<int>((slot->advance.x + 32) >> 6);
    }
    return m_glyphs.emplace(index, std::move(g)).first->second;
}

// ------------------------------------------------------------- 3. FontFace

namespace {

// lfHeight < 0: the em height in pixels; > 0: the cell height (ascent +
// descent), turned into an em height with the face's proportions; 0: 12.
int EmPixels(const LOGFONT& lf, const PrimaryMatch& m) {
    if (lf.lfHeight < 0) return -lf.lfHeight;
    if (lf.lfHeight == 0) return 12;
    SizedFace* probe = m.file.empty() ? nullptr : OpenFace(m.file, m.index, 12, false, false);
    if (!probe) return lf.lfHeight;
    double a, d;
    DesignExtent(probe->Face(), &a, &d);
    const double upem = probe->Face()->units_per_EM ? probe->Face()->units_per_EM : 2048;
    return std::max(1, static_cast<int>(std::lround(lf.lfHeight * upem / (a + d))));
}

}  // namespace

// Cell metrics from the primary face, rounded to pixels; a positive
// lfHeight gets exactly the cell it asked for.
void FontFace::SetMetrics(const LOGFONT& lf) {
    if (m_primary && FT_IS_SCALABLE(m_primary->Face())) {
        FT_Face f = m_primary->Face();
        const double scale = static_cast<double>(emPixels) / f->units_per_EM;
        double a, d;
        DesignExtent(f, &a, &d);
        ascent = static_cast<int>(std::lround(a * scale));
        descent = static_cast<int>(std::lround(d * scale));
        underlineOffset = std::max(1, static_cast<int>(std::lround(-f->underline_position * scale)));
        lineThickness = std::max(1, static_cast<int>(std::lround(f->underline_thickness * scale)));
        maxCharWidth = static_cast<int>(std::lround(f->max_advance_width * scale));
        if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(f, FT_SFNT_OS2)))
            strikeOffset = std::max(1, static_cast<int>(std::lround(os2->yStrikeoutPosition * scale)));
    } else {
        ascent = (emPixels * 4 + 2) / 5;
        descent = emPixels - ascent + 1;
        maxCharWidth = emPixels;
    }
    if (lf.lfHeight > 0) descent = std::max(0, lf.lfHeight - ascent);
    height = ascent + descent;
    strikeOffset = std::min(strikeOffset, ascent);
    aveCharWidth = GlyphOf(U'x').advance;
    if (aveCharWidth <= 0) aveCharWidth = std::max(1, emPixels / 2);
}

FontFace* FontFace::Of(HFONT font, int scale) {
    if (!font) return nullptr;
    scale = ClampScale(scale);
    if (scale > 1) {
        FontFace*& slot = font->scaledFaces[scale - 2];
        if (slot) return slot;
        const FontFace* logical = Of(font);
        auto* ff = new FontFace;
        slot = ff;
        ff->m_family = logical->m_family;
        ff->m_weight = logical->m_weight;
        ff->m_slant = logical->m_slant;
        ff->quadrant = logical->quadrant;
        ff->emPixels = logical->emPixels * scale;
        if (logical->m_primary) {
            const PrimaryMatch& m =
                MatchPrimary(ff->m_family, ff->m_weight, ff->m_slant, IsDialogFaceName(font->lf.lfFaceName));
            const bool embolden = ff->m_weight >= FC_WEIGHT_BOLD && m.weight < FC_WEIGHT_DEMIBOLD;
            const bool oblique = ff->m_slant != FC_SLANT_ROMAN && m.slant == FC_SLANT_ROMAN;
            ff->m_primary = OpenFace(m.file, m.index, ff->emPixels, embolden, oblique);
        }
        LOGFONT lf = font->lf;
        lf.lfHeight = -ff->emPixels;
        ff->SetMetrics(lf);
        return ff;
    }
    if (font->face) return font->face;
    const LOGFONT& lf = font->lf;
    auto* ff = new FontFace;
    font->face = ff;

    ff->m_family = IsDialogFaceName(lf.lfFaceName) ? "sans-serif" : lf.lfFaceName;
    ff->m_weight = lf.lfWeight >= 600 ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
    ff->m_slant = lf.lfItalic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN;
    const int turns = static_cast<int>(std::lround(lf.lfEscapement / 900.0));
    ff->quadrant = ((turns % 4) + 4) % 4;

    // Find the primary face file.
    const PrimaryMatch& m = MatchPrimary(ff->m_family, ff->m_weight, ff->m_slant, IsDialogFaceName(lf.lfFaceName));
    const bool embolden = ff->m_weight >= FC_WEIGHT_BOLD && m.weight < FC_WEIGHT_DEMIBOLD;
    const bool oblique = ff->m_slant != FC_SLANT_ROMAN && m.slant == FC_SLANT_ROMAN;

    ff->emPixels = EmPixels(lf, m);
    if (!m.file.empty()) ff->m_primary = OpenFace(m.file, m.index, ff->emPixels, embolden, oblique);
    ff->SetMetrics(lf);
    return ff;
}

FontFace::Resolved FontFace::Resolve(char32_t c) {
    auto it = m_chars.find(c);
    if (it != m_chars.end()) return it->second;
    Resolved r{m_primary, 0};
    if (m_primary && (r.index = m_primary->CharIndex(c)) == 0) {
        for (const Candidate& cand : Fallbacks(m_family, m_weight, m_slant)) {
            if (!cand.chars || !FcCharSetHasChar(cand.chars, c)) continue;
            const bool embolden = m_weight >= FC_WEIGHT_BOLD && cand.weight < FC_WEIGHT_DEMIBOLD;
            SizedFace* face = OpenFace(cand.file, cand.index, emPixels, embolden, false);
            if (!face) continue;
            if (unsigned index = face->CharIndex(c)) {
                r = Resolved{face, index};
                break;
            }
        }
    }
    m_chars.emplace(c, r);
    return r;
}

const Glyph& FontFace::GlyphOf(char32_t c) {
    static const Glyph none;
    const Resolved r = Resolve(c);
    return r.face ? r.face->GlyphAt(r.index) : none;
}

const Glyph& FontFace::NotdefGlyph() {
    static const Glyph none;
    return m_primary ? m_primary->GlyphAt(0) : none;
}

FontObject::~FontObject() {
    delete face;
    for (FontFace* f : scaledFaces) delete f;
}

}  // namespace gdi
