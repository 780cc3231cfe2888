#include "search/name_patterns.h"

#include <strings.h>

#include <cstring>
#include <string>

#include "console/console.h"
#include "search/sound_code.h"

namespace jex {

namespace {

// The letters of |name| before its first '.', at most 255 of them. Only
// letters count for the sound-alike code, so this gives the code of the
// name cut at its first dot, however long the name (a full path) is.
void letters_before_dot(const char* name, char out[256]) {
  size_t used = 0;
  for (const char* p = name; *p != '\0' && *p != '.' && used < 255; ++p) {
    char c = *p;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) out[used++] = c;
  }
  out[used] = '\0';
}

int match_sound_alike(const char* name, const char* pattern,
                      SoundCodeStore& store, bool debug) {
  int built = sound_code(pattern + 1, store, kSoundBuild);
  // A word without letters builds no code; comparing with the code that an
  // earlier pattern left in the store would match unrelated names.
  int compared = -1;
  if (built == 0) {
    char word[256];
    letters_before_dot(name, word);
    compared = sound_code(word, store, kSoundCompare);
  }
  if (debug) {
    console_print("meta-rc1=%d\n", built);
    console_print("meta-rc2=%d\n", compared);
  }
  return compared == 0 ? 1 : 0;
}

}  // namespace

int match_name(const char* name, const char* pattern, SoundCodeStore& store,
               bool debug) {
  if (pattern[0] == '~' && pattern[1] != '\0') {
    return match_sound_alike(name, pattern, store, debug);
  }
  if (std::strcmp(pattern, "*.*") == 0) return wildcard_match(name, "*");
  return wildcard_match(name, pattern);
}

int parse_pattern_list(SearchSettings& s) {
  std::string& part = s.pattern_part;
  if (part.empty() || part.front() != '[' || part.back() != ']') return 0;
  part.pop_back();
  s.pattern_count = 0;
  s.pattx = 0;

  int stored = 0;
  size_t pos = 1;
  while (pos <= part.size() && stored < kPatternSlots) {
    size_t comma = part.find(',', pos);
    if (comma == std::string::npos) comma = part.size();
    if (comma > pos) {
      std::string& slot = s.pattern_list[stored];
      slot.assign(part, pos, comma - pos);
      console_print("build_spec=%s=#%d\r\n", slot.c_str(), stored);
      ++stored;
    }
    pos = comma + 1;
  }
  // A list holds ten patterns; the rest are said to be left out, never
  // dropped in silence.
  if (stored == kPatternSlots &&
      part.find_first_not_of(',', std::min(pos, part.size())) !=
          std::string::npos) {
    console_print("Only the first %d patterns of the list are used.\r\n",
                  kPatternSlots);
  }
  if (stored == 0) {
    s.pattx = 0;
    return 0;
  }
  s.pattern_count = stored;
  s.pattx = stored;
  return 1;
}

namespace {

// The pattern test: true when the subject matches a pattern of the list.
bool passes_patterns(SearchContext& ctx, const char* subject,
                     const FileEntry& entry) {
  SearchSettings& s = *ctx.settings;
  const bool debug = s.debug != 0;
  if (debug) console_print("pattx=%d max=%d\n", s.pattx, s.pattern_count);
  s.pattern_matched = 0;
  // The count never exceeds the slots; guard anyway so a bad count cannot
  // read past the list.
  const int count =
      s.pattern_count < kPatternSlots ? s.pattern_count : kPatternSlots;
  if (count <= 0) {
    s.pattx = 0;
    return false;
  }
  for (int i = 0; i < count; ++i) {
    s.pattx = i;
    const char* pattern = s.pattern_list[i].c_str();
    if (debug) {
      console_print("name=%s\n", entry.name.c_str());
      console_print("patt=%s=#%d\n", pattern, i);
    }
    if (match_name(subject, pattern, ctx.sound, debug)) {
      s.pattern_matched = 1;
      return true;
    }
  }
  s.pattx = count;
  return false;
}

}  // namespace

bool pattern_names_exactly(const SearchSettings& s, const char* name) {
  return s.do_pattern && s.pattern_count == 1 &&
         strcasecmp(s.pattern_list[0].c_str(), name) == 0;
}

bool passes_name_test(SearchContext& ctx, const char* path,
                      const FileEntry& entry, EntryKind kind) {
  SearchSettings& s = *ctx.settings;
  const char* subject =
      kind == EntryKind::directory ? path : entry.name.c_str();
  const bool named = kind == EntryKind::archive_member && ctx.members_named;
  if (s.do_pattern && !named && !passes_patterns(ctx, subject, entry)) {
    return false;
  }
  for (const std::string& mask : s.exclude_masks) {
    if (!mask.empty() &&
        match_name(subject, mask.c_str(), ctx.sound, s.debug != 0)) {
      return false;
    }
  }
  return true;
}

bool is_excluded_dir(const SearchSettings& s, const char* name) {
  for (const std::string& mask : s.exclude_dirs) {
    if (wildcard_match(name, mask.c_str())) return true;
  }
  return false;
}

bool is_in_excluded_dir(const SearchSettings& s, const FileEntry& member) {
  if (s.exclude_dirs.empty()) return false;
  const std::string& path = member.member_path;
  const bool directory = (member.attributes & kAttrDirectory) != 0;
  std::string part;
  for (size_t start = 0; start < path.size();) {
    size_t end = path.find('/', start);
    // The last part is a folder only for a directory member.
    if (end == std::string::npos && !directory) return false;
    if (end == std::string::npos) end = path.size();
    part.assign(path, start, end - start);
    if (!part.empty() && is_excluded_dir(s, part.c_str())) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace jex
