#ifndef JEX_CONFIG_CONFIG_KEYS_H_
#define JEX_CONFIG_CONFIG_KEYS_H_

#include "run/search_settings.h"

namespace jex {

// Reads the keys of jex.ini at s.profile_path into |s|: the listing format,
// the pre- and post-commands, the default drives, the listing file, and the
// network, CD-ROM and compressed-search flags.
void read_config_keys(SearchSettings& s);

}  // namespace jex

#endif  // JEX_CONFIG_CONFIG_KEYS_H_
