#pragma once

#include <cstddef>
#include <cstdint>

namespace halvorix::sql {

// Where a run of the inside of a value row ends in one read buffer.
struct RowRunEnd {
  std::size_t length;  // bytes that belong to the run
  bool stopped;        // whether something after them ends it; false: the buffer ran out first
};

// The run of a value row's inside at the start of p[0, n), under the delimiter «;» and backslash
// escapes: other bytes, whole quoted texts and nested parentheses, whose opening and closing
// change `depth`. It ends before the «)» met at depth 1 or less, before «;», «#», a grave accent
// or the byte EF, before «--», «//» or «/*», before a «-» or «/» that is the buffer's last byte,
// and before the opening quote of a quoted text whose closing quote the buffer does not hold. A
// backslash takes the byte after it inside quotes and is an ordinary byte outside them.
RowRunEnd rowRun(const char* p, std::size_t n, std::int64_t& depth) noexcept;
// The same without AVX2, which `rowRun` takes on processors that lack it.
RowRunEnd rowRunPortable(const char* p, std::size_t n, std::int64_t& depth) noexcept;

}  // namespace halvorix::sql
