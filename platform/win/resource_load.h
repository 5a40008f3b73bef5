// Pictures of the installed resource table (resource_table.h): the .bmp and
// .ico file images turned into drawing objects.
//
//   bitmaps  24 or 32 bits per pixel, uncompressed, bottom-up or top-down;
//            pixels become COLORREF values with the top byte 0
//   icons    every 32-bit (alpha) or 24-bit (AND mask) entry becomes one image
//            of the ICONOBJ; pixels are COLORREF values with the coverage byte
//            on top (straight colour, not premultiplied); PNG entries are skipped
#pragma once

#include <cstddef>
#include <memory>

#include "../base/types.h"
#include "../draw/gdi.h"
#include "../draw/icon.h"

// A new bitmap object with the pixels of bitmap resource `id` (release it with
// DeleteObject), or null when there is no such resource or it cannot be read.
HBITMAP LoadBitmapResource(UINT id);

// The same from a .bmp file image in memory.
HBITMAP LoadBitmapFromMemory(const unsigned char* data, size_t size);

// Bitmap resource `id` into `bitmap`, which must not hold an object yet
// (CBitmap::LoadBitmap), at `scale` device pixels per logical pixel: drawn
// at that scale when the resource can draw itself, else the file image at
// scale 1 (a context of a larger scale enlarges it by whole pixels). FALSE
// when it cannot be loaded.
BOOL LoadBitmapInto(CBitmap& bitmap, UINT id, int scale = 1);

// Icon resource `id` (declared with the window system as well). Icons are
// shared: each id is read once and its ICONOBJ lives as long as the process;
// callers never free it. Null when there is no such icon or it cannot be read.
HICON AfxLoadIcon(UINT id);

// A new icon from a .ico file image in memory, owned by the caller. Null when
// no entry in it can be read.
std::unique_ptr<ICONOBJ> LoadIconFromMemory(const unsigned char* data, size_t size);
