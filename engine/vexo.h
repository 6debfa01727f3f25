/*
 * VEXO management interface.
 *
 * A tree ("hierarchy") of groups, properties, actions and links that describes
 * every controller, port, PCI function, profile, iSCSI initiator, target,
 * session and LUN of the host. Clients address nodes by numeric tag. Every call
 * returns 0 for success and non-zero for failure; the reason of a failure is
 * read with VEXO_get_last_status.
 *
 * The library is single-threaded: one client call at a time.
 */
#ifndef VEXO_H
#define VEXO_H

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

#if defined(__GNUC__)
#define VEXO_API __attribute__((visibility("default")))
#else
#define VEXO_API
#endif

/* Sizes of the caller-owned buffers. */
#define VEXO_VALUE_LEN 256        /* property values and action parameters */
#define VEXO_MESSAGE_LEN 600      /* last-status message */
#define VEXO_NAME_LEN 35          /* display names */
#define VEXO_DESCRIPTION_LEN 1780 /* help texts */
#define VEXO_MAX_PARAMS 6
#define VEXO_MAX_NEW_TAGS 4097 /* capacity VEXO_do_action needs in new_tags */

/* Node kinds. */
enum hm_node_kind { NODE_GROUP = 1, NODE_PROPERTY = 2, NODE_ACTION = 3, NODE_LINK = 4 };

/* Value types of properties and action parameters. */
enum hm_value_type { VALUE_STRING = 0, VALUE_INTEGER = 1, VALUE_IPADDR = 2, VALUE_SUBNETMASK = 3, VALUE_LIST = 4 };

/* Property access flags. */
#define PROP_READONLY 1u
#define PROP_WRITABLE 2u

/* Child filters of VEXO_get_child_tags. */
enum hm_child_filter {
  CHILD_NONE = 0,
  CHILD_GROUPS = 1,
  CHILD_PROPERTIES = 2,
  CHILD_ACTIONS = 3,
  CHILD_NONE4 = 4,
  CHILD_READONLY_PROPERTIES = 5,
  CHILD_WRITABLE_PROPERTIES = 6,
  CHILD_PLAIN_PROPERTIES = 7
};

/* First byte of an action parameter that was not given. */
#define VEXO_PARAM_ABSENT ((char)0xFF)

typedef struct hm_node hm_node;

/* One action parameter descriptor. */
typedef struct hm_action_param {
  uint8_t required;
  char name[VEXO_NAME_LEN];
  char description[VEXO_DESCRIPTION_LEN];
  uint8_t type;
  char valid_values[VEXO_VALUE_LEN];
  int32_t min;
  int32_t max;
} hm_action_param;

typedef struct hm_node_description {
  char description[VEXO_DESCRIPTION_LEN];
  uint8_t kind;
  uint8_t type;
  int32_t min;
  int32_t max;
} hm_node_description;

typedef struct hm_param_info {
  int32_t param_count;
  hm_action_param params[VEXO_MAX_PARAMS];
} hm_param_info;

typedef struct hm_persistence_info {
  uint32_t action_tag;
  uint32_t parent_tag;
  char params[VEXO_MAX_PARAMS][VEXO_VALUE_LEN];
} hm_persistence_info;

/* The caller-owned records are part of the interface: their layout is fixed. */
#ifdef __cplusplus
#define VEXO_STATIC_ASSERT(c, m) static_assert(c, m)
#else
#define VEXO_STATIC_ASSERT(c, m) _Static_assert(c, m)
#endif
VEXO_STATIC_ASSERT(sizeof(hm_action_param) == 2084, "hm_action_param size");
VEXO_STATIC_ASSERT(offsetof(hm_action_param, name) == 1, "hm_action_param.name");
VEXO_STATIC_ASSERT(offsetof(hm_action_param, description) == 36, "hm_action_param.description");
VEXO_STATIC_ASSERT(offsetof(hm_action_param, type) == 1816, "hm_action_param.type");
VEXO_STATIC_ASSERT(offsetof(hm_action_param, valid_values) == 1817, "hm_action_param.valid_values");
VEXO_STATIC_ASSERT(offsetof(hm_action_param, min) == 2076, "hm_action_param.min");
VEXO_STATIC_ASSERT(offsetof(hm_action_param, max) == 2080, "hm_action_param.max");
VEXO_STATIC_ASSERT(sizeof(hm_node_description) == 1792, "hm_node_description size");
VEXO_STATIC_ASSERT(offsetof(hm_node_description, kind) == 1780, "hm_node_description.kind");
VEXO_STATIC_ASSERT(offsetof(hm_node_description, type) == 1781, "hm_node_description.type");
VEXO_STATIC_ASSERT(offsetof(hm_node_description, min) == 1784, "hm_node_description.min");
VEXO_STATIC_ASSERT(offsetof(hm_node_description, max) == 1788, "hm_node_description.max");
VEXO_STATIC_ASSERT(sizeof(hm_param_info) == 12508, "hm_param_info size");
VEXO_STATIC_ASSERT(offsetof(hm_param_info, params) == 4, "hm_param_info.params");
VEXO_STATIC_ASSERT(sizeof(hm_persistence_info) == 1544, "hm_persistence_info size");
VEXO_STATIC_ASSERT(offsetof(hm_persistence_info, parent_tag) == 4, "hm_persistence_info.parent_tag");
VEXO_STATIC_ASSERT(offsetof(hm_persistence_info, params) == 8, "hm_persistence_info.params");
#undef VEXO_STATIC_ASSERT

