#pragma once

// The registry through which document types, viewers, navigation-pane pages and viewer plug-ins find each
// other: document and viewer classes by file extension or leading bytes, pages and plug-ins by document
// class; plus the open and save dialog filters. Qt-free: the viewer-side classes appear only as forward
// declarations inside their class references.

#include <memory>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "Exceptions.h"
#include "Strings.h"
#include "kwvClasses.h"

class QWidget;

namespace kw {

class TkwBaseDocumentViewer;
class TkwBaseNavigationPanePage;
class TkwvViewerPlugin;

// A dictionary's failures: a duplicate key on insertion, a missing key on a required look-up.
inline constexpr const char* kMsgDuplicateKey = "Duplicates not allowed";
inline constexpr const char* kMsgKeyNotFound = "Item not found";
KW_DECLARE_EXCEPTION(EListError, Exception, kMsgDuplicateKey);

namespace detail {
// A class names its direct parent with `using inherited = Parent;`. One that does not is taken as a direct
// child of the root of its hierarchy.
template <typename T>
concept DeclaresInherited = requires { typename T::inherited; };
}  // namespace detail

// A class reference to a document type: its virtual constructor and class operations. Each reference is a
// single object per class (DocumentClassOf<T>), so references compare by address.
struct TkwDocumentClass {
  const std::type_info* TypeInfo = nullptr;
  const TkwDocumentClass* Parent = nullptr;  // null for TkwBaseDocument
  std::unique_ptr<TkwBaseDocument> (*Create)() = nullptr;
  TkwEngineCapabilities (*GetEngineCapabilities)() = nullptr;
  TkwDocumentType (*GetDocumentType)() = nullptr;

  // True for the class itself and every class it derives from.
  bool InheritsFrom(const TkwDocumentClass& other) const noexcept;
  // True when `document` is an object of exactly this class.
  bool IsClassOf(const TkwBaseDocument& document) const noexcept { return typeid(document) == *TypeInfo; }
};

template <typename T>
const TkwDocumentClass& DocumentClassOf() {
  static_assert(std::is_base_of_v<TkwBaseDocument, T>);
  static const TkwDocumentClass value = [] {
    TkwDocumentClass c;
    c.TypeInfo = &typeid(T);
    if constexpr (!std::is_same_v<T, TkwBaseDocument>) {
      if constexpr (detail::DeclaresInherited<T>) {
        static_assert(std::is_base_of_v<typename T::inherited, T> && !std::is_same_v<typename T::inherited, T>);
        c.Parent = &DocumentClassOf<typename T::inherited>();
      } else {
        c.Parent = &DocumentClassOf<TkwBaseDocument>();
      }
    }
    if constexpr (std::is_default_constructible_v<T>)
      c.Create = []() -> std::unique_ptr<TkwBaseDocument> { return std::make_unique<T>(); };
    c.GetEngineCapabilities = &T::GetEngineCapabilities;
    c.GetDocumentType = &T::GetDocumentType;
    return c;
  }();
  return value;
}

// Class references of the viewer side. Their templates (ViewerClassOf, NavigationPanePageClassOf,
// ViewerPluginClassOf) live with the classes. A widget made with a parent is also owned by that parent:
// the holder of the returned pointer either frees it before the parent goes or releases it to the parent.
struct TkwvViewerClass {
  const std::type_info* TypeInfo = nullptr;
  const TkwvViewerClass* Parent = nullptr;
  std::unique_ptr<TkwBaseDocumentViewer> (*Create)(QWidget* owner) = nullptr;
  bool InheritsFrom(const TkwvViewerClass& other) const noexcept;
};

struct TkwNavigationPanePageClass {
  const std::type_info* TypeInfo = nullptr;
  const TkwNavigationPanePageClass* Parent = nullptr;
  std::unique_ptr<TkwBaseNavigationPanePage> (*Create)(QWidget* navigationPane, TkwBaseDocumentViewer* viewer,
                                                       TkwBaseDocument* document) = nullptr;
  bool InheritsFrom(const TkwNavigationPanePageClass& other) const noexcept;
};

struct TkwvViewerPluginClass {
  const std::type_info* TypeInfo = nullptr;
  const TkwvViewerPluginClass* Parent = nullptr;
  std::unique_ptr<TkwvViewerPlugin> (*Create)(TkwBaseDocument* document, TkwBaseDocumentViewer* viewer) = nullptr;
  bool InheritsFrom(const TkwvViewerPluginClass& other) const noexcept;
};

using TkwNavigationPanePageClasses = std::vector<const TkwNavigationPanePageClass*>;
using TkwvViewerPluginClasses = std::vector<const TkwvViewerPluginClass*>;

// The registry. Registration happens at start-up (RegisterBuiltins); afterwards it is only read, so one
// instance can serve any number of threads once start-up is over. Class references are not owned: they are
// static objects.
class TkwBrevoFramework {
 public:
  TkwBrevoFramework() = default;
  TkwBrevoFramework(const TkwBrevoFramework&) = delete;
  TkwBrevoFramework& operator=(const TkwBrevoFramework&) = delete;

