// Firmware-side state of a controller: the static groups EventLog, ExtFATData
// and NCSI with the kinds EventLogEntry, ExtFATModule, ExtFATMode,
// NCSIStaticConfiguration and NCSIDynamicConfiguration.
#include "hierarchy/controller_tables.h"

namespace vexo::schema {

// Constant tables describe the firmware event log, the ARM trace settings and the NC-SI state as a
// tree of groups, properties and actions; nothing is executed here. Action objects come first,
// then parameters, actions and child arrays, and last the groups and kinds that refer to them,
// because an initialiser can name only what is declared above it. A group stands once in the tree,
// while a kind carries a slot count and a parent for its instances. Behaviour is attached through
// handler and do_ names held as strings, so the compiler does not notice a misspelt one.
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_EventLog_RefreshEventLog_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_EventLog_ClearEventLog_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_ExtFATData_RetrieveARMLog_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_ExtFATData_EnableLoggingOnAllModules_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_ExtFATData_DisableLoggingOnAllModules_action)
VEXO_ACTION_OBJECT(ROOT_Stoneweaver_ExtFATData_SetDefaultLoggingConfiguration_action)

namespace {

// Six pairs of hex digits and five colons make 6 * 2 + 5 = 17 characters, exactly the minimum and
// maximum length of the four NC-SI MAC rows that take this as their default. A shorter placeholder
// would fall outside their range.
constexpr const char* kZeroMAC = "00:00:00:00:00:00";

// ---- EventLog ----

const Action kRefreshEventLog{
    VEXO_OBJECT(ROOT_Stoneweaver_EventLog_RefreshEventLog_action),
    "RefreshEventLog",
    "do_RefreshEventLog",
    "This command reads the current event log entries from the firmware and rebuilds the EventLogEntry groups. Usage: "
    "OEMVDRefreshEventLog",
    {}};
// By its help text the command rebuilds the entry groups itself, so a client need not run
// RefreshEventLog afterwards. The list need not be empty then: it shows whatever the firmware
// holds after the erase.
const Action kClearEventLog{
    VEXO_OBJECT(ROOT_Stoneweaver_EventLog_ClearEventLog_action),
    "ClearEventLog",
    "do_ClearEventLog",
    "This command erases the event log in the firmware, then rebuilds the EventLogEntry groups from what remains. "
    "Usage: OEMVDClearEventLog",
    {}};

// Two actions and no properties. The log content is not listed here because the entries are
// instances of kEventLogEntry, which names this group as its place.
const Child kEventLogChildren[] = {kRefreshEventLog, kClearEventLog};

// TimeStamp counts from the start of the firmware and not from a calendar date: 3600 means one
// hour after that start, and values from before and after a firmware restart cannot be compared
// directly. All five rows are read-only; the entries change when the EventLog actions rebuild the
// groups.
const Child kEventLogEntryChildren[] = {
    Prop{"SequenceNumber", RO, VALUE_INTEGER, 1, 255, "1", "", kInternal,
         "This property is the sequence number of the entry."},
    Prop{"TimeStamp", RO, VALUE_INTEGER, 1, 255, "1", "", kInternal,
         "This property is the time of the entry in seconds since the ARM firmware started."},
    Prop{"Severity", RO, VALUE_LIST, 1, 255, "Unknown", "Fatal,Error,Warning,Informational,Unknown", kInternal,
         "This property is the severity of the entry, most severe first: Fatal events need immediate attention to "
         "restore normal operation; Error events affect important features; Warning events suggest a potential "
         "problem; Informational entries record the completion of important operations."},
    Prop{"Description", RO, VALUE_STRING, 1, 255, "0", "", kInternal, "This property is the text of the entry."},
    Prop{"ErrorCode", RO, VALUE_INTEGER, 1, 255, "1", "", kInternal, "This property is the numeric code of the entry."},
};

// ---- ExtFATData ----

#define VEXO_TRACE_LEVELS                                                                                           \
  " Trace levels: 0 TRACE_LEVEL_ALL, 1 TRACE_LEVEL_ENTER_FUNCTION, 4 TRACE_LEVEL_VERBOSE, 5 TRACE_LEVEL_INFO, 8 "   \
  "TRACE_LEVEL_TEST, 16 TRACE_LEVEL_SHOW, 32 TRACE_LEVEL_WARNING, 48 TRACE_LEVEL_ERROR, 64 TRACE_LEVEL_FATAL, 128 " \
  "TRACE_LEVEL_ALWAYS"

// Both parameters are required, so a caller has to choose the memory each time. For SnapshotMode
// the bounds 3 and 5 are the lengths of the shortest and longest choice (RAM or DDR, and FLASH); a
// longer name in the list needs a higher upper bound.
constexpr Param kRetrieveARMLogParams[] = {
    {REQ, "ARMLogFileName", VALUE_STRING, 3, 255, "",
     "This parameter is the path of the file that receives the ARM firmware log."},
    {REQ, "SnapshotMode", VALUE_LIST, 3, 5, "RAM,DDR,FLASH",
     "This parameter is the memory the log is taken from: RAM, DDR or FLASH."},
};
// For TraceLevel the bounds 0 and 128 are the lowest and highest level, whereas for the Yes/No
// rows 2 and 3 are text lengths. VEXO_TRACE_LEVELS is a macro because neighbouring string literals
// are joined at compile time, which a const char* variable does not allow. A new level has to be
// entered in that text, in this list and in the TraceLevel row of kExtFATModeChildren.
constexpr Param kEnableLoggingParams[] = {
    {REQ, "TraceLevel", VALUE_LIST, 0, 128, "0,1,4,5,8,16,32,48,64,128",
     "This parameter is the trace level to set." VEXO_TRACE_LEVELS "."},
    {OPT, "UARTMode", VALUE_LIST, 2, 3, "Yes,No",
     "This parameter selects the UART mode groups (Yes or No); absent counts as Yes."},
    {OPT, "RAMMode", VALUE_LIST, 2, 3, "Yes,No",
     "This parameter selects the RAM mode groups (Yes or No); absent counts as Yes."},
};
// There is no TraceLevel row because the command itself fixes the level at 255. With both rows
// absent, each counts as Yes, so a call without parameters reaches the UART and RAM groups of
// every module.
constexpr Param kDisableLoggingParams[] = {
    {OPT, "UARTMode", VALUE_LIST, 2, 3, "Yes,No",
     "This parameter selects the UART mode groups (Yes or No); absent counts as Yes."},
    {OPT, "RAMMode", VALUE_LIST, 2, 3, "Yes,No",
     "This parameter selects the RAM mode groups (Yes or No); absent counts as Yes."},
};

const Action kRetrieveARMLog{
    VEXO_OBJECT(ROOT_Stoneweaver_ExtFATData_RetrieveARMLog_action), "RetrieveARMLog", "do_RetrieveARMLog",
    "This command writes the ARM firmware log, taken from the given memory, into the named file. Usage: "
    "OEMVDRetrieveARMLog -OEMVDparams ARMLogFileName=\"/var/log/armlog.bin\", SnapshotMode=\"RAM\"",
    kRetrieveARMLogParams};
// A mode parameter of No means "leave these groups alone", not "switch them off". With 10 modules
// that each have a UART and a RAM group, TraceLevel 32 and RAMMode No change the 10 UART groups
// and leave the 10 RAM groups as they were. To reach RAM alone the caller must pass UARTMode No,
// since leaving it out counts as Yes.
const Action kEnableLoggingOnAllModules{
    VEXO_OBJECT(ROOT_Stoneweaver_ExtFATData_EnableLoggingOnAllModules_action), "EnableLoggingOnAllModules",
    "do_EnableLoggingOnAllModules",
    "This command sets TraceLevel in every ExtFATMode group of every module whose Mode matches a mode parameter that "
    "is Yes. An absent mode parameter counts as Yes, so with TraceLevel alone every mode group is "
    "set." VEXO_TRACE_LEVELS
    ". Usage: OEMVDEnableLoggingOnAllModules -OEMVDparams TraceLevel=\"32\", UARTMode=\"Yes\", RAMMode=\"No\"",
    kEnableLoggingParams};
// Disabling overwrites TraceLevel with 255, so the former level is no longer in the property.
// Switching tracing on again therefore needs an explicit level, which EnableLoggingOnAllModules
// requires anyway.
const Action kDisableLoggingOnAllModules{
    VEXO_OBJECT(ROOT_Stoneweaver_ExtFATData_DisableLoggingOnAllModules_action), "DisableLoggingOnAllModules",
    "do_DisableLoggingOnAllModules",
    "This command sets TraceLevel to 255 (TRACE_LEVEL_DISABLED) in every ExtFATMode group of every module whose Mode "
    "matches a mode parameter that is Yes; an absent mode parameter counts as Yes. Usage: "
    "OEMVDDisableLoggingOnAllModules -OEMVDparams UARTMode=\"Yes\", RAMMode=\"No\"",
    kDisableLoggingParams};
// Takes no parameters and, by its help text, applies to the whole trace configuration, unlike the
// two commands above, which can be limited to one mode.
const Action kSetDefaultLoggingConfiguration{
    VEXO_OBJECT(ROOT_Stoneweaver_ExtFATData_SetDefaultLoggingConfiguration_action),
    "SetDefaultLoggingConfiguration",
    "do_SetDefaultLoggingConfiguration",
    "This command returns the trace configuration of the firmware to its defaults. Usage: "
    "OEMVDSetDefaultLoggingConfiguration",
    {}};

// MaxLoggingPorts and MaxLoggingFunctions tell how many low bits count in the masks of the mode
// groups: with MaxLoggingPorts 2, a PortMask of 0xFF has the effect of 0x3. The upper bound 64 of
// NumberOfModules equals the slot count of kExtFATModule, so the two numbers have to change
// together.
const Child kExtFATDataChildren[] = {
    Prop{"MaxLogEntries", RO, VALUE_INTEGER, 1, 255, "1", "", kInternal,
         "This property is the largest number of log entries the volatile RAM buffer holds."},
    Prop{"LogEntrySize", RO, VALUE_INTEGER, 1, 255, "1", "", kInternal, "This property is the size of one log entry."},
    Prop{"LoggingType", RO, VALUE_LIST, 11, 13, "synchronous", "synchronous,asynchronous", kInternal,
         "This property is the logging type set in the firmware; it applies to the UART and FLASH modes only."},
    Prop{"MaxLoggingFunctions", RO, VALUE_INTEGER, 1, 8, "1", "", kInternal,
         "This property is the number of PCI functions that can be traced (the bits usable in PCIFunctionMask)."},
    Prop{"MaxLoggingPorts", RO, VALUE_INTEGER, 1, 4, "1", "", kInternal,
         "This property is the number of ports that can be traced (the bits usable in PortMask)."},
    Prop{"SupportedModes", RO, VALUE_LIST, 3, 15, "UART", "UART,RAM", kInternal,
         "This property lists the trace modes the firmware supports."},
    Prop{"NumberOfModules", RO, VALUE_INTEGER, 0, 64, "0", "", kInternal,
         "This property is the number of firmware modules that can be traced."},
    kRetrieveARMLog,
    kEnableLoggingOnAllModules,
    kDisableLoggingOnAllModules,
    kSetDefaultLoggingConfiguration,
};

// ModuleId is the link between this group and a retrieved log: the trace records carry the number,
// and ModuleString gives the readable name for it.
const Child kExtFATModuleChildren[] = {
    Prop{"ModuleString", RO, VALUE_STRING, 1, 32, "N/A", "", kInternal,
         "This property is the name of the firmware module (for example iSNS, FIP, Flash)."},
    Prop{"ModuleId", RO, VALUE_INTEGER, 1, 32, "1", "", kInternal,
         "This property is the identifier that names the module in retrieved trace records."},
};

// Shared by PortMask, PCIFunctionMask and TraceLevel, the three writable rows of a mode group, so
// the handler name alone does not tell which of them is meant. Mode is read-only and uses
// kInternal.
constexpr const char* kModeHandler = "handle_current_mode_properties";
// The mask lengths follow from the hex form: 0x with one or two digits gives 3 to 4 characters,
// and 0x with up to sixteen digits gives at most 18. Ports 2 and 3 are 4 + 8 = 12, hence 0xC;
// functions 1 and 6 are 2 + 64 = 66, hence 0x42. The TraceLevel list also contains 255, which
// EnableLoggingOnAllModules does not offer, so a single mode can be disabled by writing it here.
const Child kExtFATModeChildren[] = {
    Prop{"Mode", RO, VALUE_LIST, 7, 8, "UART", "UART,RAM", kInternal,
         "This property is the trace mode this group configures."},
    Prop{"PortMask", RW, VALUE_STRING, 3, 4, "0xFF", "", kModeHandler,
         "This property is the bit mask of the ports traced, in hexadecimal with the prefix 0x (bit n = port n; ports "
         "2 and 3 give 0xC). Only the low MaxLoggingPorts bits count."},
    Prop{"PCIFunctionMask", RW, VALUE_STRING, 3, 18, "0xFFFFFFFFFFFFFFFF", "", kModeHandler,
         "This property is the bit mask of the PCI functions traced, in hexadecimal with the prefix 0x (functions 1 "
         "and 6 give 0x42). Only the low MaxLoggingFunctions bits count."},
    Prop{"TraceLevel", RW, VALUE_LIST, 0, 255, "0", "0,1,4,5,8,16,32,48,64,128,255", kModeHandler,
         "This property is the trace level of the mode." VEXO_TRACE_LEVELS ", 255 TRACE_LEVEL_DISABLED."},
};

// ---- NCSI ----

constexpr const char* kNcsiStatic = "handle_ncsi_static_configuration";
// The two configuration groups reuse property names such as MgmtVLANId, so the handler name is
// what separates the user's value from the out-of-box one. Swapping the two constants would still
// compile.
constexpr const char* kNcsiDynamic = "handle_ncsi_dynamic_configuration";

// NCSISWHandShake has to be read together with NCSISupport: its default is Error, which says
// nothing about a failed start on a controller without NC-SI. Two rows here share kNcsiStatic with
// the static configuration group, so a change to that handler touches both tables.
const Child kNCSIChildren[] = {
    Prop{"NCSIVersion", RO, VALUE_STRING, 5, 32, "5", "", "handle_get_ncsi_version",
         "This property is the NC-SI version running on the controller."},
    Prop{"NCSISupport", RO, VALUE_LIST, 9, 13, "Not Supported", "Supported,Not Supported", kNcsiStatic,
         "This property tells whether the controller supports the DMTF NC-SI specification."},
    Prop{"NCSISWHandShake", RO, VALUE_LIST, 6, 9, "Error", "Success,Error,N/A", kNcsiStatic,
         "This property tells whether NC-SI came up properly (Error after a failed NC-SI initialisation); meaningful "
         "only where NC-SI is supported."},
};

// PortSwap appears in this table alone. The other five names return in the dynamic table, where
// they are writable.
const Child kNCSIStaticChildren[] = {
    Prop{"PortSwap", RO, VALUE_LIST, 2, 3, "No", "Yes,No", kNcsiStatic,
         "This property is the state of the port swap feature of the controller, shown for diagnosis."},
    Prop{"EnableWOLPort0", RO, VALUE_LIST, 2, 3, "No", "Yes,No", kNcsiStatic,
         "This property tells whether wake-on-LAN is enabled on port 0."},
    Prop{"Port0MAC", RO, VALUE_STRING, 17, 17, kZeroMAC, "", kNcsiStatic,
         "This property is the MAC address that the wake-on-LAN magic packet of port 0 must carry."},
    Prop{"EnableWOLPort1", RO, VALUE_LIST, 2, 3, "No", "Yes,No", kNcsiStatic,
         "This property tells whether wake-on-LAN is enabled on port 1."},
    Prop{"Port1MAC", RO, VALUE_STRING, 17, 17, kZeroMAC, "", kNcsiStatic,
         "This property is the MAC address that the wake-on-LAN magic packet of port 1 must carry."},
    Prop{"MgmtVLANId", RO, VALUE_INTEGER, 0, 4095, "0", "", kNcsiStatic,
         "This property is the VLAN identifier used by the NC-SI protocol."},
};

// The fixed length of 17 rules out an empty MAC address and one written as 12 digits without
// separators. The highest MgmtVLANId, 4095, is the largest number that fits the 12-bit VLAN
// identifier.
const Child kNCSIDynamicChildren[] = {
    Prop{"EnableWOLPort0", RW, VALUE_LIST, 2, 3, "No", "Yes,No", kNcsiDynamic,
         "This property enables wake-on-LAN on port 0 (Yes or No)."},
    Prop{"Port0MAC", RW, VALUE_STRING, 17, 17, kZeroMAC, "", kNcsiDynamic,
         "This property is the MAC address the magic packet of port 0 must carry, exactly 17 characters."},
    Prop{"EnableWOLPort1", RW, VALUE_LIST, 2, 3, "No", "Yes,No", kNcsiDynamic,
         "This property enables wake-on-LAN on port 1 (Yes or No)."},
    Prop{"Port1MAC", RW, VALUE_STRING, 17, 17, kZeroMAC, "", kNcsiDynamic,
         "This property is the MAC address the magic packet of port 1 must carry, exactly 17 characters."},
    Prop{"MgmtVLANId", RW, VALUE_INTEGER, 0, 4095, "0", "", kNcsiDynamic,
         "This property is the NC-SI management VLAN identifier (0 to 4095)."},
};

}  // namespace

