#pragma once

// The tool-button pictures, drawn at 24 by 24 pixels; Qt derives the disabled look from them.

#include <QIcon>

namespace kw {

// Pictures of the viewer frame by image index: first, previous, next and last page, zoom out, zoom in,
// actual size, fit page, fit width, rotate clockwise.
QIcon ViewerToolIcon(int imageIndex);
// The main form's picture: the load button (index 0).
QIcon FileToolIcon(int imageIndex);

}  // namespace kw
