// Cached property values, the plain property handler, the backend's own reads
// and writes through handlers by name, and the purge of an instance kind.
#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "engine/hm.h"

namespace {

constexpr size_t kValueMax = VEXO_VALUE_LEN - 1;

// The property named `name` under group, a link followed to its target.
hm_node* find_property(hm_node* group, const char* name) {
  hm_node* p = vexo::final_target(internal_get_node(group, name, NODE_PROPERTY));
  return p && p->kind == NODE_PROPERTY && p->u.prop ? p : nullptr;
}

void copy_value(char* to, const char* from) {
  size_t n = strnlen(from, kValueMax);
  memmove(to, from, n);
  to[n] = '\0';
}

void copy_value(hm_prop* to, const char* from) { vexo::store_value(to, std::string_view(from, strnlen(from, kValueMax))); }

// One number in literal text: "[text]%[0][width][l|ll](d|i|u|x)[text]", the
// forms most values are written with, formatted as vsnprintf formats them.
// False (nothing taken from ap) for any other format or a text over `room`.
bool format_one_number(const char* format, va_list ap, char* out, size_t room, size_t* length) {
  const char* percent = std::strchr(format, '%');
  if (!percent) return false;
  const char* f = percent + 1;
  const bool zeros = *f == '0';
  if (zeros) ++f;
  int width = 0;
  for (int digits = 0; *f >= '0' && *f <= '9'; ++f, ++digits) {
    if (digits == 2) return false;
    width = width * 10 + (*f - '0');
  }
  int longs = 0;
  while (*f == 'l' && longs < 2) ++f, ++longs;
  const char conversion = *f;
  if (conversion != 'd' && conversion != 'i' && conversion != 'u' && conversion != 'x') return false;
  const char* tail = f + 1;
  if (std::strchr(tail, '%')) return false;
  const size_t head = static_cast<size_t>(percent - format), rest = std::strlen(tail);

  const bool is_signed = conversion == 'd' || conversion == 'i';
  unsigned long long magnitude = 0;
  bool negative = false;
  if (is_signed) {
    const long long v = longs == 2 ? va_arg(ap, long long) : longs == 1 ? va_arg(ap, long) : va_arg(ap, int);
    negative = v < 0;
    magnitude = negative ? 0ull - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
  } else {
    magnitude = longs == 2   ? va_arg(ap, unsigned long long)
                : longs == 1 ? va_arg(ap, unsigned long)
                             : va_arg(ap, unsigned int);
  }
  char digits[24];
  int n = 0;
  const unsigned base = conversion == 'x' ? 16 : 10;
  do {
    digits[n++] = "0123456789abcdef"[magnitude % base];
    magnitude /= base;
  } while (magnitude != 0);
  const int body = n + (negative ? 1 : 0);
  const int pad = width > body ? width - body : 0;
  const size_t total = head + static_cast<size_t>(pad + body) + rest;
  if (total > room) return false;
  char* o = out;
  std::memcpy(o, format, head);
  o += head;
  if (!zeros) o = static_cast<char*>(std::memset(o, ' ', static_cast<size_t>(pad))) + pad;
  if (negative) *o++ = '-';
  if (zeros) o = static_cast<char*>(std::memset(o, '0', static_cast<size_t>(pad))) + pad;
  while (n > 0) *o++ = digits[--n];
  std::memcpy(o, tail, rest + 1);
  *length = total;
  return true;
}

// The value text of format and its arguments, as vsnprintf writes it; the
// length it would have had uncut.
size_t format_value(char* out, size_t size, const char* format, va_list ap) {
  size_t length = 0;
  va_list copy;
  va_copy(copy, ap);
  const bool done = size > 0 && format_one_number(format, copy, out, size - 1, &length);
  va_end(copy);
  if (done) return length;
  const int n = vsnprintf(out, size, format, ap);
  return n < 0 ? 0 : static_cast<size_t>(n);
}

// Formats into val through a private buffer, so an argument may be val itself.
i32 write_val(hm_prop* prop, const char* format, va_list ap) {
  if (format[0] == '%' && format[1] == 's' && format[2] == '\0') {  // a plain copy needs no formatting
    const char* from = va_arg(ap, const char*);
    if (!from) from = "(null)";
    const size_t len = strlen(from);
    copy_value(prop, from);
    return static_cast<i32>(len);
  }
  char text[VEXO_VALUE_LEN];
  const int len = static_cast<int>(format_value(text, sizeof text, format, ap));
  copy_value(prop, text);
  return len;
}

// A port group shares the record of its PCI function, which frees it: the
// port group only forgets it.
void release_handle(hm_node* group) {
  if (group->u.group && group->u.group->handle) {
    if (std::strcmp(group->name, "PortDiscoveryAndConfiguration") != 0) vexo_dfree(group->u.group->handle);
    group->u.group->handle = nullptr;
  }
}

}  // namespace

