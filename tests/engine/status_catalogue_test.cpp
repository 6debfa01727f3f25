// The status catalogue: names map to their rows, fixed texts are never read as
// formats, and the setters store exactly what a client reads back.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>

#include "engine/hm.h"

namespace vexo::test {
namespace {

std::pair<u32, std::string> last_status() {
  u32 code = 0;
  char text[VEXO_MESSAGE_LEN] = {};
  vexo_get_last_status(&code, text);
  return {code, text};
}

// Rows whose text is a format, and the conversions each takes.
struct FormatRow {
  Status status;
  const char* conversions;
};
constexpr FormatRow kFormats[] = {
    {Status::ValueOutOfRange, "dd"},
    {Status::ValueLength, "dd"},
    {Status::ParameterMissing, "s"},
    {Status::PortParamOutOfRange, "sdd"},
    {Status::LinkToolFailed, "d"},
    {Status::ParamValueInvalid, "s"},
    {Status::TransceiverDump, "s"},
    {Status::PciConfigDump, "s"},
    {Status::PortalsFailedToDiscover, "dd"},
};

std::string conversions_of(const char* text) {
  std::string out;
  for (const char* p = text; (p = std::strchr(p, '%')) != nullptr;) {
    ++p;
    while (*p && !std::strchr("dsuxXc%", *p)) ++p;  // flags, width, precision
    if (*p && *p != '%') out += *p;
    if (*p) ++p;
  }
  return out;
}

TEST(StatusCatalogue, RowsAreDistinctAndOnlyFormatRowsHoldConversions) {
  std::set<std::string> names;
  std::set<std::pair<u32, std::string>> rows;
  for (const StatusRow& row : kStatusCatalogue) {
    EXPECT_TRUE(names.insert(row.name).second) << row.name;
    EXPECT_TRUE(rows.insert({row.code, row.text}).second) << "same code and text twice: " << row.name;
    bool format = false;
    for (const FormatRow& f : kFormats) format |= std::strcmp(status_row(f.status).name, row.name) == 0;
    if (!format) {
      EXPECT_EQ(std::strchr(row.text, '%'), nullptr) << row.name;
    }
  }
  for (const FormatRow& f : kFormats) EXPECT_EQ(conversions_of(status_text(f.status)), f.conversions);
}

TEST(StatusCatalogue, SettersStoreTheRow) {
  set_status(Status::ReadOnlyProperty);
  EXPECT_EQ(last_status(), std::make_pair(10u, std::string("Read only property")));
  EXPECT_EQ(fail(Status::FirmwareUpgradeFailed), 1u);
  EXPECT_EQ(last_status(), std::make_pair(166u, std::string("Failed to upgrade the firmware.")));
  set_status_fmt(Status::ValueOutOfRange, -5, 40);
  EXPECT_EQ(last_status(), std::make_pair(7u, std::string("Value out of range. Valid range is from -5 to 40.")));
  // A long argument is cut where the message ends, never past it.
  const std::string name(VEXO_MESSAGE_LEN * 2, 'n');
  EXPECT_EQ(fail_fmt(Status::ParameterMissing, name.c_str()), 1u);
  EXPECT_EQ(last_status(), std::make_pair(9u, std::string(34, 'n') + ": Parameter missing."));
  set_status(Status::Ok);
  EXPECT_EQ(last_status(), std::make_pair(0u, std::string()));
}

// Names that share a code keep their own texts.
TEST(StatusCatalogue, SharedCodesKeepTheirTexts) {
  EXPECT_EQ(status_code(Status::OperationNotSupported), status_code(Status::OperationNotSupportedQuiet));
  EXPECT_STREQ(status_text(Status::OperationNotSupported), "This Operation is not supported.");
  EXPECT_STREQ(status_text(Status::OperationNotSupportedQuiet), "");
}

}  // namespace
}  // namespace vexo::test
