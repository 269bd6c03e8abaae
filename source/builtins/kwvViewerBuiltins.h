#pragma once

// Registration of the built-in viewers, navigation-pane pages and viewer plug-ins.

namespace kw {

class TkwBrevoFramework;

// Registers the viewer-side classes in the order of their units. The viewer application calls it after
// RegisterBuiltins (kwvBuiltins.h), which registers the document types.
void RegisterViewerBuiltins(TkwBrevoFramework& framework);

}  // namespace kw
