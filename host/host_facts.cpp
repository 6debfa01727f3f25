/*
 * Gathers the date, host name and release from the C library and from files located through
 * host_path(), and returns them through the caller's pointers. The functions do not depend on each
 * other and keep no state. Those for time and release skip null outputs, so a caller may ask for
 * some values only.
 */
#include "host/host_facts.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

#include "ground/host_root.h"
#include "host/files.h"

extern "C" {

u32 VEXO_get_system_time(u16* month, u16* year, u16* hour, u16* day, u16* second, u16* minute, void* /*spare*/,
                         i16* utc_bias) {
  std::time_t t = std::time(nullptr);
  std::tm local{};
  std::tm utc{};
  localtime_r(&t, &local);
  gmtime_r(&t, &utc);
  // gmtime_r sets this to 0, and mktime would then read the UTC fields as standard time: at 14:00
  // summer time, two hours ahead of UTC, the bias would come out as 60 instead of 120.
  utc.tm_isdst = -1;
  const long offset = static_cast<long>(std::mktime(&local) - std::mktime(&utc));
  const int bias = static_cast<int>(offset / 60);
  pdebug(kBackend, 6, "%s:utc_bias = %d\n", "VEXO_get_system_time", bias);
  if (utc_bias) *utc_bias = static_cast<i16>(bias);
  t = std::time(nullptr);
  localtime_r(&t, &local);
  if (month) *month = static_cast<u16>(local.tm_mon + 1);
  if (year) *year = static_cast<u16>(local.tm_year + 1900);
  if (hour) *hour = static_cast<u16>(local.tm_hour);
  if (day) *day = static_cast<u16>(local.tm_mday);
  if (second) *second = static_cast<u16>(local.tm_sec);
  if (minute) *minute = static_cast<u16>(local.tm_min);
  return 0;
}

u32 VEXO_get_system_name(char* buf) {
  if (!buf) return 0;
  if (gethostname(buf, 256) != 0) buf[0] = '\0';
  // gethostname may leave a cut-off name unterminated.
  buf[255] = '\0';
  return 0;
}

u32 VEXO_get_os_info(u32* major, u32* minor, char* name) {
  FILE* f = VEXO_file_open(vexo::host::host_path("/etc/banner").c_str(), "r");
  if (!f) f = VEXO_file_open(vexo::host::host_path("/etc/vmware-release").c_str(), "r");
  if (!f) return 1;
  if (name) std::snprintf(name, 256, "%s", "VMWare ESX Server");
  static constexpr struct {
    const char* text;
    u32 major;
    u32 minor;
  } kReleases[] = {{"6.0", 6, 0}, {"5.5", 5, 5}, {"5.1", 5, 1}, {"5.0", 5, 0}, {"4.0", 4, 0}, {"4.1", 4, 1}};
  char line[256];
  while (std::fgets(line, sizeof line, f)) {
    for (const auto& r : kReleases) {
      // Substring match: the first line holding a listed text decides, and within that line the
      // order of the table.
      if (!std::strstr(line, r.text)) continue;
      if (major) *major = r.major;
      if (minor) *minor = r.minor;
      VEXO_file_close(f);
      return 0;
    }
  }
  VEXO_file_close(f);
  // No listed release was found: the result is still 0, but major and minor keep the caller's
  // values.
  return 0;
}

}  // extern "C"
