// Text of the hierarchy dump: field escaping and line splitting, shared by the
// writer (save_node) and the reader (restore_hm).
//
// A dump line is '|'-separated fields ended by "\n". Inside a field three
// characters are escaped so that a value can never end its field or its line:
//   '\'  ->  "\\"
//   '|'  ->  "\|"
//   LF   ->  "\n"
// Every other character is written as it is.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vexo::dump {

// vexo_get_line: the results of one read.
enum : uint32_t {
  kLineEnd = 0,          // end of the stream (a last line without "\n" is not returned)
  kLineRead = 1,         // one line in the buffer, its "\n" replaced by NUL
  kLineTooLong = 2,      // the line needs a larger buffer; the stream is back at its start
  kLineNotSeekable = 3,  // the stream cannot be put back (a pipe): nothing read
};

// Appends raw to out with the three characters escaped.
void append_escaped(std::string& out, std::string_view raw);

// Cuts a line at every '|' that is not escaped and undoes the escapes of each
// field. None when a backslash is followed by anything but '\', '|' or 'n' (or
// ends the line): such a line was not written by the dump.
std::optional<std::vector<std::string>> split_fields(std::string_view line);

// The first field of a line as written (up to the first '|'), escapes left in.
std::string_view first_field(std::string_view line);

// restore_hm's replay, which also tells on_failed (when given) the number of
// each line it could not restore, the first line being 1.
uint32_t restore(FILE* in, const std::function<void(uint32_t line)>& on_failed);

}  // namespace vexo::dump