  // Stores the class under the lower-cased extension (a later registration replaces it) and appends the
  // filter entries its capabilities call for, with the extension as given.
  void RegisterDocument(const TkwDocumentClass& documentClass, const UnicodeString& extention,
                        const UnicodeString& description);
  // The key is taken as given ("*" is the default viewer); raises EListError when it is already present.
  void RegisterViewer(const UnicodeString& extention, const TkwvViewerClass& viewerClass);
  void RegisterNavPanePage(const TkwDocumentClass& documentClass, const TkwNavigationPanePageClass& pageClass);
  void RegisterViewerPlugin(const TkwDocumentClass& documentClass, const TkwvViewerPluginClass& pluginClass);

  [[nodiscard]] const TkwDocumentClass* LookupDocument(const UnicodeString& filePath) const;
  [[nodiscard]] const TkwDocumentClass* LookupDocument(Stream* stream) const;
  // A document extension without a viewer of its own gets the "*" viewer; raises EListError (item not
  // found) when there is none.
  [[nodiscard]] const TkwvViewerClass* LookupViewerController(const UnicodeString& filePath) const;
  [[nodiscard]] const TkwvViewerClass* LookupViewerController(Stream* stream) const;
  // The entries of the document's own class, then those registered under TkwBaseDocument.
  [[nodiscard]] TkwNavigationPanePageClasses LookupNavPanepage(const TkwBaseDocument& document) const;
  [[nodiscard]] TkwvViewerPluginClasses LookpViewerPlugins(const TkwBaseDocument& document) const;

  // The extension (with its dot) that the stream's leading bytes suggest, or empty. Leaves the stream
  // positioned after the signature bytes read (offset 3 after a JPEG test, 12 otherwise).
  [[nodiscard]] static UnicodeString PredictFormat(Stream* stream);

  [[nodiscard]] UnicodeString GetOpenDialogFilterString() const;
  [[nodiscard]] UnicodeString GetSaveDialogFilterString() const;

 private:
  template <typename TClass>
  struct TkwClassListEntry {
    const TkwDocumentClass* DocumentClass;
    std::vector<const TClass*> Classes;
  };

  const TkwvViewerClass* ViewerForExtension(const UnicodeString& extension) const;
  template <typename TClass>
  static std::vector<const TClass*> ClassesFor(const std::vector<TkwClassListEntry<TClass>>& list,
                                               const TkwBaseDocument& document);
  template <typename TClass>
  static void AppendClass(std::vector<TkwClassListEntry<TClass>>& list, const TkwDocumentClass& documentClass,
                          const TClass& value);

  // Insertion order is kept; look-ups are linear over a few dozen entries.
  std::vector<std::pair<UnicodeString, const TkwDocumentClass*>> FDocumentClassList;
  std::vector<std::pair<UnicodeString, const TkwvViewerClass*>> FViewerControllerList;
  std::vector<TkwClassListEntry<TkwNavigationPanePageClass>> FNavigationPanePageList;
  std::vector<TkwClassListEntry<TkwvViewerPluginClass>> FViewerPluginList;
  UnicodeString FOpenAllExt;
  UnicodeString FSaveAllExt;
  UnicodeString FOpenDialogFilter;
  UnicodeString FSaveDialogFilter;
};

// The one shared registry, made on first use and freed at exit.
TkwBrevoFramework& BrevoFramework();

// The file's extension from its last dot, dot included, lower-cased; empty when the file name has no dot.
UnicodeString LowerFileExtension(const UnicodeString& filePath);

}  // namespace kw
