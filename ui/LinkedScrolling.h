#pragma once

class QAbstractItemView;

// Keeps two lists of equally many lines side by side, line for line: scrolling either one (by
// wheel, keys or scroll bar) scrolls the other to the same line, and the current line of either
// becomes the current line of the other. Call once both have their models.
void linkScrolling(QAbstractItemView* first, QAbstractItemView* second);