/* Start and stop. The first client builds the tree, the last one frees it. */
VEXO_API uint32_t VEXO_init(void);
VEXO_API uint32_t VEXO_exit(void);

/* Walking the tree. The tag of ROOT is 0. */
VEXO_API uint32_t VEXO_get_node_tag(uint32_t parent_tag, const char* name, uint32_t* tag, uint32_t kind);
VEXO_API uint32_t VEXO_get_parent_tag(uint32_t tag, uint32_t* parent_tag);
/* tags must hold one entry per child (plus ROOT's global actions for filter 3). */
VEXO_API uint32_t VEXO_get_child_tags(uint32_t tag, uint32_t* tags, uint32_t* count, uint32_t filter);
/* numbers must hold as many entries as the kind has slots (at most 1024). */
VEXO_API uint32_t VEXO_get_valid_instances(uint32_t tag, const char* base_name, uint32_t* numbers, uint32_t* count);
/* name must hold VEXO_NAME_LEN bytes. */
VEXO_API uint32_t VEXO_get_node_name(uint32_t tag, char* name, uint32_t kind);
VEXO_API uint32_t VEXO_get_node_description(uint32_t tag, hm_node_description* out);
VEXO_API uint32_t VEXO_get_param_info(uint32_t tag, hm_param_info* out);
VEXO_API uint32_t VEXO_get_persistence_info(uint32_t tag, hm_persistence_info* out);
/* *count: capacity of tags on entry, tags written on return; 11 when too small. */
VEXO_API uint32_t VEXO_get_persistent_nodes(uint32_t* tags, int32_t* count);
/* message must hold VEXO_MESSAGE_LEN bytes. */
VEXO_API uint32_t VEXO_get_last_status(uint32_t* code, char* message);

/*
 * Values, actions and refresh.
 * VEXO_get_property_val writes at most length - 1 characters and the NUL into
 * buffer (length 1 to 256); a length below 1 or above 256 fails with 1 and
 * writes nothing.
 * VEXO_set_property_val reads value up to its NUL, which must lie within 256
 * bytes (else status 8); value is never written: the handler sees a private
 * copy (an IPv6 address in its full form).
 */
VEXO_API uint32_t VEXO_get_property_val(uint32_t group_tag, uint32_t property_tag, char* buffer, int32_t length);
VEXO_API uint32_t VEXO_set_property_val(uint32_t group_tag, uint32_t property_tag, char* value, int32_t length);
/*
 * Runs an action. params: one 256-byte slot per parameter of the action, in
 * descriptor order (slots past its count are not read); a slot whose first
 * byte is VEXO_PARAM_ABSENT was not given; each given slot holds its NUL
 * within its 256 bytes (else status 8). params is not written: the handler
 * runs on a private copy (absent optional slots cleared, IP values in their
 * full form, slots past the count empty).
 * new_tags: none, or an array of at least VEXO_MAX_NEW_TAGS (4,097) entries
 * that receives the tags of the instance groups the action creates; element 0
 * is zeroed first and nothing marks the end, so zero the array beforehand.
 */
VEXO_API uint32_t VEXO_do_action(uint32_t group_tag, uint32_t action_tag, char params[6][256], uint32_t* new_tags);
VEXO_API uint32_t VEXO_refresh_group(uint32_t tag);

/* Dump and restore of what was configured through the hierarchy. */
/* save_node: node none stands for ROOT (the whole tree); mask selects the
 * properties written by their flags (PROP_WRITABLE: the writable ones). */
VEXO_API void save_node(hm_node* node, FILE* out, uint32_t mask);
VEXO_API uint32_t restore_hm(FILE* in);
VEXO_API uint32_t backend_make_persistent(hm_node* group, hm_node* persist_parent, hm_node* persist_action,
                                          char params[6][256]);

/* Lock files shared by cooperating processes. */
VEXO_API uint32_t vexo_acquire_lock(const char* name);
VEXO_API uint32_t vexo_release_lock(const char* name);
VEXO_API uint32_t vexo_init_acquire_lock(void);
VEXO_API uint32_t vexo_init_release_lock(void);
VEXO_API void vexo_lock_init(void);
VEXO_API void vexo_lock_free(void);

/* Client attach and detach of a management program. */
VEXO_API uint32_t backend_client_init(int32_t client_count);
VEXO_API void backend_client_exit(uint32_t client_count);

/* Live allocations of the library's allocator. */
VEXO_API extern int32_t vexo_counter;

#ifdef __cplusplus
}
#endif

#endif /* VEXO_H */
