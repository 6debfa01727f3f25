/*
 * Fills a login record from the properties of a login-option group. A caller starts from the
 * default record, and the update functions then overlay the CHAP part, the digests and two session
 * flags. get_login_options takes the values as the properties give them, while
 * conditional_get_login_options lets the caller switch CHAP and each digest on or off, so that
 * several combinations can be built from one group. Steps run in sequence and the first failure is
 * returned, with the fields filled so far left in the record.
 */
#include "backend/iscsi/login_records.h"

#include <strings.h>

#include <cctype>
#include <cstring>

#include "backend/adapter/prop_util.h"
#include "engine/status_catalogue.h"

namespace {

using vexo::adapter::child_group;
using vexo::adapter::read_prop;
using vexo::adapter::same_text;

// Shared by all callers of get_default_login_options: a second call also resets the record an
// earlier caller still points to.
login_options g_default;

u8 hex_value(char c) {
  // The character functions need a non-negative value, and a plain char may be negative.
  const unsigned char u = static_cast<unsigned char>(c);
  if (std::isdigit(u)) return static_cast<u8>(u - '0');
  if (std::isxdigit(u)) return static_cast<u8>(std::tolower(u) - 'a' + 10);
  return 0;  // digits are validated where a secret is entered
}

// The CHAP part from the group's Authentication child; a failing read leaves
// its field as it was.
u32 fill_chap(hm_node* authentication, login_connection_options& c) {
  char value[256];
  // The two marks are only set here, not cleared, so the record has to start with both at 0.
  // Mutual CHAP sets both, One-Way CHAP just the first.
  if (read_prop(authentication, "AuthenticationMethod", value) == 0) {
    if (same_text(value, "One-Way CHAP") || same_text(value, "Mutual CHAP")) c.chap = 1;
    if (same_text(value, "Mutual CHAP")) c.mutual_chap = 1;
  }
  if (read_prop(authentication, "InitiatorCHAPName", value) == 0)
    vexo::iscsi::store_chap_name(c.initiator_chap_name, c.initiator_chap_name_length, value);
  if (read_prop(authentication, "TargetCHAPName", value) == 0)
    vexo::iscsi::store_chap_name(c.target_chap_name, c.target_chap_name_length, value);
  // The results are combined, so a first secret that does not fit does not keep the second from
  // being stored; the call still reports the failure.
  u32 result = 0;
  if (read_prop(authentication, "InitiatorSecret", value) == 0)
    result |= vexo::iscsi::store_secret(c.initiator_chap_secret, c.initiator_chap_secret_length, value);
  if (read_prop(authentication, "TargetSecret", value) == 0)
    result |= vexo::iscsi::store_secret(c.target_chap_secret, c.target_chap_secret_length, value);
  std::memset(value, 0, sizeof value);
  return result;
}

u32 digest_byte(hm_node* group, const char* name, u8& byte) {
  char value[256];
  const u32 r = read_prop(group, name, value);
  // Any text other than CRC32C means no digest. A failing read leaves the byte alone and hands its
  // code back.
  if (r == 0) byte = same_text(value, "CRC32C") ? 1 : 0;
  return r;
}

// One digest byte: from the group's property with the digest, else 0.
u32 digest_details(hm_node* group, u32 with_digest, const char* name, u8& byte) {
  // The group must have an Authentication child even when the digest is switched off and no
  // property is read.
  if (!group || !child_group(group, "Authentication")) return 1;
  if (with_digest != 1) {
    byte = 0;
    return 0;
  }
  return digest_byte(group, name, byte);
}

// Anything but "Yes" clears the bit, which is how a group turns off a flag that the default record
// has on.
u32 flag_bit(hm_node* group, const char* name, u8 bit, u8& flags) {
  char value[256];
  const u32 r = read_prop(group, name, value);
  if (r != 0) return r;
  if (same_text(value, "Yes")) flags = static_cast<u8>(flags | bit);
  else flags = static_cast<u8>(flags & ~bit);
  return 0;
}

}  // namespace

namespace vexo::iscsi {

u32 store_secret(u8 (&field)[kSecretBytes], u16& length, std::string_view secret) {
  if (secret.size() >= 2 && secret[0] == '0' && (secret[1] == 'x' || secret[1] == 'X')) {
    const size_t digits = secret.size() - 2;
    // The size is tested before the field is touched, so a refused secret leaves the old one
    // whole. "0x0102030a" has 8 digits and gives 4 bytes; 32 digits just fill the field. An odd
    // last digit is dropped: "0xabc" stores the one byte ab.
    if (digits / 2 > kSecretBytes) return vexo::fail(vexo::Status::InvalidValue);
    std::memset(field, 0, sizeof field);
    for (size_t i = 0; i < digits / 2; ++i)
      field[i] = static_cast<u8>(hex_value(secret[2 + 2 * i]) << 4 | hex_value(secret[3 + 2 * i]));
    length = static_cast<u16>(digits / 2);
    return 0;
  }
  if (secret.size() > kSecretBytes) return vexo::fail(vexo::Status::InvalidValue);
  std::memset(field, 0, sizeof field);
  std::memcpy(field, secret.data(), secret.size());
  // A text of 16 characters fills the field with no ending zero, so readers must go by the length.
  length = static_cast<u16>(secret.size());
  return 0;
}

void store_chap_name(char (&field)[256], u16& length, std::string_view name) {
  // The cut at 255 keeps the last byte zero, so the field can also be read as a C string.
  const size_t n = name.size() < 255 ? name.size() : 255;
  std::memset(field, 0, sizeof field);
  std::memcpy(field, name.data(), n);
  length = static_cast<u16>(n);
}

}  // namespace vexo::iscsi

