// The login values the initiator offers: the default record, the CHAP part
// and the digests filled from a login-option group, and hex secrets to bytes.
#pragma once

#include <string_view>

#include "engine/hm.h"
#include "transport/records/iscsi_login_records.h"

extern "C" {

// The static default record, refilled on every call; copy it before changing.
login_options* get_default_login_options(void);
// (length rounded down to even) / 2 bytes from pairs of hex digits; -1
// without text or output. The caller bounds the output.
i32 convert_hex_to_bin(const char* hex, i32 length, u8* out);
// Modes: 1 nothing; 0 and 2 CHAP part, digests, InitialR2T, ImmediateData;
// 3 the CHAP part only. 1 for another mode or a group without Authentication.
u32 get_login_options(hm_node* group, login_options* options, u32 mode);
u32 update_chap_details(hm_node* group, login_options* options, u32 with_chap);
u32 update_header_digest_details(hm_node* group, login_options* options, u32 with_digest);
u32 update_data_digest_details(hm_node* group, login_options* options, u32 with_digest);
u32 conditional_get_login_options(hm_node* group, login_options* options, u32 mode, u32 with_header_digest,
                                  u32 with_data_digest, u32 with_chap);

}  // extern "C"

namespace vexo::iscsi {

inline constexpr size_t kSecretBytes = 16;

// A secret into its 16-byte field and length: "0x" followed by hex digits as
// raw bytes, anything else as text. 1 with status 6 when it does not fit
// (nothing changed then).
u32 store_secret(u8 (&field)[kSecretBytes], u16& length, std::string_view secret);
// A CHAP name into its 256-byte field (at most 255 characters) and length.
void store_chap_name(char (&field)[256], u16& length, std::string_view name);

}  // namespace vexo::iscsi
