#pragma once

// Call once the application object exists. The application's fonts and icon: an 8-point sans-serif
// default narrow enough for the fixed label boxes, and the face that stands in for "MS Sans Serif".
void applyAppearance();
