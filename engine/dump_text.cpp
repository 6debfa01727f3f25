// Reading and writing the text of the hierarchy dump: the line reader, the
// plain field splitter, and the escaping of '|', line feed and backslash.
#include "engine/dump_text.h"

#include <cstdio>

#include "engine/hm.h"

namespace vexo::dump {

void append_escaped(std::string& out, std::string_view raw) {
  for (char c : raw) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '|':
        out += "\\|";
        break;
      case '\n':
        out += "\\n";
        break;
      default:
        out += c;
    }
  }
}

std::optional<std::vector<std::string>> split_fields(std::string_view line) {
  std::vector<std::string> fields(1);
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (c == '|') {
      fields.emplace_back();
    } else if (c != '\\') {
      fields.back() += c;
    } else {
      if (++i == line.size()) return std::nullopt;
      switch (line[i]) {
        case '\\':
          fields.back() += '\\';
          break;
        case '|':
          fields.back() += '|';
          break;
        case 'n':
          fields.back() += '\n';
          break;
        default:
          return std::nullopt;
      }
    }
  }
  return fields;
}

std::string_view first_field(std::string_view line) { return line.substr(0, line.find('|')); }

}  // namespace vexo::dump

extern "C" {

u32 vexo_split(char* s, char delimiter) {
  if (!s) return 0;
  u32 fields = 1;
  for (; *s; ++s) {
    if (*s == delimiter) {
      *s = '\0';
      ++fields;
    }
  }
  return fields;
}

// Reads one line. The stream must be seekable: a line that does not fit is
// handed back by putting the stream at the line's start again, so a caller can
// grow its buffer and read the same line once more.
u32 vexo_get_line(FILE* in, char* buffer, u32 size) {
  using namespace vexo::dump;
  if (!in || !buffer) return kLineEnd;
  const long start = ftell(in);
  if (start < 0) return kLineNotSeekable;
  auto hand_back = [&] { return fseek(in, start, SEEK_SET) == 0 ? kLineTooLong : kLineNotSeekable; };
  size_t n = 0;
  for (;;) {
    const int c = getc(in);
    if (c == EOF) {
      if (size > 0) buffer[n] = '\0';  // n stays below size - 2
      return kLineEnd;
    }
    if (c == '\n') {
      if (n + 1 >= size) return hand_back();  // the line and its "\n" need size bytes or more
      buffer[n] = '\0';
      return kLineRead;
    }
    if (n + 2 >= size) return hand_back();
    buffer[n++] = static_cast<char>(c);
  }
}

}  // extern "C"