// Because the entries are cached, an event logged after start-up stays unseen until
// RefreshEventLog or ClearEventLog rebuilds the list.
const Group kEventLog{"EventLog",
                      "This group holds the event log entries of the controller firmware, read at start-up and "
                      "cached; RefreshEventLog reads them again.",
                      nullptr, kEventLogChildren};
// The tree holds the trace settings, not the trace: the log itself goes into a file through
// RetrieveARMLog.
const Group kExtFATData{"ExtFATData",
                        "This group describes the extended failure-analysis trace of the ARM firmware of the "
                        "adapter, read at start-up and cached; RetrieveARMLog fetches the log itself.",
                        nullptr, kExtFATDataChildren};
const Group kNCSI{"NCSI",
                  "This group holds the NC-SI (Network Controller Sideband Interface) state of the controller and its "
                  "static and dynamic configuration.",
                  nullptr, kNCSIChildren};

// With 1024 slots, a longer log cannot be shown whole. The string "EventLog" places the instances
// in the static group of that name and has to stay equal to the name given in kEventLog.
const Kind kEventLogEntry{"initialize_EventLogEntry",
                          "EventLogEntry",
                          "This group is one entry of the firmware event log.",
                          1024,
                          &kStoneweaver,
                          "EventLog",
                          nullptr,
                          kEventLogEntryChildren};
