// Every status the library reports to a client: a name, the code and the exact
// text the client reads with VEXO_get_last_status. A text may be a printf
// format (set_status_fmt fills it). Several names may share one code where the
// same code comes with different texts; a row with an empty text is a code
// that its setter explains elsewhere or not at all.
//
// Each subsystem adds its rows in its own section; call sites use the names
// (engine/status.h), never bare numbers.
#pragma once

// clang-format off
#define VEXO_STATUS_CATALOGUE(X) \
  /* engine */ \
  X(Ok,                          0, "") \
  X(Failed,                      1, "") \
  X(NoHandler,                   3, "") \
  X(NodeHeldByLinks,             4, "") \
  X(InvalidValue,                6, "Invalid value.") \
  X(InvalidValueTitleCase,       6, "Invalid Value.") \
  X(ValueOutOfRange,             7, "Value out of range. Valid range is from %d to %d.") \
  X(ValueLength,                 8, "Number of characters should be from %d to %d.") \
  X(ParameterMissing,            9, "%.34s: Parameter missing.") \
  X(ReadOnlyProperty,           10, "Read only property") \
  X(MemoryAllocationFailed,     16, "Memory allocation failed. Please check for low memory conditions.") \
  X(DumpEndsInsideLine,          1, "The dump ends inside a line: its last line has no line end and was not restored.") \
  /* transport/status map */ \
  X(FirmwareCommandFailed,       5, "") \
  X(LoginTcpConnectFailure,     23, "TCP Connect Failure. Please make sure that the target is enabled and operational.") \
  X(LoginInitiatorError,        24, "Initiator error. Please make sure your initiator is configured and enabled at the target.") \
  X(LoginAuthenticationQuiet,   25, "") \
  X(LoginAuthenticationFailure, 25, "Authentication failure. Please make sure your initiator is properly enabled for authentication at the target.") \
  X(LoginAuthorizationFailure,  26, "Authorization failure. Please make sure you are using the correct CHAP username and secret.") \
  X(SessionAlreadyOpened,       27, "Session already opened.") \
  X(FwMapped28,                 28, "") \
  X(InsufficientBuffer,         31, "Insufficient buffer space obtained for the operation. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(HostUnreachableQuiet,       32, "") \
  X(HostUnreachable,            32, "Destination host not reachable. Please check cable and network connections and make sure IP address is valid. For more information, see Troubleshooting section in Stoneweaver documentation.") \
  X(DhcpSettingFailed,          33, "An error occurred changing the DHCP setting. Please check the configuration on the network and the DHCP server.") \
  X(SessionClosed,              35, "Failed to get session related info, because session is in closed state.") \
  X(InvalidSecretLength,        37, "Invalid Secret Length. Please make sure that the secret is over 12 characters and less than 16 characters in length.") \
  X(SameChapSecrets,            38, "Initiator CHAP secret is same as target CHAP secret. Please set a different initiator CHAP secret from the target CHAP secret.") \
  X(ActiveSessions,             41, "Active session(s) present. Please log out of all sessions before clearing configuration. For systems booting from an iSCSI target, configuration can only be cleared using the iSCSI Quill Utility.") \
  X(TcpIpNotConfigured,         45, "The Stoneweaver iSCSI initiator TCP/IP settings are not configured. Please configure the TCP/IP settings before issuing this command.") \
  X(LinkDown,                   52, "The Link Status is Down. Please check the cable.") \
  X(NoAdditionalStatus,        116, "") \
  X(LogoutIoPending,           117, "The target logout request did not complete because IOs were pending. Please quiesce IO to the device and re-attempt the logout.") \
  X(FlashCrcMismatch,          136, "Unable to flash the firmware image as there is a CRC mismatch.") \
  X(TargetNotFound,            144, "The requested target does not exist at this address.") \
  X(OperationNotSupportedQuiet, 149, "") \
  X(OperationNotSupported,     149, "This Operation is not supported.") \
  X(PersonalityChangeUnsupported, 151, "The Personality Change attempted is not supported on this Stoneweaver controller.") \
  X(LoopbackTypeUnsupported,   153, "This LoopBack type is not supported on this Stoneweaver controller.") \
  X(LoopbackAlreadyActive,     154, "The given port is already in loopback state, only after exiting this loopback mode, a new loopback type can be applied.") \
  X(LoopbackModeNotSet,        155, "This loopback mode is not set. Please set loopback mode using EnterLoopBackMode command before running this test.") \
  X(LoginServiceUnavailable,   164, "Login Service not available. Please make sure that the target is operational.") \
  X(TargetCountExceeded,       175, "The Target count exceeded the configured maximum limit.") \
  X(PrivilegeRefused,          195, "IOCTL is not supported with the current privilege level.") \
  X(VirtualFunctionRefused,    196, "IOCTL is not supported for the VF at all.") \
  X(LoopbackModuleMissing,     198, "Loopback test failed because module is not inserted for loopback test.") \
  X(UnknownCommand,            213, "") \
  X(PortSpeedUnsupported,      229, "Failed to SetPortSpeed. Please check ANSpeedsSupported and ForceSpeedsSupported properties for supported PortSpeed values on existing PHY.") \
  X(BeaconAlreadyActive,       236, "Failed set Beacon. Beacon operation is already in active state.") \
  X(LoginCrcMismatch,          243, "Failed to login due to mismatch in CRC Configuration.") \
  X(ManualRoutesExceeded,      245, "Failed to add route entries. Exceed maximum manual route entries.") \
  X(SriovWithQmcUnsupported,   253, "Enabling SRIOV is not supported when QMC is enabled.") \
  X(FwMapped262,               262, "") \
  X(FwMapped327,               327, "") \
  /* transport: the mailbox */ \
  X(DriverIoError,             295, "") \
  /* adapter */ \
  X(NoController,               18, "System has no controller.") \
  X(LogicalHbaZeroAlwaysEnabled, 47, "LogicalHBA0 is always enabled. It cannot be disabled.") \
  X(NotSupportedInThisOs,       70, "Setting this property is not supported in this OS.") \
  X(OemAttributesFailed,        74, "Failed to obtain OEM attributes. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(ControllerAttributesFailed, 109, "Failed to obtain controller attributes. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(ControllerTypeFailed,      163, "Failed to get the controller type.") \
  X(AvailablePersonalitiesFailed, 176, "Failed to get the available personalities for the controller. Please check vexo2d.log file for more information.") \
  X(AdditionalAttributesFailed, 192, "Failed to obtain additional controller attributes. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(VirtualFunctionUnsupported, 256, "Performed operation is not supported on a SR-IOV virtual function.") \
  X(CoreDumpPropertiesFailed,  265, "Failed to get core dump properties. Please check vexo2d.log file for more information.") \
  X(FfvNameUnsupported,        298, "Failed to configure FFVName. FFVName is not supported on this adapter.") \
  X(AdapterNotFound,           313, "Marrowlink Adapter Not found. Please make sure Quorix NIC/iSCSI drivers are installed properly or Marrowlink adapter inserted on PCIe Slot.") \
  /* iscsi */ \
  X(IsidQualifierRange,          8, "ISIDQualifier: Value out of range. Valid range is from 0 to 65535") \
  X(IpInvalidValue,             17, "Invalid value. Please use valid value.") \
  X(IpDhcpEnabled,              43, "Failed to change IP address/Gateway settings as DHCP is Enabled. Please disable DHCP to make any changes to IP address/Gateway settings.") \
  X(IpBootSessionActive,        44, "The IP address settings for the Stoneweaver iSCSI initiator cannot be modified when there is an active iSCSI boot session. Please use the iSCSIQuill configuration utility to modify the IP address settings. No configuration changes were made to the Stoneweaver iSCSI initiator.") \
  X(GatewayDhcpEnabled,         49, "Cannot set the default gateway as DHCP is enabled. Please disable DHCP before setting the default gateway.") \
  X(IpSettingsUnchanged,        56, "The IP address settings match the existing configuration. No changes have been made to the configuration.") \
  X(DhcpAlreadyConfigured,      57, "The DHCP settings are already configured. No changes have been made to the existing configuration.") \
  X(DuplicateIpAddress,         69, "Duplicate IP address detected. Please check that the IP address given is not conflicting with an existing IP address in the subnet. Choose a unique IP address.") \
  X(IsidQualifierInUse,         71, "A session already exists with the given ISID Qualifier. Please provide a different ISID Qualifier.") \
  X(SessionReadFailed,          85, "Failed to get a session. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(InterfaceIdsFailed,         98, "Failed to retrieve interface ids. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(InterfaceInfoFailed,        99, "Cannot obtain interface info. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(IpRecordFailed,            122, "Cannot modify the ipaddress record.") \
  X(DhcpDisableFailed,         123, "Unable to disable DHCP.") \
  X(VlanSetFailed,             124, "Cannot set VLAN priority.") \
  X(GatewaySetFailed,          132, "Cannot set the Default Gateway. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(GatewayGetFailed,          133, "Cannot get the Default Gateway. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(DhcpEnableFailed,          135, "Firmware failed to enable DHCP.") \
  X(Ipv6Unsupported,           291, "Failed to execute the command. Because operation is not supported on this adapter.") \
  X(InvalidInstanceNumber,      20, "Invalid instance number. Please use valid instance number.") \
  X(DuplicateTarget,            21, "Cannot add duplicate target entry as a target already exists with same target name. Please provide different target name to add another target.") \
  X(PortalNotFound,             29, "Portal not found.") \
  X(TargetHasActiveSession,     34, "Cannot delete iSCSI target with a session that is logged in. Please perform an OEMVDLogOut for the iSCSI session and the target can then be deleted.") \
  X(TargetTableNotInTree,       19, "Target not found. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(EtoNotSetAfterLogin,        58, "Target is logged in successfully but setting Extended Timeout (ETO) has failed. Error recovery to this session may not work as expected. Please check vexo2d.log file for more information.") \
  X(DiscoveryParamsGetFailed,   80, "Failed to get discovery params. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(DiscoveryParamsSetFailed,   81, "Failed to set discovery params. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(TargetIdsFailed,            82, "Failed to get target IDs. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(TargetReadFailed,           83, "Failed to get a target. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(ActiveSessionIdsFailed,     84, "Failed to get the active session IDs. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(SessionConfigGetFailed,     86, "Cannot get session config params. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(SessionConfigSetFailed,     87, "Cannot set session config params. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(LoginLunInfoIncomplete,     90, "Login succeeded but could not get LUN info for some sessions.") \
  X(LogoutLunInfoIncomplete,    90, "Logout succeeded but could not get LUN info for some sessions.") \
  X(SessionCountExceeded,      118, "Exceeded the max Session count.") \
  X(BootSessionLogout,         126, "Cannot logout the session as it is an active boot session. Please use the iSCSIQuill configuration utility to logout the session.") \
  X(PersistencyDeleteFailed,   127, "Failed to delete persistency of the session.") \
  X(MaxTargetsReached,         156, "Failed to add a target. Max targets are reached.") \
  X(NoSessionsToLogout,        174, "No active sessions are present to logout the target.") \
  X(DigestLevelNeedsDigest,    193, "Cannot set the digest level to Preferred when the digest is default value.") \
  X(DigestNeededByLevel,       194, "Cannot set the digest to default when level is set to Preferred.") \
  X(PortalExists,              214, "Given TargetPortal already exist. Please given another Target IPaddress and PortNumber") \
  X(LoginCommandFailed,        237, "Login command failed. Please check vexo2d.log file for more information.") \
  X(BootTlvAddFailed,          306, "Target Login succeeded, but failed to add the iSCSI Boot Target TLV in the iSCSI Region in firmware.") \
  X(BootTlvDeleteFailed,       307, "Failed to delete the iSCSI Boot Target TLV in the iSCSI Region in firmware.") \
  X(Ipv6TargetUnsupported,     330, "IPv6 configuration is not supported on given adapter.") \
  X(IscsiNameInvalid,            6, "Invalid iSCSI name: a comma, a carriage return, a line feed or another control character is not allowed.") \
  X(SendTargetPortalExists,     22, "There already exists a send target portal entry with the given IP address and port number. Please provide different ipaddress or port number to add another send target portal entry.") \
  X(IscsiNotEnabled,            46, "iSCSI is not enabled for this LogicalHBA. Please enable iSCSI before issuing this command.") \
  X(SendTargetsFailed,         131, "Unable to discover targets for the sendtargetportal.") \
  X(PortalsFailedToDiscover,    79, "%d out of %d SendTargetsPortals are failed to discover targets.") \
  X(HexDigitsInvalid,            6, "Invalid value. The valid values are 0-9, a-f and A-F.") \
  X(SecretOddDigits,             6, "Invalid value. Odd number of characters are not allowed.") \
  X(ChapValueUnsafe,             6, "Invalid value. A comma, a carriage return, a line feed or another control character is not allowed.") \
  X(TargetSecretHexLength,       8, "TargetSecret: Number of characters should be from 24 to 32.") \
  X(TargetSecretTextLength,      8, "TargetSecret: Number of characters should be from 12 to 16.") \
  X(InitiatorSecretHexLength,    8, "InitiatorSecret: Number of characters should be from 24 to 32.") \
  X(InitiatorSecretTextLength,   8, "InitiatorSecret: Number of characters should be from 12 to 16.") \
  X(OneWayChapIgnoresInitiator, 137, "InitiatorCHAPName and InitiatorSecret are not required in case of One way CHAP authentication method. Ignoring the values.") \
  X(MutualChapNeedsInitiator,  138, "InitiatorCHAPName and InitiatorSecret are required in case of Mutual CHAP authentication method. Either InitiatorCHAPName and InitiatorSecret are not provided or invalid values are given to them. Please provide valid values for InitiatorCHAPName and InitiatorSecret.") \
  X(NoSessionToTarget,          42, "No session available to this target.") \
  X(LunInfoFailed,              90, "Failed to get LUN info. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(LunInfoIncomplete,          90, "Failed to get LUN info for some sessions. Please check vexo2d.log for the actual sessions failed.") \
  X(ScsiWriteTooLarge,          17, "Count: the blocks do not fit one write. Please use a smaller Count.") \
  X(ScsiWriteCheckCondition,     1, "The target answered the write with CHECK CONDITION: the blocks may not have been written.") \
  X(IscsiNameRfcInvalid,        30, "Invalid iSCSI name. Please use valid iSCSI name as per RFC 3722.") \
  X(InitiatorNameGetFailed,    110, "Failed to obtain initiator name and initiator alias. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(InitiatorNameSetFailed,    111, "Failed to set initiator name and initiator alias. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(PingFailed,                 53, "Ping failed. Please check cable and network connections and make sure that the IP address is valid. For more information, see the Troubleshooting section in Stoneweaver documentation.") \
  X(ArpTableFetchFailed,        97, "Cannot retrieve ARP table entries. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(RouteTableFetchFailed,     100, "Cannot retrieve route table entries. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(RouteSaveFailed,           129, "Cannot add/delete route table entry.") \
  X(ArpSaveFailed,             130, "Cannot add/delete ARP table entry.") \
  X(LogicalLinkStatusFailed,   227, "Failed to get LogicalLinkStatus.Please check vexo2d.log file for more information.") \
  X(NodeAttributesFailed,       91, "Cannot get node attribute params. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(SessionAttributesFailed,    92, "Failed to obtain session attribute params. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(InitiatorStatsFailed,       95, "Failed to obtain initiator statistics params. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(LoginStatsFailed,           96, "Failed to obtain initiator login statistics params. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(BootTargetSetFailed,       258, "Failed to set this session as boot target. Please check vexo2d.log file for more information.") \
  /* ima */ \
  /* config */ \
  X(CurrentMacAddressFailed,   246, "Failed to get current MACAddress. Please check vexo2d.log file for more information.") \
  X(PermanentMacAddressFailed,  76, "Failed to get permanent MAC address. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(VolatileMacAddressFailed,  328, "Failed to set Volatile MAC Address.") \
  X(VnicStatusFailed,          185, "Failed to get vNIC status. Please check vexo2d.log file for more information.") \
  X(VnicConfigFailed,          186, "Failed to get vNIC config data. Please check vexo2d.log file for more information.") \
  X(NotSupportedOnController,  259, "This operation is not supported on this controller.") \
  X(BootStatusFailed,          141, "Unable to obtain boot status. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(BootStatusSetFailed,       142, "Cannot set boot status. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(NetworkBootNotSupported,   272, "Configuring Network boot is not supported on this function.") \
  X(NetworkBootMethodNotSupported, 273, "Give Network Boot method is not supported.") \
  X(NetworkBootMethodMissing,  274, "Failed to configure NetworkBoot. When NetworkBootState is enabled, need to provide valid NetworkBootMethod.") \
  X(AdvancedModeNotSupported,  311, "Configuring AdvanceMode is not supported on this adapter.") \
  X(AdvancedModeChanged,       312, "Advance mode settings changed successfully. Please reboot the machine for changes to take effect.") \
  X(PendingFileUnusable,         1, "The pending configured-profile file /scratch/Quorix/config_prof.txt cannot be read or rewritten.") \
  X(LinkToolFailed,              1, "The ip command failed with exit status %d.") \
  X(LinkToolNotStarted,          1, "The ip command could not be started.") \
  X(InterfaceNameRefused,        1, "The interface name of the function cannot be passed to the ip command.") \
  X(ProfileIdOutOfRange,         7, "ProfileId: Value out of range. Valid range is from 1 to 255.") \
  X(ProfileListFailed,         275, "Failed to get profile list. Please check vexo2d.log file for more information.") \
  X(ProfileCapacitiesFailed,   276, "Failed to get profile capacities. Please check vexo2d.log file for more information.") \
  X(ActiveProfileFailed,       277, "Failed to get active profile. Please check vexo2d.log file for more information.") \
  X(ProfileConfigFailed,       278, "Failed to get profile config. Please check vexo2d.log file for more information.") \
  X(ResetNeededFailed,         279, "Failed to get reset needed. Please check vexo2d.log file for more information.") \
  X(ProfileConfigured,         280, "Profile configured successfully. Please reboot your system for the changes to take effect.") \
  X(SetActiveProfileFailed,    281, "Failed to set active profile. Please check vexo2d.log file for more information.") \
  X(CapabilitiesFailed,        292, "Failed to get capabilities. Please check vexo2d.log file for more information.") \
  X(ChannelTypeNotSupported,   294, "Failed to execute command. Given channel type is not supported.") \
  X(FactoryProfileNotSupported, 301, "Setting factory profile default settings is not supported on this adapter.") \
  X(AriSettingsFailed,         314, "Failed to get ARI settings. Please check vexo2d.log file for more information.") \
  X(MaxFunctionNumberNotSupported, 316, "Failed to SetMaxFunctionNumber. Because this comamnd is not supported on this adapter.") \
  X(LinkReconfigFailed,        332, "Failed to get Link Reconfiguration information. Please check vexo2d.log file for more information.") \
  X(LinkReconfigNotSupported,  333, "Setting factory Link configuration settings is not supported on this adapter.") \
  X(SetLinkReconfigFailed,     334, "Failed to set Link Reconfiguration settings. Please check vexo2d.log file for more information.") \
  X(PersonalityChangeFailed,   139, "Failed to change the personality of the adapter. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(PersonalityReadFailed,     140, "Cannot get the personality of the adapter. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(PersonalityChanged,        143, "Stoneweaver personality has been changed. Please reboot your system for the changes to take effect.") \
  X(ConfiguredPersonalityFailed, 177, "Failed to get the configured personality for the controller. Please check vexo2d.log file for more information.") \
  X(SriovGetFailed,            241, "Failed to get SRIOV state for the interface. Please check vexo2d.log file for more information.") \
  X(SriovSetFailed,            242, "Failed to set SRIOV state for the interface. Please check vexo2d.log file for more information.") \
  X(SriovChangeUnsupported,    247, "Failed to change SRIOVState. SRIOV state change is not supported on this function.") \
  X(SriovChanged,              252, "Changed the SRIOV state successfully. Please reboot the machine for changes to take effect.") \
  X(SetPortProtocolFailed,     283, "Failed to SetPortProtocol. Please check vexo2d.log file for more information.") \
  X(CommandNotOnAdapter,       303, "Performed command is not supported on given adapter.") \
  X(ConfigurationSaved,        304, "User requested configuration changed successfully. Please reboot your system for the changes to take effect.") \
  X(MultiChannelChanged,       284, "MultiChannel state change. Please reboot your system for the changes to take effect.") \
  X(QosOnDisabledLink,         285, "Configuring channel parameter is not supported when LogicalLinkState is disabled.") \
  X(LpvidStorageUnsupported,   286, "Configuring LPVID is not supported for Storage functions.") \
  X(QosMinAboveMax,            287, "Failed to configure QoS.Min Bandwidth is greater then Max Bandwidth.") \
  X(MultiChannelNotOnAdapter,  289, "Configuring Multi Channel is not supported on given adapter.") \
  X(ChannelTypeMissing,        293, "Failed to execute command. Please specify ChannelType.") \
  X(LpvidOutOfRange,           308, "Failed to set LPVID. Valid range of LPVID is from 2 to 4094.") \
  X(ChannelParamUnsupported,   323, "Configuring requested channel parameter is not supported.") \
  X(SaveProfileInvalid,        305, "Failed to save configured profile, because invalid configuration provided. Please check the configuration.") \
  X(VepaNotSupported,          297, "Failed to configure VEPAState. VEPA is not supported on this adapter.") \
  X(QosGetFailed,              114, "Failed to get iSCSI QoS properties. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(QosSetFailed,              115, "Failed to set iSCSI QoS properties. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(NcsiDisabled,              145, "Cannot set the property as NCSI status is Disabled.") \
  X(NcsiSetFailed,             219, "Failed to set NCSI Dynamic Configuration properties. Please check vexo2d.log file for more information.") \
  X(FactoryMacForResetFailed,  159, "Failed to retrieve the factory default MAC address for the given function. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(LegacyMacGetFailed,        160, "Failed to get MACAddress. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(LastMacSetFailed,          161, "Failed to set MACAddress. Application internal error occurred. Please check vexo2d.log file for more information.") \
  /* port */ \
  X(SetPortSpeedFailed,        222, "Failed to SetPortSpeed. Please check vexo2d.log file for more information.") \
  X(ForceSpeedInvalid,         223, "Failed to SetPortSpeed. When Mode is Force, valid speed values are 1Gb or 10Gb.") \
  X(DacLengthRequired,         224, "Failed to SetPortSpeed. DAC Cable Length is required when mode is Force.") \
  X(SpeedRequired,             225, "Failed to SetPortSpeed. Speed is requried when Mode is Force or Auto-Negotiate.") \
  X(PortSpeedNotOnSw2,         226, "Failed to SetPortSpeed. This command is not Supported on SW2 controller.") \
  X(LinkSpeedFailed,           230, "Failed to get link speed properties. Please check vexo2d.log file for more information.") \
  X(PortSpeedAlreadySet,       240, "Given port speed settings are already configured. No changes done.") \
  X(VnicOneGigUnsupported,     260, "When vNIC is Enabled 1GB port speed is not supported.") \
  X(PortNameFailed,             75, "Failed to get port name. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(PhyDetailsFailed,          228, "Failed to get PHY Detail properties. Please check vexo2d.log file for more information.") \
  X(PortStateGetFailed,         72, "Failed to get port status. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(PortStateSetFailed,         73, "Failed to set port status. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(TxThrottleGetFailed,       208, "Failed to get TXThrottel property. Please check vexo2d.log file for more information.") \
  X(TxThrottleSetFailed,       209, "Failed to set TXThrottel property. Please check vexo2d.log file for more information.") \
  X(TxThrottleNotSupported,    210, "Setting TXThrottel is not Supported on this type of adapter.") \
  X(TxThrottleInvalid,           6, "Invalid Value. Valid values are 1 or 2.") \
  X(NicConfigParamsFailed,      93, "Failed to obtain NIC configuration params. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(BeaconStateFailed,         120, "Failed to get beacon state.") \
  X(BeaconNotSupported,        150, "Beaconing is not supported on this model of Stoneweaver controller.") \
  X(BeaconAlreadyDisabled,     244, "Beacon is already in disabled state.") \
  X(BeaconDurationMissing,     134, "BeaconDuration or StatusDuration parameter is missing. Please provide the parameter value while enabling the beacon state.") \
  X(BeaconFailed,              119, "Failed to enable/disable beacon.") \
  X(NvpGetFailed,              220, "Failed to get 10BaseT NVPValue. Please check vexo2d.log file for more information.") \
  X(NvpSetFailed,              221, "Failed to Set 10BaseT NVPValue. Please check vexo2d.log file for more information.") \
  X(NvpInvalid,                  6, "Invalid Value. Valid values are 0 to 100.") \
  X(BaseTStatsFailed,          215, "Failed to get 10BaseT Stats. Please check vexo2d.log file for more information.") \
  X(DcbxGetFailed,             101, "Cannot obtain DCBX properties. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(DcbxSetFailed,             102, "Cannot set DCBX properites. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(DcbxBitMapInvalid,           6, "PriorityBitMap: Invalid Value.") \
  X(DcbxOuiInvalid,              6, "OUI: Invalid Value.") \
  X(PortParamOutOfRange,         7, "%s: Value out of range. Valid range is from %d to %d.") \
  X(AppTlvMaxReached,          158, "Failed to add ApplicationTLV. Max ApplicationTLV's are reached.") \
  X(PgBandwidthExceeded,        51, "Cannot set bandwidth as total bandwidth exceeds 100 percent.") \
  X(QcnNotSupported,           326, "Configuring QCN parameters are not supported on this adapter.") \
  X(DcbxModeGetFailed,         103, "Cannot get DCBX mode. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(DcbxModeSetFailed,         104, "Cannot set DCBX mode. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(DcbxModeReboot,            152, "DCBX mode has changed. Please, reboot the system for the new mode to take effect.") \
  X(LldpGetFailed,             105, "Cannot obtain LLDP properites. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(LldpSetFailed,             106, "Cannot set LLDP properites. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(DcbxMibFailed,             108, "Cannot obtain DCBX MIB params. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(LldpStatsFailed,           107, "Cannot obtain LLDP statistics properties. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(LoopbackUnsupported,       324, "Loopback test is not supported on specific adapter") \
  X(ParamValueInvalid,           6, "%s: Invalid Value.") \
  X(NoPhbaForSourcePort,       231, "There is no PhysicalHBA for the given SourcePortNumber.") \
  X(NoPhbaForDestinationPort,  231, "There is no PhysicalHBA for the given DestinationPortNumber.") \
  X(NoPhbaForDestinationPortThie, 231, "There is no PhysicalHBA for thie given DestinationPortNumber.") \
  X(SourcePortGroupMissing,    170, "Failed to get PhysicalHBA for the given SourcePortNumber.") \
  X(LoopbackPortsMustMatch,     67, "Source port number and destination port number should be same for MAC loopback, PHY loopback and one port loopback.") \
  X(LoopbackPortsMustDiffer,    68, "Source port number and destination port number should be different for two port loopback.") \
  X(LoopbackModeGetFailed,     234, "Failed to get LoopBack Mode. Please check vexo2d.log file for more information.") \
  X(LoopbackModeAlreadySet,    172, "The specified LoopBack mode is already set.") \
  X(PhyLoopbackNotSupported,   168, "PhyLoopBack is not supported on this controller.") \
  X(EnterLoopbackFailed,       232, "Enter LoopBack Mode failed. Please check vexo2d.log file for more information.") \
  X(NoLoopbackMode,            171, "No LoopBack Mode is set on this port.") \
  X(ExitLoopbackFailed,        233, "Exit LoopBack Mode failed. Please check vexo2d.log file for more information.") \
  X(PatternInvalid,             78, "Invalid pattern value. Please provide a valid hexadecimal value.") \
  X(PatternOutOfRange,           7, "Value out of range.") \
  X(MacLoopbackByteCount,      167, "Maximum ByteCount supported for MACLoopBack is 4056.") \
  X(LoopbackTestFailed,         62, "Failed to perform loop back test. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(LoopbackTransmitError,     248, "Failed to perform loop back test. An error occurred in the transmit path of the loopback test.") \
  X(LoopbackReceiveError,      249, "Failed to perform loop back test. An error occurred in the receive path of the loopback test.") \
  X(LoopbackDataMismatch,      250, "Failed to perform loop back test. Data integrity failure in the transmitted vs received packet.") \
  X(LoopbackTimedOut,          251, "Failed to perform loop back test. Timed out on loopback test.") \
  X(DmaTestFailed,              63, "Failed to perform DDR DMA test. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(TargetCableMissing,        216, "TargetCable should be given when TestType is CrossTalk.") \
  X(SelfTestFailed,            217, "Failed to run 10BaseT SelfTest. Please check vexo2d.log file for more information.") \
  X(TdrFailed,                 218, "Failed to run RunTDR test. Please check vexo2d.log file for more information.") \
  X(ClearCountersNotSupported, 325, "ClearCounters test is not supported on specific adapter") \
  X(TransceiverDump,            60, "%s") \
  X(PciConfigDump,              61, "%s") \
  X(TransceiverDumpNotSupported, 191, "DumpTransceiverData is not supported on this model of Stoneweaver controller.") \
  X(TransceiverDumpFailed,      64, "Failed to dump transceiver data. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(PhysicalPortFailed,         94, "Failed to get physical port. Application internal error occurred. Please check vexo2d.log file for more information.") \
  /* maintenance */ \
  X(FirmwareUpdatedReboot,      55, "Stoneweaver firmware has been updated. Please reboot your system for the changes to take effect.") \
  X(ConfigRegionOffset,        121, "Cannot dump the config region for the given offset.") \
  X(FirmwareUpgradeFailed,     166, "Failed to upgrade the firmware.") \
  X(FirmwareVersionsUnread,    264, "Firmware download completed but failed to get ActiveFirmwareVersion and FirmwareVersionOnFlash properties. Please check vexo2d.log file for more information.") \
  X(FirmwareDownloadTwice,     318, "This special firmware release requires the download be performed twice. You must reboot the system and download the same firmware file again to complete the download process.") \
  X(FlashSignatureInvalid,     336, "Failed to flash firmware image because of invalid digital signature.") \
  X(FlashSignatureMissing,     337, "Failed to flash firmware image because of digital signature missed in the given UFI.") \
  X(HexPrefixMissing,            6, "Invalid value. Value should be in hex-decimal format.") \
  X(PortMaskTooLarge,            6, "Invalid value. Please check MaxLoggingPorts property for valid PortMask.") \
  X(FunctionMaskTooLarge,        6, "Invalid value. Please check MaxLoggingFunctions property for valid PCIFunctionMask.") \
  X(UfiCannotOpen,              39, "Cannot open the specified UFI file. Please make sure the UFI file is present in the specified path.") \
  X(UfiInvalidFormat,           40, "Invalid UFI file format. Please use valid UFI file.") \
  X(FatRetrieveFailed,          65, "Unable to retrieve FAT data. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(FatFileNameInvalid,         66, "Invalid FAT file name. Please use valid FAT file name.") \
  X(NoFatData,                  77, "There is no FAT data to be retrieved.") \
  X(EventLogRetrieveFailed,    112, "Failed to retrieve event log entries. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(EventLogClearFailed,       113, "Failed to clear event log entries. Application internal error occurred. Please check vexo2d.log file for more information.") \
  X(UfiNotCompatible,          162, "The UFI file given is not compatible with this controller.") \
  X(ConfigurationErased,       184, "Erased the Configuration. Please reboot your system for the changes to take effect.") \
  X(PortEraseFailed,           187, "Failed to erase port and discovery configuration. Please check vexo2d.log file for more information.") \
  X(NicEraseFailed,            188, "Failed to erase nic settings. Please check vexo2d.log file for more information.") \
  X(ExtFatCapabilitiesUnread,  201, "Failed to get EXTFAT Capabilities properties. Please check vexo2d.log file for more information.") \
  X(ExtFatCapabilitiesUnset,   203, "Failed to set EXTFAT Capabilities properties. Please check vexo2d.log file for more information.") \
  X(SnapshotConfigureFailed,   204, "Failed to Configure Snapshot.Please check vexo2d.log file for more information.") \
  X(NoExtFatData,              205, "There is no ExtFat Data to be retreived. Because number of log entries are Zero.") \
  X(ExtFatRetrieveFailed,      206, "Failed to RetrieveExtFAT Data. Please check vexo2d.log file for more information.") \
  X(StringTableFailed,         207, "Failed to Read ExtFat String Table. Please check vexo2d.log file for more information.") \
  X(EnableLoggingFailed,       211, "Failed to Perform EnableLoggingOnAllModules. Please check vexo2d.log file for more information.") \
  X(DisableLoggingFailed,      212, "Failed to Perform DisableLoggingOnAllModules. Please check vexo2d.log file for more information.") \
  X(FirmwareUpdateOnVirtualFunction, 235, "Firmware update cannot be performed on a SR-IOV virtual function.") \
  X(RebootImmediately,         239, "The operation completed successfully. Please reboot the machine immediately in order to avoid inconsistent behaviour.") \
  X(OutputPathInvalid,         257, "Invalid file name or path name given. Please provide valid file name or path name.") \
  X(ObjectFileInvalid,         263, "Invalid file format. Please use the valid file and check vexo2d.log file for more information.") \
  X(CoreDumpComponentFailed,   266, "Failed to get core dump component properties. Please check vexo2d.log file for more information.") \
  X(CoreDumpSegmentPropsFailed, 267, "Failed to get core dump segment properties. Please check vexo2d.log file for more information.") \
  X(CoreDumpSegmentFailed,     269, "Failed to get core dump segment. Please check vexo2d.log file for more information.") \
  X(CoreDumpFileFailed,        270, "Failed to create core dump file. Please check vexo2d.log file for more information.") \
  X(ObjectDataUnavailable,     271, "No data avaialable to read.") \
  X(OutputWriteUnsupported,    319, "Failed to create file under specified directory because write operations are not supported.") \
  X(FwCliStringUnsupported,    331, "Given FWCliString not supported.") \
  X(FactoryResetUnsupported,   338, "Reset to factory defaults is not supported on this adapter.") \
  X(FactoryResetFailed,        339, "Failed to reset factory defaults on this adapter.")
// clang-format on

#include <cstdint>

namespace vexo {

// Takes a row's name and drops its code and text, so X(Ok, 0, "") leaves just "Ok," in the enum.
// All three parameters have to stay, because each row passes three arguments; the commas inside a
// quoted text do not split it. The comma after the last enumerator is allowed. The name is pasted
// as an ordinary token, so a macro of the same spelling, defined before this header is included,
// would be expanded here and change or break the enumerator. The #undef after the enum keeps this
// helper from reaching the including files.
#define VEXO_STATUS_ENUMERATOR(name, code, text) name,
// The enumerators have no initialisers, so they count the rows from 0, and the value is the row's
// position, not the code the client reads: NoHandler is 2 with code 3, InvalidValue 4 with code 6,
// InvalidValueTitleCase 5 with the same code 6. Names must be unique or the enum does not compile,
// while codes may repeat. A row put in the middle shifts the value of each one after it, so all
// users of the header have to be rebuilt together, and the bare number is no good for storing or
// sending; status_code gives the stable one.
enum class Status : std::uint32_t { VEXO_STATUS_CATALOGUE(VEXO_STATUS_ENUMERATOR) };
#undef VEXO_STATUS_ENUMERATOR

// One row of the table in its run-time form. It has to stay a plain aggregate with the fields in
// the order name, code, text, because VEXO_STATUS_ROW fills it by position inside braces; a new
// field belongs at the end, or the macro must change with it. Both pointers refer to string
// literals, which live for the whole run, so a row owns nothing, can be copied freely, and its
// texts must not be freed or written to.
struct StatusRow {
  // The enumerator's spelling as text, for instance "HostUnreachable". It is what tells rows apart
  // when they share a code: HostUnreachableQuiet and HostUnreachable both carry 32, and only the
  // name and the text differ. It comes from the same token as the enumerator, so renaming a row
  // changes both at once. status_code and status_text do not use it, so it does not reach the
  // client through set_status or set_status_fmt.
  const char* name;
  // The number handed to the client. It is neither unique nor in rising order along the table, so
  // it cannot serve as an index, a binary search over it would fail, and a search from code back
  // to row can find several: 90 stands in LoginLunInfoIncomplete, LogoutLunInfoIncomplete,
  // LunInfoFailed and LunInfoIncomplete. Code 1 is shared as well, by Failed and by
  // DumpEndsInsideLine among others. The type is unsigned and the rows are filled inside braces,
  // which refuse a narrowing conversion, so a negative code in the list does not compile.
  std::uint32_t code;
  // Either a fixed text or a printf format, and nothing in the row says which: only the
  // conversions in the text show it. ValueOutOfRange holds two %d and needs two ints,
  // ParameterMissing holds %.34s, which takes a C string and prints at most 34 characters of it. A
  // row whose code comes without words holds "", not a null pointer, so the field can be read or
  // used as a format without a check. In a row meant for set_status_fmt, a percent sign that is to
  // be printed has to be written as %%.
  const char* text;
};

// Builds one initialiser in the field order of StatusRow: X(ReadOnlyProperty, 10, "Read only
// property") becomes {"ReadOnlyProperty", 10, "Read only property"} and a comma. The # turns the
// argument into a string as it is spelled in the list, without expanding macros first. As the enum
// does, this takes each row in list order and skips none; a helper that left out some rows, say
// those with an empty text, would shift the later ones away from their enumerators.
#define VEXO_STATUS_ROW(name, code, text) {#name, code, text},
// Row i belongs to the enumerator with value i, because both are unfolded from the same list; that
// is the rule status_row rests on, so rows are added in the list and not here. The array takes its
// length from the list as well. inline gives the whole program one shared table, where a plain
// constexpr array in a header would give each including source its own. constexpr has it filled at
// compile time, so it can be read even from the constructors of static objects, whatever order
// they run in.
inline constexpr StatusRow kStatusCatalogue[] = {VEXO_STATUS_CATALOGUE(VEXO_STATUS_ROW)};
#undef VEXO_STATUS_ROW

// Finds the row by position, with no search: Status::ReadOnlyProperty has value 9, and the row at
// 9 is the one with code 10. The cast is needed since a scoped enum does not convert to a number
// by itself. The index is not checked, so s has to be one of the enumerators. A code cast to
// Status would pick a different row, as 10 is the position of MemoryAllocationFailed, whose code
// is 16, and a large code could read past the end. The reference stays valid for the whole run.
constexpr const StatusRow& status_row(Status s) { return kStatusCatalogue[static_cast<std::uint32_t>(s)]; }
// Several statuses can give the same result: InvalidValue, HexDigitsInvalid and NvpInvalid all
// give 6. To ask whether two statuses are the same row, compare the Status values; comparing their
// codes only tells whether the client sees the same number. Being constexpr, the result can be
// used as a case label, but two names that share a code cannot both stand in one switch over
// codes, since equal labels do not compile.
constexpr std::uint32_t status_code(Status s) { return status_row(s).code; }
// Gives the text as it stands in the list, with conversions not filled in. set_status passes it on
// in that form, so a row with a format goes through set_status_fmt instead; otherwise the client
// would read "Valid range is from %d to %d." to the letter. The same pointer serves as the format
// in set_status_va. An empty result means that the row has no words of its own, and the pointer is
// still a valid, terminated string.
constexpr const char* status_text(Status s) { return status_row(s).text; }

// The last status the client reads: the row's code and fixed text, or its text
// filled as a printf format.
void set_status(Status s);
// The arguments must match the conversions of the row's text in number, order and type, since a
// mismatch is undefined behaviour, and the format is looked up from s, out of sight of a
// compiler's usual format check at the call. set_status_fmt(Status::ValueOutOfRange, 5, 32) sets
// code 7 and "Value out of range. Valid range is from 5 to 32.", while PortParamOutOfRange wants a
// C string before its two ints. Pass a string object by its c_str(). Whoever changes the
// conversions in a row has to change each call that uses it.
void set_status_fmt(Status s, ...);
// The same, returning 1 (the failure a handler reports).
std::uint32_t fail(Status s);
// The result is 1 whatever the row's code is, so it tells the caller only that the call failed:
// fail_fmt(Status::ValueLength, 12, 16) returns 1, while the client reads code 8 and "Number of
// characters should be from 12 to 16." The rules for the arguments are those of set_status_fmt. It
// cannot simply call that function, because variable arguments cannot be handed on to another
// function that takes "..."; both open their own va_list and share the helper that takes one, so a
// change to the filling is made there once.
std::uint32_t fail_fmt(Status s, ...);

}  // namespace vexo