extern "C" {

u32 internal_get_property(hm_node* group, const char* name, char* buffer) {
  return read_found_property(find_property(group, name), buffer);
}

u32 read_found_property(hm_node* p, char* buffer) {
  if (!p || !buffer) return 1;
  if (p->u.prop->handler) return p->u.prop->handler(p, buffer, PROP_OP_GET);
  copy_value(buffer, vexo::value_of(p->u.prop));
  return 0;
}

u32 internal_set_property(hm_node* group, const char* name, char* buffer) {
  hm_node* p = find_property(group, name);
  if (!p || !buffer) return 1;
  if (!p->u.prop->handler) return vexo::status_code(vexo::Status::NoHandler);
  return p->u.prop->handler(p, buffer, PROP_OP_SET);
}

u32 set_prop_val(hm_node* group, const char* name, const char* format, ...) {
  hm_node* p = find_property(group, name);
  if (!p || !format) return 1;
  va_list ap;
  va_start(ap, format);
  write_val(p->u.prop, format, ap);
  va_end(ap);
  return 0;
}

}  // extern "C"

namespace vexo {
hm_node* set_value_from(hm_node* group, hm_node* hint, const char* name, std::string_view text) {
  hm_node* child = get_node_from(group, hint, name, NODE_PROPERTY);
  hm_node* p = final_target(child);
  if (!p || p->kind != NODE_PROPERTY || !p->u.prop) return nullptr;
  store_value(p->u.prop, text);
  return child;
}
}  // namespace vexo

extern "C" {

i32 SET_CACHE_PROP_VAL(hm_node* property, const char* format, ...) {
  if (!property || property->kind != NODE_PROPERTY || !property->u.prop || !format) return 0;
  va_list ap;
  va_start(ap, format);
  i32 len = write_val(property->u.prop, format, ap);
  va_end(ap);
  return len;
}

u32 handle_internal_property(hm_node* property, char* buffer, u32 op) {
  if (!property || property->kind != NODE_PROPERTY || !property->u.prop || !buffer) return 0;
  if (op == PROP_OP_GET) copy_value(buffer, vexo::value_of(property->u.prop));
  if (op == PROP_OP_SET) copy_value(property->u.prop, buffer);
  return 0;
}

u32 purge_nodes_within(hm_node* parent, const char* base_name) {
  for (hm_node* current = get_first_instance(parent, base_name); current;) {
    hm_node* succ = current->u.group->dyninfo->next_instance;
    if (succ->u.group->dyninfo->instance == -1) succ = nullptr;
    // A session's connection goes now, or with the session below: its handle
    // is released then. Only while both stay does the handle stay with them.
    if (strcasecmp(current->name, "Session") == 0) {
      hm_node* connection = get_first_instance(current, "Connection");
      if (connection && (connection->link_count == 0 || current->link_count == 0)) {
        release_handle(connection);
        delete_node(connection);  // refused while links hold it; the session's deletion takes it then
      }
    }
    if (current->link_count != 0) return vexo::status_code(vexo::Status::NodeHeldByLinks);
    release_handle(current);
    delete_node(current);
    current = succ;
  }
  return 0;
}

}  // extern "C"