extern "C" {

login_options* get_default_login_options(void) {
  login_options& d = g_default;
  std::memset(&d, 0, sizeof d);
  d.session.flags = kLoginInitialR2T | kLoginImmediateData | kLoginDataPduInOrder | kLoginDataSequenceInOrder;
  d.session.first_burst_length = 8192;
  d.session.max_burst_length = 262144;
  d.session.max_connections = 1;
  d.session.max_outstanding_r2t = 1;
  d.session.default_time2wait = 2;
  d.session.default_time2retain = 20;
  d.connection.max_recv_data_segment_length = 65536;
  d.connection.second_segment_length = 65536;
  d.connection.tcp_window_size = 16000;
  // Both secret fields begin with one space while their lengths stay 0 from the clearing above.
  d.connection.initiator_chap_secret[0] = ' ';
  d.connection.target_chap_secret[0] = ' ';
  return &d;
}

i32 convert_hex_to_bin(const char* hex, i32 length, u8* out) {
  if (!hex || !out || length < 0) return -1;
  // Stops before an unpaired last digit: length 5 writes 2 bytes and ignores the fifth character.
  // A "0x" prefix is not skipped here, unlike in store_secret.
  for (i32 i = 0; i + 1 < length; i += 2) out[i / 2] = static_cast<u8>(hex_value(hex[i]) << 4 | hex_value(hex[i + 1]));
  return 0;
}

u32 update_chap_details(hm_node* group, login_options* options, u32 with_chap) {
  if (!group || !options) return 1;
  hm_node* authentication = child_group(group, "Authentication");
  if (!authentication) return 1;
  u32 r = 0;
  // Without CHAP the CHAP fields keep what the record held, but the two session flags below are
  // still applied.
  if (with_chap == 1) r = fill_chap(authentication, options->connection);
  if (r == 0) r = flag_bit(group, "InitialR2T", kLoginInitialR2T, options->session.flags);
  if (r == 0) r = flag_bit(group, "ImmediateData", kLoginImmediateData, options->session.flags);
  return r;
}

u32 update_header_digest_details(hm_node* group, login_options* options, u32 with_digest) {
  // Tested here because the next line already binds a reference into the record.
  if (!options) return 1;
  return digest_details(group, with_digest, "HeaderDigest", options->connection.header_digest);
}

u32 update_data_digest_details(hm_node* group, login_options* options, u32 with_digest) {
  if (!options) return 1;
  return digest_details(group, with_digest, "DataDigest", options->connection.data_digest);
}

u32 get_login_options(hm_node* group, login_options* options, u32 mode) {
  // Mode 1 succeeds before the pointers are tested, so they may be null in that mode.
  if (mode == 1) return 0;
  if (mode > 3 || !group || !options) return 1;
  hm_node* authentication = child_group(group, "Authentication");
  if (!authentication) return 1;
  const u32 chap = fill_chap(authentication, options->connection);
  if (chap != 0 || mode == 3) return chap;
  if (u32 r = digest_byte(group, "DataDigest", options->connection.data_digest)) return r;
  if (u32 r = digest_byte(group, "HeaderDigest", options->connection.header_digest)) return r;
  if (u32 r = flag_bit(group, "InitialR2T", kLoginInitialR2T, options->session.flags)) return r;
  return flag_bit(group, "ImmediateData", kLoginImmediateData, options->session.flags);
}

u32 conditional_get_login_options(hm_node* group, login_options* options, u32 mode, u32 with_header_digest,
                                  u32 with_data_digest, u32 with_chap) {
  if (mode == 1) return 0;
  if (mode > 3) return 1;
  // Mode 3 here also sets InitialR2T and ImmediateData, since update_chap_details applies them;
  // get_login_options leaves them alone in that mode.
  if (u32 r = update_chap_details(group, options, with_chap)) return r;
  if (mode == 3) return 0;
  if (u32 r = update_header_digest_details(group, options, with_header_digest)) return r;
  return update_data_digest_details(group, options, with_data_digest);
}

}  // extern "C"
