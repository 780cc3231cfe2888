// Fuzz target: the listing line. The input holds a layout and an entry
// (name, path, size, date, time, attributes, kind).

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <string>

#include "base/file_entry.h"
#include "base/search_settings.h"
#include "console/console.h"
#include "platform/out_stream.h"
#include "search/listing.h"
#include "search/search_context.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  jex::SearchSettings s;
  // A layout as /OF gives it, or the default one.
  s.format_state = input.ConsumeBool() ? 2 : 0;
  s.out_format = input.ConsumeRandomLengthString(2000);
  jex::FileEntry entry;
  entry.name = input.ConsumeRandomLengthString(1000);
  const std::string path = input.ConsumeRandomLengthString(1000);
  entry.size = input.ConsumeIntegral<uint64_t>();
  entry.write_date = input.ConsumeIntegral<uint16_t>();
  entry.write_time = input.ConsumeIntegral<uint16_t>();
  entry.attributes = input.ConsumeIntegral<uint32_t>();
  const jex::EntryKind kind =
      static_cast<jex::EntryKind>(input.ConsumeIntegralInRange<int>(0, 2));
  s.line_numbers = input.ConsumeBool();
  s.text_search = 0;

  std::string out;
  std::string console;
  jex::console_capture(&console);
  {
    jex::OutStream stream(&out);
    s.list_out = &stream;
    jex::SearchContext ctx;
    ctx.settings = &s;
    jex::prepare_format(s);
    jex::list_entry(ctx, path.c_str(), entry, kind);
    stream.flush();
  }
  jex::console_capture(nullptr);
  if (s.files_listed != 1) __builtin_trap();
  return 0;
}
