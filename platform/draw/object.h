// Private to the drawing layer: how contexts hold graphic objects.
//
//   Retain   a context starts holding the object (selectCount + 1)
//   Release  it stops; an object deleted while held is freed here, when the
//            last context lets go of it
#pragma once

#include "gdi.h"

namespace gdi {

inline void Retain(Object* obj) {
    if (obj) ++obj->selectCount;
}

void Release(Object* obj);

// Frees the object now, whatever flags it carries (callers have checked).
void Free(Object* obj);

}  // namespace gdi
