#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/output/filefolder.h"
#include "errors/error.h"

namespace halvorix::output {

// A file written through one write buffer: the one door through which part files, finishing
// clauses and the readme are written. A file is created new, never over one that is there (a
// name taken meanwhile, also by a link or a FIFO, is an error that names it), with the permission
// bits 0666 less the umask.
// Unlike a plain buffered stream it reports every failed write, seek, flush or close, so that a
// full disk is never taken for success.
//
// A full buffer is handed to a writer thread of its own (the buffer itself, not a copy) and the
// next one is filled meanwhile, so that the copy into the kernel runs on the other core while the
// dump is scanned. A failed write is then reported by the next call that hands a buffer over, and
// at the latest by `close`, which waits until everything of the file is written.
//
// `closeInBackground` hands the file's last buffer and its closing to the writer too. The file
// after it is created only once that is done, when its own first buffer goes out or it is closed:
// a file whose writing failed is reported then, and no file is begun after it. Files are written
// one after the other; nothing is pending once `close` or `waitForWrites` has returned. Two
// PartFiles write side by side, each on its own writer (PartFileSink uses two in turn).
class PartFile {
 public:
  // Without the writer thread, splitting a 256 MiB dump at 2 MB took 0.56 s with 4 KiB blocks,
  // 0.33 s with 64 KiB. With it (256 KiB blocks, a quarter of the hand-overs of 64 KiB), 96 MiB
  // dumps split at 2 MiB, medians of 7 rounds on the shared 2-core machine: multi-row INSERTs
  // 0.52 -> 0.36 s, long escaped strings 0.30 -> 0.17 s, one INSERT per row 0.72 -> 0.65 s.
  // 1 MiB blocks then took 1 GiB dumps from 1.84 / 0.95 / 1.66 s to 1.57 / 0.58 / 1.17 s (medians
  // of 15 rounds, with 1 MiB reads of the dump too, which alone changed nothing measurable): a
  // quarter of the hand-overs and system calls, which are dear on a virtual machine.
  static constexpr std::size_t writeBufferSize = 1024 * 1024;
  // Buffers in flight: one being filled, the others queued for or being written by the writer.
  static constexpr std::size_t writeBufferCount = 3;

  PartFile();
  ~PartFile();
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;

  // The file is created when its first bytes are handed over or it is closed, after every file
  // closed in the background before it is whole: a failure of those is reported then.
  // With a `folder`, the file is the last name of `path` in it, and the folder is told when it
  // closes. `part`: a part file, not the readme (for removeUnfinished's count).
  [[nodiscard]] MaybeError create(const std::string& path, FileFolder* folder = nullptr,
                                  bool part = true);
  // The most bytes at a file's end that `reopenAtEnd` writes over: what it keeps of them to put
  // the file back as it was (a gzip part's ending: its last block and trailer).
  static constexpr std::int64_t maxBackBy = 32;
  // Opens an existing plain file, not through a link, to write over its last `backBy` bytes (at
  // most maxBackBy) and on past its end; `close` then ends the file where the writing ended. With
  // a `folder`, only the file as the folder saw it closed.
  [[nodiscard]] MaybeError reopenAtEnd(const std::string& path, std::int64_t backBy,
                                       FileFolder* folder = nullptr);
  [[nodiscard]] MaybeError write(std::string_view data);
  // Bytes handed to `write` since the file was created or reopened.
  std::uint64_t bytesWritten() const noexcept { return written_; }
  // Writes what is buffered and closes the file; the first failure of the file, or of one closed
  // in the background before it, is reported.
  [[nodiscard]] MaybeError close();
  // Hands what is buffered and the closing of the file to the writer, and returns without waiting.
  // Gives a failure of the file known so far; a later one comes from the next file's first
  // hand-over or close, or from `waitForWrites`.
  [[nodiscard]] MaybeError closeInBackground();
  // Waits until everything handed to the writer is written and its files closed, as before the
  // file is opened anew by another `PartFile`; gives the first failure.
  [[nodiscard]] MaybeError waitForWrites();
  // The path of the first file whose writing (or creating) failed; empty while none has. The
  // files a PartFile writes after it were never created.
  std::string failedFile() const;
  // The file `create` or `reopenAtEnd` named last, and whether it is on disk: a file is created
  // when its first bytes go to disk.
  const std::string& path() const noexcept { return path_; }
  bool created() const noexcept { return created_; }

  // Removes every file that a PartFile has created and has open for writing in this process
  // (also one closing in the background), for a process that must end at once and leave no file
  // half written, and with the first of them every file created after it, closed or not: no file
  // follows a removed one. Files closed before it stay. A file reopened to write at its end was
  // whole before: it is put back as it was, never removed. Safe in a signal handler: unlink(2),
  // and open(2), pwrite(2), ftruncate(2) and close(2) of a reopened file, on paths and bytes kept
  // for it, nothing else. Gives what it did.
  struct Unfinished {
    int parts = 0;     // part files removed
    int others = 0;    // other files removed (the readme)
    int restored = 0;  // files reopened, put back as they were
  };
  static Unfinished removeUnfinished() noexcept;

  // For tests of a full disk: from now on, writes to a file created under the name `name` (its
  // last part, in any folder) fail with «No space left on device», as on a full disk, until this
  // is called with an empty name. The file is created.
  static void failWritesTo(std::string name);

 private:
  class Writer;

  [[nodiscard]] MaybeError flush();
  // Waits until the writer has written everything handed to it; gives the file's first failure.
  [[nodiscard]] MaybeError drain();
  // The same wait; gives only a failure of the writer not given before.
  [[nodiscard]] MaybeError settle();
  // Creates the file `create` named, if it is not yet, once the files before it are whole.
  [[nodiscard]] MaybeError open();
  void reset(const std::string& path, FileFolder* folder);
  // Opens `path_` with `flags`, relative to the folder's descriptor when there is one.
  int openAt(unsigned flags) const;
  // Tells the folder that the file is closing, and closes it; gives close's result.
  int closeFile(int fd);
  // Notes `err`, a failure of the file being written, for `failedFile`; gives it back.
  MaybeError failed(MaybeError err);

  int fd_ = -1;
  int listed_ = -1;        // the file's place in the table of open files, -1 when it is not there
  bool toCreate_ = false;  // `create` was called and the file is not yet created
  bool created_ = false;   // the file path_ names has been created or reopened
  bool part_ = true;       // a part file, as `create` was told
  bool reopened_ = false;  // opened by `reopenAtEnd`: closing cuts it where the writing ended
  std::string path_;
  FileFolder* folder_ = nullptr;    // where path_ is, when the caller gave it
  std::unique_ptr<Writer> writer_;  // started by the first full buffer
  std::unique_ptr<char[]> buf_;     // the buffer being filled: writeBufferSize bytes
  std::size_t used_ = 0;            // bytes of buf_ filled
  std::uint64_t written_ = 0;
  MaybeError err_;          // the first write failure; every later write reports it again
  std::string failedPath_;  // the file of the first failure this PartFile met itself
};

}  // namespace halvorix::output
