#ifndef JEX_PLATFORM_DRIVE_CLASS_H_
#define JEX_PLATFORM_DRIVE_CLASS_H_

#include <stdint.h>
#include <sys/types.h>

namespace jex {

// The name of the network file system whose statfs() f_type is |magic|:
// "nfs", "cifs", "fuse", "9p", ...; null for a type that is no network
// file system (a local disk, memory, a CD-ROM, or unknown).
const char* network_fs_name(uint32_t magic);

// Whether a file system of statfs() type |magic| whose files carry st_dev
// |device| waits on a network. A FUSE file system does (sshfs, rclone and
// the like) unless it sits on a block device of its own (fuseblk: NTFS on
// a local disk), which a device with a major number other than 0 tells.
bool is_network_fs(uint32_t magic, dev_t device);

// Whether the directory or file at |native_path| is on a network file
// system. False when it cannot be asked (a path that does not exist).
bool on_network_drive(const char* native_path);

}  // namespace jex

#endif  // JEX_PLATFORM_DRIVE_CLASS_H_
