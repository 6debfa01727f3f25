// Readers of the comma-separated saved files: one field of a line, the key
// match of a line, and the whole-file read.
#include "backend/adapter/saved_files.h"

#include <strings.h>

#include <cstring>
#include <string_view>

#include "engine/hm.h"

namespace {

// Copies text into a 256-byte slot, cut to 255 characters.
void copy_slot(char slot[256], std::string_view text) {
  size_t n = text.size() < 255 ? text.size() : 255;
  std::memcpy(slot, text.data(), n);
  slot[n] = 0;
}

}  // namespace

extern "C" {

char* parse_file(const char* line, i32 n, const char* delimiters) {
  if (!line || !delimiters) return nullptr;
  std::string_view text(line);
  const size_t delimiter_count = [&] {
    size_t c = 0;
    for (char ch : text)
      if (ch && std::strchr(delimiters, ch)) ++c;
    return c;
  }();
  if (delimiter_count == 0 || n < 1 || static_cast<size_t>(n) > delimiter_count + 1) return nullptr;
  size_t start = 0;
  for (i32 skipped = 1; skipped < n; ++skipped) start = text.find_first_of(delimiters, start) + 1;
  size_t end = text.find_first_of(delimiters, start);
  std::string_view field = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
  if (!field.empty() && field.back() == '\n') field.remove_suffix(1);
  char* out = reinterpret_cast<char*>(vexo_dmalloc(static_cast<u32>(field.size() + 1)));
  if (!out) return nullptr;
  std::memcpy(out, field.data(), field.size());
  out[field.size()] = 0;
  return out;
}

u32 VEXO_get_iscsi_data_from_file(const char* line, const char keys[][256], char values[][256], i32 total,
                                  i32 key_count) {
  for (i32 i = 0; i < total; ++i) {
    if (char* field = parse_file(line, i + 1, ",")) {
      copy_slot(values[i], field);
      vexo_dfree(field);
    }
    if (i < key_count) {
      // Only the key fields are logged: the rest of a line can hold CHAP secrets.
      pdebug(kBackend, 6, "%s:loginopts_prop[%d] = %s, login_options_props[%d] = %s\n", "VEXO_get_iscsi_data_from_file",
             i, keys[i], i, values[i]);
      if (strcasecmp(keys[i], values[i]) != 0) return 1;
    }
  }
  return 0;
}

char* VEXO_get_file_data(FILE* stream, u32* size, u32* lines) {
  if (!stream) {
    pdebug(kBackend, 3, "%s:Invalid file pointer.\n", "VEXO_get_file_data");
    return nullptr;
  }
  // The size in off_t, refused above the bound before anything is counted or
  // allocated: a size near 4 GiB must never wrap to a small buffer.
  std::fseek(stream, 0, SEEK_END);
  const off_t end = ftello(stream);
  std::rewind(stream);
  pdebug(kBackend, 6, "%s:fsize = %lld\n", "VEXO_get_file_data", static_cast<long long>(end));
  if (end <= 0) {
    pdebug(kBackend, 3, "%s:File Size is Zero.\n", "VEXO_get_file_data");
    return nullptr;
  }
  if (end > static_cast<off_t>(vexo::adapter::kMaxSavedFileBytes)) {
    pdebug(kBackend, 3, "%s:File of %lld bytes is above %zu: refused.\n", "VEXO_get_file_data",
           static_cast<long long>(end), vexo::adapter::kMaxSavedFileBytes);
    return nullptr;
  }
  const size_t file_size = static_cast<size_t>(end);
  char* text = reinterpret_cast<char*>(vexo_dmalloc(static_cast<u32>(file_size + 1)));
  if (!text) {
    pdebug(kBackend, 3, "%s:Failed allocate memory.\n", "VEXO_get_file_data");
    return nullptr;
  }
  const size_t got = std::fread(text, 1, file_size, stream);
  text[got] = 0;
  u32 line_count = 0;
  for (size_t i = 0; i < got; ++i)
    if (text[i] == '\n') ++line_count;
  pdebug(kBackend, 6, "%s:no_of_lines = %d\n", "VEXO_get_file_data", line_count);
  if (size) *size = static_cast<u32>(got);
  if (lines) *lines = line_count;
  return text;
}

u32 word_count(const char* text, const char* word) {
  if (!text || !word || !*word) return 0;
  u32 count = 0;
  const size_t step = std::strlen(word);
  for (const char* hit = std::strstr(text, word); hit; hit = std::strstr(hit + step, word)) ++count;
  return count;
}

}  // extern "C"
