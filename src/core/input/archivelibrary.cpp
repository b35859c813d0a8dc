/*
 * Supplies a table of libarchive functions that is filled once per process. On Windows it holds
 * the addresses of linked functions; elsewhere load() opens the shared library and looks each
 * function up by name. ArchiveLibrary::get hands the table out only when it is complete, and
 * otherwise passes on the reason.
 */
#include "core/input/archivelibrary.h"

#ifndef _WIN32
#include <dlfcn.h>
#endif

namespace halvorix::input {

namespace {

#ifdef _WIN32
// The Windows build links libarchive statically: its functions are there from the start.
struct Loaded {
  // Filled by position, so the order must be that of the members in the header. The filter
  // functions share one type, and two of them swapped would still compile.
  ArchiveLibrary functions{&archive_read_new,
                           &archive_read_free,
                           &archive_read_support_filter_gzip,
                           &archive_read_support_filter_bzip2,
                           &archive_read_support_filter_xz,
                           &archive_read_support_filter_zstd,
                           &archive_read_support_format_raw,
                           &archive_read_support_format_empty,
                           &archive_read_open,
                           &archive_read_next_header,
                           &archive_read_data,
                           &archive_set_error,
                           &archive_error_string};
  bool ok = true;
  std::string why;
};

// The default member values already make a usable table, with ok true.
Loaded load() { return {}; }
#else

// libarchive 3's soname, the one Debian's libarchive13 holds.
constexpr const char* libraryName = "libarchive.so.13";

struct Loaded {
  ArchiveLibrary functions{};
  bool ok = false;
  std::string why;
};

template <typename F>
bool take(void* handle, const char* name, F& to, std::string& why) {
  to = reinterpret_cast<F>(::dlsym(handle, name));
  // Written only while empty, so `why` keeps the first failed lookup.
  if (to == nullptr && why.empty()) why = std::string(libraryName) + " has no " + name;
  return to != nullptr;
}

Loaded load() {
  Loaded l;
  // Never unloaded: its functions are used until the process ends.
  void* handle = ::dlopen(libraryName, RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    // Read once into a variable, since dlerror clears the error it returns.
    const char* error = ::dlerror();
    l.why = error != nullptr ? error : std::string(libraryName) + " could not be loaded";
    return l;
  }
  ArchiveLibrary& f = l.functions;
  std::string& why = l.why;
  // A single & does not stop at the first failure, so every pointer is looked up, and ok needs
  // them all.
  l.ok = take(handle, "archive_read_new", f.readNew, why) &
         take(handle, "archive_read_free", f.readFree, why) &
         take(handle, "archive_read_support_filter_gzip", f.supportFilterGzip, why) &
         take(handle, "archive_read_support_filter_bzip2", f.supportFilterBzip2, why) &
         take(handle, "archive_read_support_filter_xz", f.supportFilterXz, why) &
         take(handle, "archive_read_support_filter_zstd", f.supportFilterZstd, why) &
         take(handle, "archive_read_support_format_raw", f.supportFormatRaw, why) &
         take(handle, "archive_read_support_format_empty", f.supportFormatEmpty, why) &
         take(handle, "archive_read_open", f.readOpen, why) &
         take(handle, "archive_read_next_header", f.readNextHeader, why) &
         take(handle, "archive_read_data", f.readData, why) &
         take(handle, "archive_set_error", f.setError, why) &
         take(handle, "archive_error_string", f.errorString, why);
  return l;
}
#endif

}  // namespace

const ArchiveLibrary* ArchiveLibrary::get(std::string* why) {
  // The language runs this initialisation once, even with several threads calling. A failed load
  // is remembered too, not tried again.
  static const Loaded loaded = load();
  if (!loaded.ok && why != nullptr) *why = loaded.why;
  return loaded.ok ? &loaded.functions : nullptr;
}

}  // namespace halvorix::input
