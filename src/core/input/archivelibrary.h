#pragma once

#include <archive.h>
#include <archive_entry.h>

#include <string>

namespace halvorix::input {

// The functions of libarchive that a bzip2, xz or zstd dump is read with, loaded when such a dump
// first needs them: a plain or gzip dump never loads the library, nor the ten it brings (libxml2,
// ICU, nettle, liblz4, …), which took 1.4 ms of every run's start on the machine measured.
struct ArchiveLibrary {
  decltype(&archive_read_new) readNew;
  decltype(&archive_read_free) readFree;
  decltype(&archive_read_support_filter_gzip) supportFilterGzip;
  decltype(&archive_read_support_filter_bzip2) supportFilterBzip2;
  decltype(&archive_read_support_filter_xz) supportFilterXz;
  decltype(&archive_read_support_filter_zstd) supportFilterZstd;
  decltype(&archive_read_support_format_raw) supportFormatRaw;
  decltype(&archive_read_support_format_empty) supportFormatEmpty;
  decltype(&archive_read_open) readOpen;
  decltype(&archive_read_next_header) readNextHeader;
  decltype(&archive_read_data) readData;
  decltype(&archive_set_error) setError;
  decltype(&archive_error_string) errorString;

  // The library, loaded on the first call from any thread; nullptr when it cannot be loaded, and
  // `why` then says what the loader said.
  static const ArchiveLibrary* get(std::string* why);
};

}  // namespace halvorix::input
