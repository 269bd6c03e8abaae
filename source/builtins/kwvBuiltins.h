#pragma once

// Registration of the built-in document types.

namespace kw {

class TkwBrevoFramework;

// Registers every built-in document type with `framework`, in the order of their units; that order is the
// order of the dialog filter entries. A Qt-free host calls only this; the viewer application then calls
// RegisterViewerBuiltins (kw_viewer) for the viewers, navigation-pane pages and plug-ins, which are kept in
// registries of their own, so the split leaves every order as the units give it.
void RegisterBuiltins(TkwBrevoFramework& framework);

// Installs the default canvas class, then registers into BrevoFramework(); later calls do nothing.
void RegisterBuiltins();

}  // namespace kw