// Defined ahead of kExtFATMode, which takes its address as the parent.
const Kind kExtFATModule{"initialize_ExtFATModule",
                         "ExtFATModule",
                         "This group is one module of the ARM firmware trace.",
                         64,
                         &kStoneweaver,
                         "ExtFATData",
                         nullptr,
                         kExtFATModuleChildren};
// Two slots per module, one for each value of Mode; 64 modules thus allow 64 * 2 = 128 mode groups
// on a controller. The group name is empty because the instances hang directly below the module
// and not in a static group of it.
const Kind kExtFATMode{"initialize_ExtFATMode",
                       "ExtFATMode",
                       "This group is one trace mode of a firmware module.",
                       2,
                       &kExtFATModule,
                       "",
                       nullptr,
                       kExtFATModeChildren};
const Kind kNCSIStaticConfiguration{"initialize_NCSIStaticConfiguration",
                                    "NCSIStaticConfiguration",
                                    "This group holds the out-of-box NC-SI configuration, written once during "
                                    "manufacture; it is read-only.",
                                    1,
                                    &kStoneweaver,
                                    "NCSI",
                                    nullptr,
                                    kNCSIStaticChildren};
// Described as overriding the same-named values of NCSIStaticConfiguration: with a static
// MgmtVLANId of 0 and a dynamic one of 100, 100 is the value that counts. One slot, so a
// controller has a single set of overrides.
const Kind kNCSIDynamicConfiguration{"initialize_NCSIDynamicConfiguration",
                                     "NCSIDynamicConfiguration",
                                     "This group holds user-settable NC-SI values that override the out-of-box "
                                     "configuration.",
                                     1,
                                     &kStoneweaver,
                                     "NCSI",
                                     nullptr,
                                     kNCSIDynamicChildren};

}  // namespace vexo::schema
