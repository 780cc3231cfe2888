#include "platform/drive_class.h"

#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/sysmacros.h>

namespace jex {
namespace {

struct NetworkFs {
  uint32_t magic;
  const char* name;
};

// The statfs() types of the file systems whose every request goes over a
// network. FUSE stands for the user-space ones (sshfs, rclone, glusterfs,
// davfs), which tell no type of their own.
constexpr NetworkFs kNetworkFs[] = {
    {0x00006969, "nfs"},      {0x0000517B, "smbfs"}, {0xFF534D42, "cifs"},
    {0xFE534D42, "smb2"},     {0x65735546, "fuse"},  {0x01021997, "9p"},
    {0x5346414F, "afs"},      {0x6B414653, "kafs"},  {0x00C36400, "ceph"},
    {0x73757245, "coda"},     {0x0000564C, "ncpfs"}, {0x0BD00BD0, "lustre"},
    {0x20030528, "orangefs"}, {0x19830326, "fhgfs"}, {0x47504653, "gpfs"},
    {0x013111A8, "ibrix"},
};

constexpr uint32_t kFuseMagic = 0x65735546;

}  // namespace

const char* network_fs_name(uint32_t magic) {
  for (const NetworkFs& fs : kNetworkFs) {
    if (fs.magic == magic) return fs.name;
  }
  return nullptr;
}

bool is_network_fs(uint32_t magic, dev_t device) {
  if (network_fs_name(magic) == nullptr) return false;
  return magic != kFuseMagic || major(device) == 0;
}

bool on_network_drive(const char* native_path) {
  struct statfs fs;
  struct stat st;
  if (statfs(native_path, &fs) != 0 || stat(native_path, &st) != 0) {
    return false;
  }
  return is_network_fs(static_cast<uint32_t>(fs.f_type), st.st_dev);
}

}  // namespace jex
