// From a file name as the program's files write it to an open file of the
// host. Names come from DOS-era configuration files: "\" separates
// directories as well as "/", and the case a name is written in need not be
// the case of the file on disk.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <string_view>

#include "host/descriptors.h"
#include "host/failure.h"

namespace tarvelin {

// A DOS device, in any letter case, in either of two forms. KYBD, SCRN, CONS, COM1 to COM9,
// LPT1 to LPT3 or PIPE, then a colon and anything after it ("COM1:", "lpt3:X"). Or a last part
// (after the last "\" or "/") whose name, before any extension, is CON, PRN, AUX, NUL, COM1 to
// COM9 or LPT1 to LPT9, with or without a colon after it ("COM1", "nul:", "PRN.LOG",
// "LOGS\com2.txt"). Such a name stands for no file here. A name with a drive ("C:NUL") is no
// device: the drive fails first. "COM10", "NONE", "PORT1" or "NULL" are ordinary file names.
bool NamesDevice(std::string_view name);

// Both opens take a name as the program's files write it: "/" or "\" between
// directories, relative to the current directory unless it starts with one.
// The name as written is tried first; when it does not exist, each component
// is matched against its directory apart from ASCII case. A drive prefix
// ("C:") or a device ("COM1:") fails with 68, a wildcard with 64: neither has
// a file behind it. The name must not be empty. The file is open blocking and
// close-on-exec.

// A symbolic link in a directory that others can write is followed only when
// it belongs to the directory's owner or to the program's own user: anyone
// may plant a link there, to a file they could not read themselves. This is
// the kernel's protected_symlinks rule, kept whatever that setting says, for
// every link on the way, the last one and those the others lead to. The
// decision is made on the very link that is then read, never by a look
// before an open. A refused link fails as a missing file, 53, and is told
// first.
struct RefusedLink {
  std::string link;  // its path as the name led to it
  uid_t link_owner = 0;
  uid_t directory_owner = 0;
};
using RefusedLinkWatch = std::function<void(const RefusedLink&)>;

// Opens an existing file read-only. A missing file fails with 53, a missing
// directory on the path with 76, a directory under the name with 75.
UniqueFd OpenExistingForReading(std::string_view name, At at = At::current(),
                                const RefusedLinkWatch& refused = {});

// What a record-mode open found, told by a dry one.
struct RecordFileLook {
  enum class Kind { kExists, kWillBeCreated, kDevice };
  Kind kind = Kind::kExists;
  // The host path the open used; for a device name, the name as written.
  std::string path;
  // What the open or the create may still meet that cannot be known before it is made, in
  // words: a security module's rules, a quota, a file system's own rules. Empty when nothing.
  std::string unknown;
};

// Opens a file read-write, else write-only, else read-only, as access
// allows; a missing file is created empty first. Never truncates. A name
// that leads to a character or a block device, through links or not, opens
// nothing: no descriptor, and for `dry` a device. With `dry`, nothing is
// opened and nothing created: each level is looked at (the kind of file
// and access(2)), and what the create would meet (a dangling link, a name
// that ends in a separator, a removed directory, a read-only file system,
// no write access, no free inode, a quota on files) fails as the create
// would; `dry` tells what was found, and what cannot be known before the
// open or the create is made. No file is open afterwards.
UniqueFd OpenOrCreateForRecords(std::string_view name, At at = At::current(),
                                RecordFileLook* dry = nullptr,
                                const RefusedLinkWatch& refused = {});

// The failure an exclusive create fails with for this errno value.
FailureNumber CreateFailure(int error);

}  // namespace tarvelin
