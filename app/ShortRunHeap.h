#pragma once

// Tunes the C library's heap for a run without a window, which is short: call it first thing.
void tuneHeapForShortRun();
