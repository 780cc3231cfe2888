#ifndef JEX_DRIVES_DRIVE_DISCOVERY_H_
#define JEX_DRIVES_DRIVE_DISCOVERY_H_

#include <string>

#include "base/search_settings.h"
#include "platform/drive_table.h"

namespace jex {

// Fills local_drives, network_drives and cd_drives from the drive table:
// drives C to Y, classified by the first letter of their file-system name
// (F or H local, L network, C CD-ROM).
void discover_drives(SearchSettings& s, const DriveTable& drives);

// Appends the letter of drive |drive_number| (0 is A) to the string of its
// kind, or does nothing.
void classify_drive(SearchSettings& s, const DriveTable& drives,
                    int drive_number);

// Keeps every character only at its first occurrence, and drops blanks.
void remove_repeated_letters(std::string& letters);
// Removes every |c| from |text|.
void remove_char(std::string& text, char c);

}  // namespace jex

#endif  // JEX_DRIVES_DRIVE_DISCOVERY_H_
