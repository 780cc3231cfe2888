/*
 * Sorts drive letters into the local, network and CD strings of the search settings by the first
 * letter of each file-system name, and offers two helpers that tidy a string of letters in place.
 */
#include "drives/drive_discovery.h"

namespace jex {

void discover_drives(SearchSettings& s, const DriveTable& drives) {
  s.local_drives.clear();
  s.network_drives.clear();
  s.cd_drives.clear();
  // Bit 0 stands for C from here on; A, B and Z are never examined.
  uint32_t map = drives.drive_map() >> 2;
  for (int number = 2; number <= 24; ++number) {
    if (map & 1) classify_drive(s, drives, number);
    map >>= 1;
  }
}

void classify_drive(SearchSettings& s, const DriveTable& drives,
                    int drive_number) {
  if (drive_number < 0 || drive_number > 25) return;
  const Drive* d = drives.find(static_cast<char>('A' + drive_number));
  if (d == nullptr || d->fs_name.empty()) return;
  std::string* list = nullptr;
  switch (d->fs_name[0]) {
    case 'F':
    case 'H':
      list = &s.local_drives;
      break;
    case 'L':
      list = &s.network_drives;
      break;
    case 'C':
      list = &s.cd_drives;
      break;
    default:
      return;
  }
  // A string that already holds kDriveListMax letters stays as it is, and the letter is left out.
  if (list->size() < kDriveListMax) list->push_back(d->letter);
}

void remove_repeated_letters(std::string& letters) {
  // Repeats are blanked first and dropped together at the end, so the indexes hold during the
  // scan: "CDEC" becomes "CDE ", then "CDE".
  for (size_t i = 0; i < letters.size(); ++i) {
    for (size_t j = i + 1; j < letters.size(); ++j) {
      if (letters[j] == letters[i]) letters[j] = ' ';
    }
  }
  remove_char(letters, ' ');
}

void remove_char(std::string& text, char c) {
  std::string::size_type out = 0;
  for (char ch : text) {
    // |out| never passes the character being read, so no unread character is overwritten.
    if (ch != c) text[out++] = ch;
  }
  text.resize(out);
}

}  // namespace jex
