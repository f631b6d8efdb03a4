#pragma once

#include <QRect>

// Places and sizes on the window are given in twips, 1/1440 inch: 15 twips make one
// device-independent pixel at 96 dots per inch, and Qt's high-DPI scaling does the rest.
constexpr int TwipsPerPixel = 15;

constexpr QRect twipsRect(int left, int top, int width, int height) {
    return {left / TwipsPerPixel, top / TwipsPerPixel, width / TwipsPerPixel,
            height / TwipsPerPixel};
}
