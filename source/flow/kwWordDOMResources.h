#pragma once

// The data of a document's pictures, registered once by the reader and referred to by picture items by name
// or id: the resource, the picture resource and the document's collection of them.
//
// Ownership: a resource owns its stream; the collection owns every resource it registered. Resource ids come
// from one counter shared by all documents and threads; everything else is not thread-safe.

#include <map>
#include <memory>

#include "Lists.h"
#include "Object.h"
#include "Streams.h"
#include "Strings.h"
#include "kwClasses.h"

namespace kw {

// Data held in a file or in a stream, with a process-wide unique id and the name a reader gave it.
class TkwResource : public TObject {
 public:
  // The next id; located in a file (none named yet).
  explicit TkwResource(UnicodeString resourceName);
  ~TkwResource() override;

  const UnicodeString& GetResourceFile() const noexcept { return FResFile; }
  // Also locates the data in the file.
  void SetResourceFile(UnicodeString value);
  // Null when there is none. Kinds that load on demand fetch the stream here.
  virtual Stream* GetResourceStream() { return FResStream.get(); }
  // Takes the stream and locates the data in it.
  virtual void SetResourceStream(std::unique_ptr<Stream> value);
  TkwResourceLoc GetResourceLocation() const noexcept { return FResourceLocation; }
  int GetResourceId() const noexcept { return FResID; }
  const UnicodeString& GetResourceName() const noexcept { return FResourceName; }

 protected:
  void SetResourceLocation(TkwResourceLoc value) noexcept { FResourceLocation = value; }

 private:
  UnicodeString FResFile;
  std::unique_ptr<Stream> FResStream;
  TkwResourceLoc FResourceLocation = TkwResourceLoc::rlFile;
  int FResID;
  UnicodeString FResourceName;
};

// The data of a picture and its format.
class TkwImageResource : public TkwResource {
 public:
  using TkwResource::TkwResource;

  // A reference, usually to the resource stream itself; not owned.
  Stream* GetImage() const noexcept { return FImage; }
  void SetImage(Stream* value) noexcept { FImage = value; }
  virtual TkwImageFormat GetImageFormat() const noexcept { return FImageFormat; }
  virtual void SetImageFormat(TkwImageFormat value) noexcept { FImageFormat = value; }

 private:
  Stream* FImage = nullptr;
  TkwImageFormat FImageFormat = TkwImageFormat::ifBMP;
};

// The resources of one document by id and, for those with a name, by name. Names and ids are unique.
class TkwResourceCollection : public TObject {
 public:
  TkwResourceCollection();
  ~TkwResourceCollection() override;
  TkwResourceCollection(const TkwResourceCollection&) = delete;
  TkwResourceCollection& operator=(const TkwResourceCollection&) = delete;

  // Registers the resource under its id and, when it has one, its name; answers it. A resource whose id or
  // name is registered already is freed instead, and the answer is null.
  TkwResource* AddResource(std::unique_ptr<TkwResource> resource);
  bool ContainsResource(int resId) const noexcept { return FResById.contains(resId); }
  bool ContainsResource(const UnicodeString& resName) const noexcept { return FResByName.contains(resName); }
  // Null when absent.
  TkwResource* GetResource(int resId) const noexcept;
  TkwResource* GetResource(const UnicodeString& resName) const noexcept;
  // Takes the resource out of the collection and hands it over; null when it was not registered.
  std::unique_ptr<TkwResource> RemoveResource(int resId);
  std::unique_ptr<TkwResource> RemoveResource(const UnicodeString& resName);
  // Frees every resource.
  void Clear() noexcept;
  // Every resource, in the order of their ids; the list refers to them.
  RefList<TkwResource> GetEnumerator() const;

 private:
  std::map<int, std::unique_ptr<TkwResource>> FResById;
  std::map<UnicodeString, TkwResource*> FResByName;
};

}  // namespace kw
