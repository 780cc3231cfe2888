#include "search/listing.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "archive/archive_format.h"
#include "base/utf8.h"
#include "base/visible_name.h"
#include "console/console.h"
#include "platform/drive_table.h"
#include "platform/out_stream.h"
#include "search/hit_commands.h"
#include "search/sorted_listing.h"
#include "text/json_printer.h"
#include "text/line_search.h"
#include "text/text_search.h"

namespace jex {
namespace {

// Largest widths of the layout tokens, far beyond any name or path; wider
// widths are read as this one. They keep one entry's line from growing
// without bound when a layout asks for an absurd width.
constexpr int kNameWidthMax = 32767;  // $F, $N, $X
constexpr int kPathWidthMax = 32767;  // $P

// Stack buffer of a default-layout line: the fixed fields take at most 45
// bytes, the rest is path and name. Longer lines are written in pieces.
constexpr size_t kLineBufferSize = 4096;

// The four fixed texts of an entry, as the layouts show them.
struct FieldTexts {
  char size[24];
  size_t size_length;
  char date[12];  // mm/dd/yy, the year three digits from 2000 on
  size_t date_length;
  char time[12];  // hh:mm:ss
  char attrs[8];  // RSHA, "-" where the bit is clear
};

// Appends |v| right-aligned in at least eight columns with at least one
// digit, as "%8.1ld" would.
char* put_size(char* p, uint64_t v) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  for (int i = n; i < 8; ++i) *p++ = ' ';
  while (n > 0) *p++ = digits[--n];
  return p;
}

// Appends |v| with at least two digits, as "%02.2d" would (v < 1000).
char* put_two(char* p, unsigned v) {
  if (v >= 100) {
    *p++ = static_cast<char>('0' + v / 100);
    v %= 100;
  }
  *p++ = static_cast<char>('0' + v / 10);
  *p++ = static_cast<char>('0' + v % 10);
  return p;
}

void build_texts(const FileEntry& e, FieldTexts* t) {
  t->size_length = static_cast<size_t>(put_size(t->size, e.size) - t->size);
  t->size[t->size_length] = '\0';

  char* p = put_two(t->date, (e.write_date >> 5) & 0x0f);
  *p++ = '/';
  p = put_two(p, e.write_date & 0x1f);
  *p++ = '/';
  p = put_two(p, (e.write_date >> 9) + 80u);
  *p = '\0';
  t->date_length = static_cast<size_t>(p - t->date);

  p = put_two(t->time, e.write_time >> 11);
  *p++ = ':';
  p = put_two(p, (e.write_time >> 5) & 0x3f);
  *p++ = ':';
  p = put_two(p, (e.write_time & 0x1f) * 2u);
  *p = '\0';

  t->attrs[0] = (e.attributes & kAttrReadOnly) ? 'R' : '-';
  t->attrs[1] = (e.attributes & kAttrSystem) ? 'S' : '-';
  t->attrs[2] = (e.attributes & kAttrHidden) ? 'H' : '-';
  t->attrs[3] = (e.attributes & kAttrArchive) ? 'A' : '-';
  t->attrs[4] = '\0';
}

const char* separator_of(EntryKind kind) {
  return kind == EntryKind::archive_member ? "\\\\" : "\\";
}

// Writes "%8.1ld %8.8s %8.8s %s %s%s%s\n" without printf: this runs once
// per listed entry. One write when the line fits the stack buffer.
// |line_end| is '\n', or NUL under /NUL. The full name is |path|, |sep|
// and |name|.
void write_default_line(OutStream& out, const FieldTexts& t,
                        std::string_view path, const char* sep,
                        std::string_view name, const FileEntry& e,
                        char line_end) {
  char line[kLineBufferSize];
  char* p = line;
  std::memcpy(p, t.size, t.size_length);
  p += t.size_length;
  *p++ = ' ';
  // The date column keeps its eight characters for every year: the year
  // shows modulo 100 (2020 as 20), where $D shows years since 1900.
  std::memcpy(p, t.date, 6);
  p += 6;
  const unsigned year = (e.write_date >> 9) + 1980u;
  p = put_two(p, year % 100);
  *p++ = ' ';
  std::memcpy(p, t.time, 8);
  p += 8;
  *p++ = ' ';
  std::memcpy(p, t.attrs, 4);
  p += 4;
  *p++ = ' ';
  const size_t path_length = path.size();
  const size_t sep_length = std::strlen(sep);
  const size_t name_len = name.size();
  const size_t fixed = static_cast<size_t>(p - line);
  if (fixed + path_length + sep_length + name_len + 1 > sizeof(line)) {
    out.write(line, fixed);
    out.write(path.data(), path_length);
    out.write(sep, sep_length);
    out.write(name.data(), name_len);
    out.write(&line_end, 1);
    return;
  }
  // An empty view may hold no address at all: nothing is copied from it.
  if (path_length > 0) std::memcpy(p, path.data(), path_length);
  p += path_length;
  std::memcpy(p, sep, sep_length);
  p += sep_length;
  if (name_len > 0) std::memcpy(p, name.data(), name_len);
  p += name_len;
  *p++ = line_end;
  out.write(line, static_cast<size_t>(p - line));
}

// Fills |out| with |text| as "%-*.*s" with |width| as width and precision
// would, counting characters where the text is UTF-8 (a character is
// never cut in half); a width of 0 leaves the text as it is. |limit| bounds
// the width.
void fit_text(std::string* out, const char* text, size_t length, int width,
              int limit) {
  out->assign(text, length);
  if (width == 0) return;
  const int magnitude = width < 0 ? -width : width;
  const size_t w = static_cast<size_t>(magnitude < limit ? magnitude : limit);
  const size_t characters = count_characters(*out);
  // A negative width pads to its size and cuts nothing, as printf does.
  if (width > 0 && characters > w) {
    out->resize(prefix_bytes(*out, w));
    return;
  }
  if (characters < w) out->append(w - characters, ' ');
}

// Reused for every entry so that listing allocates nothing once warm.
struct Scratch {
  std::string line;
  std::string path_text, name_text, base_text, ext_text, native_text;
  std::string full_name;
  std::string shown_path, shown_name;  // names as a terminal shows them
  // A line held for the sorted listing, and the full name it is sorted by.
  std::string held;
  OutStream held_out{&held};
  std::string key_text;
};

Scratch& scratch() {
  static Scratch s;
  return s;
}

// |text| as the listing shows it: on a terminal with its control
// characters written as '?', else as it is. |copy| holds a changed text.
std::string_view shown(const SearchContext& ctx, std::string_view text,
                       std::string* copy) {
  if (!ctx.names_on_terminal || !has_control_characters(text)) return text;
  copy->clear();
  append_visible_name(copy, text);
  return *copy;
}

// The entry as the file system names it: the native directory and the
// name, or for an archive member the archive's native path, two
// backslashes and the member's whole stored name (its name alone when the
// reader stored none); a directory entry is the directory.
void build_native_text(const SearchContext& ctx, const char* path,
                       const FileEntry& e, EntryKind kind, std::string* out) {
  if (ctx.native_path != nullptr) {
    out->assign(*ctx.native_path);
  } else if (ctx.drives == nullptr || !ctx.drives->translate(path, out)) {
    out->assign(path);
  }
  if (kind == EntryKind::archive_member) {
    out->append("\\\\");
    out->append(e.member_path.empty() ? e.name : e.member_path);
    return;
  }
  if (!e.name.empty() && (out->empty() || out->back() != '/')) {
    out->push_back('/');
  }
  out->append(e.name);
}

// Under /IC an archive's members are searched one by one: its own bytes
// are not searched a second time. So for an archive inside an archive,
// while the nest may go one level deeper.
bool members_searched_instead(const SearchContext& ctx, const FileEntry& e,
                              EntryKind kind) {
  const SearchSettings& s = *ctx.settings;
  if (!s.compressed_search || archive_format_for(e.name.c_str()) == nullptr) {
    return false;
  }
  return kind == EntryKind::plain_file || (kind == EntryKind::archive_member &&
                                           ctx.archive_level < s.archive_depth);
}

// Which token a letter after '$' names, as an index into the texts of
// compose_user_line; -1 for a letter that names none.
int token_index(char letter) {
  static const char kLetters[] = "SDTAPFNXU";
  const char* at = std::strchr(kLetters, letter);
  return letter != '\0' && at != nullptr ? static_cast<int>(at - kLetters) : -1;
}

// The line is composed in one pass over the layout: the first occurrence
// of each token is replaced, later ones stay as written, and text put in
// for a token is never searched for tokens again (a name holding "$N"
// stays as it is). The line is not cut: widths and long paths can make it
// as long as they need.
void compose_user_line(const SearchContext& ctx, const FieldTexts& t,
                       const char* path, const char* sep, const FileEntry& e,
                       EntryKind kind, Scratch* w) {
  const SearchSettings& s = *ctx.settings;
  const std::string_view name = shown(ctx, e.name, &w->shown_name);
  const size_t name_len = name.size();
  const char* dot = nullptr;
  for (size_t i = name_len; i > 0; --i) {
    if (name[i - 1] == '.') {
      dot = name.data() + i - 1;
      break;
    }
  }
  const size_t base_len =
      dot ? static_cast<size_t>(dot - name.data()) : name_len;

  w->full_name.assign(path);
  w->full_name.append(sep);
  const std::string_view full_name = shown(ctx, w->full_name, &w->shown_path);
  fit_text(&w->path_text, full_name.data(), full_name.size(), s.path_width,
           kPathWidthMax);
  fit_text(&w->name_text, name.data(), name_len, s.name_ext_width,
           kNameWidthMax);
  fit_text(&w->base_text, name.data(), base_len, s.base_name_width,
           kNameWidthMax);
  if (dot != nullptr) {
    fit_text(&w->ext_text, dot + 1, name_len - base_len - 1, s.ext_width,
             kNameWidthMax);
  } else if (s.ext_width != 0) {
    fit_text(&w->ext_text, " ", 1, s.ext_width, kNameWidthMax);
  } else {
    w->ext_text.clear();
  }

  const std::string& f = s.out_format;
  bool used[9] = {};
  w->line.clear();
  for (size_t i = 0; i < f.size(); ++i) {
    const int k = f[i] == '$' && i + 1 < f.size() ? token_index(f[i + 1]) : -1;
    if (k < 0 || used[k]) {
      w->line.push_back(f[i]);
      continue;
    }
    used[k] = true;
    ++i;
    switch (k) {
      case 0:
        w->line.append(t.size);
        break;
      case 1:
        w->line.append(t.date);
        break;
      case 2:
        w->line.append(t.time);
        break;
      case 3:
        w->line.append(t.attrs);
        break;
      case 4:
        w->line.append(w->path_text);
        break;
      case 5:
        w->line.append(w->name_text);
        break;
      case 6:
        w->line.append(w->base_text);
        break;
      case 7:
        w->line.append(w->ext_text);
        break;
      default:
        build_native_text(ctx, path, e, kind, &w->native_text);
        w->line.append(shown(ctx, w->native_text, &w->shown_path));
        break;
    }
  }
  w->line.push_back(s.nul_line_end ? '\0' : '\n');
}

void pause_if_screen_full(SearchSettings& s) {
  if (!s.pause || s.output_to_file) return;
  if (s.screen_line < int64_t{s.console_rows} - 2) return;
  console_print("Press any key for more....");
  console_wait_key();
  console_print("\r\n");
  s.screen_line = 1;
}

// Writes the --json entry message of |entry| to |out|.
void write_json_entry(SearchContext& ctx, const char* path,
                      const FileEntry& entry, EntryKind kind,
                      const FieldTexts& texts, OutStream& out) {
  Scratch& w = scratch();
  build_native_text(ctx, path, entry, kind, &w.native_text);
  JsonEntry json;
  json.path = w.native_text;
  if (kind == EntryKind::archive_member) {
    json.member = entry.member_path.empty() ? entry.name : entry.member_path;
    // The native text is the archive's, two backslashes and the member.
    json.archive =
        std::string_view(w.native_text)
            .substr(0, w.native_text.size() - json.member.size() - 2);
  }
  json.size = entry.size;
  char date[32];
  snprintf(date, sizeof date, "%04u-%02u-%02uT%02u:%02u:%02u",
           (entry.write_date >> 9) + 1980u, (entry.write_date >> 5) & 0x0fu,
           entry.write_date & 0x1fu, entry.write_time >> 11,
           (entry.write_time >> 5) & 0x3fu, (entry.write_time & 0x1fu) * 2u);
  json.date = date;
  json.attributes = texts.attrs;
  w.line.clear();
  json_entry(json, &w.line);
  out.write(w.line);
}

// Writes the listing line of |entry| to |out|.
void write_listing_line(SearchContext& ctx, const char* path,
                        const FileEntry& entry, EntryKind kind,
                        OutStream& out) {
  const SearchSettings& s = *ctx.settings;
  FieldTexts texts;
  build_texts(entry, &texts);
  if (s.text_output == TextOutput::json) {
    write_json_entry(ctx, path, entry, kind, texts, out);
    return;
  }
  Scratch& w = scratch();
  const char line_end = s.nul_line_end ? '\0' : '\n';
  if (s.format_state == 0 && s.native_paths) {
    build_native_text(ctx, path, entry, kind, &w.native_text);
    write_default_line(out, texts, shown(ctx, w.native_text, &w.shown_path), "",
                       {}, entry, line_end);
  } else if (s.format_state == 0) {
    write_default_line(out, texts, shown(ctx, path, &w.shown_path),
                       separator_of(kind),
                       shown(ctx, entry.name, &w.shown_name), entry, line_end);
  } else {
    compose_user_line(ctx, texts, path, separator_of(kind), entry, kind, &w);
    out.write(w.line);
  }
}

// Writes |name| to |out| as the listing shows it.
void write_shown(const SearchContext& ctx, OutStream& out,
                 std::string_view name) {
  const std::string_view text = shown(ctx, name, &scratch().shown_name);
  out.write(text.data(), text.size());
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

// Where the last name of the full name |key| lies: |name| at its end when
// it ends so, else its last part (a directory's, without the separator
// that ends it).
void place_last_name(const std::string& key, const std::string& name,
                     SortedListing::Key* k) {
  if (!name.empty() && key.size() >= name.size() &&
      key.compare(key.size() - name.size(), name.size(), name) == 0) {
    k->name_at = key.size() - name.size();
    k->name_length = name.size();
    return;
  }
  size_t end = key.size();
  while (end > 0 && is_separator(key[end - 1])) --end;
  size_t begin = end;
  while (begin > 0 && !is_separator(key[begin - 1])) --begin;
  k->name_at = begin;
  k->name_length = end - begin;
}

// Hands the line in the scratch to the sorted listing, under the key
// of |entry| whose full name is in the scratch.
void hold_scratch_line(SearchContext& ctx, FileEntry& entry, bool paged) {
  Scratch& w = scratch();
  w.held_out.flush();
  SortedListing::Key k;
  k.path = w.key_text;
  place_last_name(w.key_text, entry.name, &k);
  const SortKey key = ctx.sorted->key();
  if (key == SortKey::size || key == SortKey::date) entry.ensure_facts();
  k.number = key == SortKey::size
                 ? entry.size
                 : date_number(entry.write_date, entry.write_time);
  k.paged = paged;
  ctx.sorted->add(k, w.held);
  w.held.clear();
}

void hold_bare_line(SearchContext& ctx, FileEntry& entry) {
  hold_scratch_line(ctx, entry, false);
}

// Keeps the listing line of |entry| for the sorted listing, with the full
// name as the line shows it as its key.
void hold_listing_line(SearchContext& ctx, const char* path, FileEntry& entry,
                       EntryKind kind) {
  Scratch& w = scratch();
  write_listing_line(ctx, path, entry, kind, w.held_out);
  if (ctx.settings->native_paths) {
    build_native_text(ctx, path, entry, kind, &w.key_text);
  } else {
    w.key_text.assign(path);
    w.key_text.append(separator_of(kind));
    w.key_text.append(entry.name);
  }
  hold_scratch_line(ctx, entry, true);
}

// What writes the listing line of a searched file, under
// --files-with-matches and --files-without-match, when its verdict comes
// (later, with threads): the line is made now, while the walk's
// directory is the entry's, and written then if the verdict lists it, in
// the colour of a heading where hits are coloured.
std::function<void(const FileVerdict&)> listing_on_verdict(
    SearchContext& ctx, const char* path, const FileEntry& entry,
    EntryKind kind) {
  SearchSettings& s = *ctx.settings;
  if (s.list_out == nullptr) return nullptr;
  std::string line;
  {
    OutStream line_out(&line);
    write_listing_line(ctx, path, entry, kind, line_out);
    line_out.flush();
  }
  const TextSearchState& text = *ctx.text;
  const bool color = text.color && s.list_out == text.std_out;
  return [&s, line = std::move(line), color](const FileVerdict& verdict) {
    if (!verdict_lists(s.grep_mode, verdict)) return;
    pause_if_screen_full(s);
    OutStream& out = *s.list_out;
    if (color && !line.empty()) {
      out.write(kFileNameColor, strlen(kFileNameColor));
      out.write(line.data(), line.size() - 1);
      out.write(kColorEnd, strlen(kColorEnd));
      out.write(line.data() + line.size() - 1, 1);
    } else {
      out.write(line);
    }
    ++s.screen_line;
  };
}

// Under --exec and --exec-batch: the text search decides, as
// --files-with-matches (or --files-without-match) would, which searched
// files are hits; their native paths go to the commands when their verdicts
// come, in the order the files were handed in.
std::function<void(const FileVerdict&)> command_on_verdict(
    SearchContext& ctx, const char* path, const FileEntry& entry,
    EntryKind kind) {
  HitCommands* commands = ctx.commands;
  const GrepMode mode = ctx.text->mode;
  if (kind == EntryKind::archive_member) {
    return [commands, mode](const FileVerdict& verdict) {
      if (verdict_lists(mode, verdict)) commands->leave_out_member();
    };
  }
  std::string native;
  build_native_text(ctx, path, entry, kind, &native);
  return [commands, mode, native = std::move(native)](const FileVerdict& v) {
    if (verdict_lists(mode, v)) commands->add(native);
  };
}

}  // namespace

void hand_to_commands(SearchContext& ctx, const char* path,
                      const FileEntry& entry, EntryKind kind) {
  if (kind == EntryKind::archive_member) {
    ctx.commands->leave_out_member();
    return;
  }
  std::string& native = scratch().native_text;
  build_native_text(ctx, path, entry, kind, &native);
  ctx.commands->add(native);
}

// Under /DO a directory member gets the bare line a directory gets: its
// full name and a backslash.
void write_bare_member_line(SearchContext& ctx, const char* path,
                            FileEntry& entry) {
  SearchSettings& s = *ctx.settings;
  if (s.no_list || s.list_out == nullptr) return;
  if (ctx.text != nullptr) drain_text_search(*ctx.text);
  Scratch& w = scratch();
  OutStream& out = ctx.sorted != nullptr ? w.held_out : *s.list_out;
  if (s.native_paths) {
    build_native_text(ctx, path, entry, EntryKind::archive_member,
                      &w.native_text);
    w.key_text = w.native_text;
    write_shown(ctx, out, w.native_text);
    out.write(s.nul_line_end ? "\0" : "\n", 1);
  } else {
    w.key_text.assign(path);
    w.key_text.append(separator_of(EntryKind::archive_member));
    w.key_text.append(entry.name);
    w.key_text.push_back('\\');
    write_shown(ctx, out, path);
    out.write(separator_of(EntryKind::archive_member));
    write_shown(ctx, out, entry.name);
    out.write(s.nul_line_end ? "\\ \0" : "\\ \n", 3);
  }
  if (ctx.sorted != nullptr) hold_bare_line(ctx, entry);
}

void write_bare_directory_line(SearchContext& ctx, const std::string& path,
                               const std::string& native, FileEntry& entry) {
  SearchSettings& s = *ctx.settings;
  // What the text search holds for earlier entries goes out first.
  if (ctx.text != nullptr) drain_text_search(*ctx.text);
  Scratch& w = scratch();
  OutStream& out = ctx.sorted != nullptr ? w.held_out : *s.list_out;
  if (s.native_paths) {
    w.key_text = native;
    write_shown(ctx, out, native);
    out.write(s.nul_line_end ? "\0" : "\n", 1);
  } else {
    w.key_text = path;
    w.key_text.push_back('\\');
    write_shown(ctx, out, path);
    // The bare directory line, ended as every listing line is.
    out.write(s.nul_line_end ? "\\ \0" : "\\ \n", 3);
  }
  if (ctx.sorted != nullptr) hold_bare_line(ctx, entry);
}

void write_held_lines(SearchContext& ctx) {
  if (ctx.sorted == nullptr) return;
  SearchSettings& s = *ctx.settings;
  ctx.sorted->write_out([&s](std::string_view line, bool paged) {
    if (s.output_failed || s.list_out == nullptr) return false;
    if (paged) pause_if_screen_full(s);
    s.list_out->write(line.data(), line.size());
    if (paged) ++s.screen_line;
    return true;
  });
}

void write_listed_name(const SearchContext& ctx, std::string_view name) {
  write_shown(ctx, *ctx.settings->list_out, name);
}

void list_entry(SearchContext& ctx, const char* path, FileEntry& entry,
                EntryKind kind) {
  SearchSettings& s = *ctx.settings;
  const char* sep = separator_of(kind);
  if (s.dirs_only && kind == EntryKind::archive_member) {
    if (ctx.commands != nullptr) {
      ctx.commands->leave_out_member();
      return;
    }
    write_bare_member_line(ctx, path, entry);
    return;
  }
  const bool whole_files = s.grep_mode != GrepMode::lines;
  if (ctx.commands != nullptr && !s.text_search) {
    hand_to_commands(ctx, path, entry, kind);
  } else if (!s.no_list && s.list_out != nullptr && !whole_files &&
             ctx.commands == nullptr) {
    // Files still being searched write before this line.
    if (ctx.text != nullptr) drain_text_search(*ctx.text);
    if (ctx.sorted != nullptr) {
      hold_listing_line(ctx, path, entry, kind);
    } else {
      pause_if_screen_full(s);
      write_listing_line(ctx, path, entry, kind, *s.list_out);
      ++s.screen_line;
    }
  }

  // Counted before the text search: a file searched ahead keeps the counts
  // as they stand with it.
  ++s.files_listed;
  s.total_size =
      static_cast<int64_t>(static_cast<uint64_t>(s.total_size) + entry.size);

  // A symbolic link is listed, but its target is none of the search's
  // business.
  if (s.text_search && ctx.text != nullptr && s.list_out != nullptr &&
      !members_searched_instead(ctx, entry, kind) && !ctx.open_entry_link) {
    // Made first: it uses the scratch texts.
    if (ctx.commands != nullptr) {
      ctx.text->on_verdict = command_on_verdict(ctx, path, entry, kind);
    } else if (s.grep_mode == GrepMode::files_with_matches ||
               s.grep_mode == GrepMode::files_without_match) {
      ctx.text->on_verdict = listing_on_verdict(ctx, path, entry, kind);
    }
    Scratch& w = scratch();
    w.full_name.assign(path);
    w.full_name.append(sep);
    w.full_name.append(entry.name);
    // The editor's and the script's forms name files as the system does.
    if (s.native_paths || s.text_output != TextOutput::headings) {
      build_native_text(ctx, path, entry, kind, &w.native_text);
      ctx.text->shown_name = &w.native_text;
    }
    search_file_text(*ctx.text, s.page_length, 1, s.line_numbers,
                     s.case_sensitive, s.pause, s.regexp, *s.list_out,
                     s.search_text.c_str(), w.full_name.c_str());
    ctx.text->shown_name = nullptr;
    // --quiet has its answer: the walk stops as it does when the output
    // fails.
    if (s.grep_mode == GrepMode::quiet && ctx.text->found) s.output_failed = 1;
  }
}

void strip_width(SearchSettings& s, size_t pos) {
  std::string& f = s.out_format;
  const size_t digits_at = pos + 2;
  size_t end = digits_at;
  // The whole run of digits goes, however long: its value is the width.
  while (end < f.size() && f[end] >= '0' && f[end] <= '9') ++end;
  f.erase(digits_at, end - digits_at);
}

namespace {

int32_t read_width(const std::string& format, size_t pos, int limit) {
  int64_t w = read_decimal(format.c_str() + pos + 2);
  if (w > limit) w = limit;
  if (w < -limit) w = -limit;
  return static_cast<int32_t>(w);
}

}  // namespace

void prepare_format(SearchSettings& s) {
  struct TokenWidth {
    const char* token;
    int32_t* width;
    int limit;
  };
  const TokenWidth kTokens[] = {
      {"$N", &s.base_name_width, kNameWidthMax},
      {"$X", &s.ext_width, kNameWidthMax},
      {"$F", &s.name_ext_width, kNameWidthMax},
      {"$P", &s.path_width, kPathWidthMax},
  };
  for (const TokenWidth& t : kTokens) {
    const size_t pos = s.out_format.find(t.token);
    if (pos == std::string::npos) continue;
    *t.width = read_width(s.out_format, pos, t.limit);
    strip_width(s, pos);
  }
  if (s.debug) {
    console_print("fn=%d fx=%d n=%d p=%d\n", s.base_name_width, s.ext_width,
                  s.name_ext_width, s.path_width);
    console_print("out=%s=\n", s.out_format.c_str());
    console_wait_key();
  }
}

}  // namespace jex
