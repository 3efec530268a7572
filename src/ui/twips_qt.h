#pragma once
// Sizes and places of the windows are given in twips, as the program's forms give
// them: 15 twips make a pixel.
#include <QRect>

namespace tq {

// Twips as whole pixels (the fraction is dropped).
inline int px(int twips) { return twips / 15; }

// A rectangle given in twips, in pixels.
inline QRect twipsRect(int left, int top, int width, int height) { return {px(left), px(top), px(width), px(height)}; }

} // namespace tq
