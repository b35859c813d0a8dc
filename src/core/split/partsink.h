#pragma once

#include <cstdint>
#include <string_view>

#include "errors/error.h"

namespace halvorix::split {

// Where the placement rules send the part files they decide on. The rules choose what goes where;
// a sink only writes: plain files, compressed files, or memory in tests. Files are numbered from 0
// in the order they are begun.
class PartSink {
 public:
  virtual ~PartSink() = default;

  // Ends the current file, if there is one, and begins the next with `preamble`.
  [[nodiscard]] virtual MaybeError beginFile(std::string_view preamble) = 0;
  // Appends to the current file.
  [[nodiscard]] virtual MaybeError append(std::string_view text) = 0;
  // The current file ends inside a multi-row INSERT whose finishing clause may still come: its
  // last byte is the «;» that closed its last row. Called before the next file begins.
  [[nodiscard]] virtual MaybeError holdLastByte() = 0;
  // Puts `text` in place of the held last byte of the earlier file `number`.
  [[nodiscard]] virtual MaybeError replaceHeldByte(std::int64_t number, std::string_view text) = 0;
  // The statement ended without a finishing clause: held files keep their «;».
  [[nodiscard]] virtual MaybeError releaseHeldBytes() = 0;
  // The current file's size as it will stand on disk, or a safe bound above it (a compressing sink
  // cannot know its last bytes before they are written). The placement rules cut by it.
  virtual std::uint64_t fileSize() const = 0;
  // The size the placement fills the current file to, from now on: the maximum less the room it
  // keeps for what it may append later (a finishing clause, a commit). A sink that can only bound
  // its size settles it before the bound comes near.
  virtual void setRoom(std::uint64_t size) { (void)size; }
  // Whether fileSize depends on how the text comes in pieces (a compressor's does): the parser then
  // hands heads and rows apart instead of whole runs of them.
  virtual bool sizesDependOnPieces() const noexcept { return false; }
  // Ends the current file. Nothing is written afterwards.
  [[nodiscard]] virtual MaybeError finish() = 0;
  // After a failed run, once finished: removes file `number`, which the run could not write
  // whole, and every file after it, and as well an earlier file whose writing failed with those
  // after it, so that every file left is whole and none follows a gap. Only files the sink
  // created go.
  struct Removed {
    std::int64_t kept = 0;               // the files left, numbered from 0
    std::int64_t first = -1, last = -1;  // the first and the last file removed; -1: none was
  };
  virtual Removed removeFrom(std::int64_t number) { return {number}; }
};

}  // namespace halvorix::split
