// Client pixel -> grid units: origin (933, 261), 250 pixels a unit, y upward.
// The difference is taken on the integers, then divided as a double.
#pragma once

inline double GridX(int x) { return static_cast<double>(x - 933) / 250.0; }
inline double GridY(int y) { return static_cast<double>(y - 261) / -250.0; }
