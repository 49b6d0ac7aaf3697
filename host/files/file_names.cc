#include "host/files/file_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <linux/magic.h>
#include <sys/ioctl.h>
#include <sys/quota.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <ctime>
#include <deque>
#include <fstream>
#include <new>
#include <optional>
#include <utility>

#include "host/text.h"

namespace tarvelin {

namespace {

// Non-blocking only for the open itself, so that a FIFO without a writer or
// a terminal cannot hold the program up; cleared afterwards.
constexpr int kOpenFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;

// A name can stop existing between its creation and the open that follows
// (or be a symbolic link to nowhere, which O_EXCL refuses to follow).
constexpr int kCreateRounds = 4;

enum class Purpose { kReading, kRecords, kCreating };

// As many links as the kernel follows on one path before it gives up (ELOOP).
constexpr int kMostLinks = 40;

struct Attempt {
  UniqueFd fd;
  int error = 0;
  std::optional<RefusedLink> refused;  // neither a file nor an error of the system
  // A dry look's word on what the open may still meet that it cannot know; empty when nothing.
  std::string unknown{};
};

Attempt Failed(int error) { return Attempt{UniqueFd(), error, std::nullopt}; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool NamesDrive(std::string_view name) {
  return name.size() >= 2 && name[1] == ':' && IsAsciiLetter(name[0]);
}

// The host path for a name, after the rules that need no disk.
std::string HostPath(std::string_view name, At at) {
  if (NamesDrive(name) || NamesDevice(name)) throw Failure(FailureNumber::DeviceUnavailable, at);
  if (name.find_first_of("*?") != std::string_view::npos ||
      name.find('\0') != std::string_view::npos) {
    throw Failure(FailureNumber::BadFileName, at);
  }
  std::string path(name);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path;
}

std::string Join(const std::string& directory, std::string_view component) {
  if (directory.empty()) return std::string(component);
  std::string joined = directory;
  if (joined.back() != '/') joined += '/';
  joined += component;
  return joined;
}

bool Exists(const std::string& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0;
}

// The entry of `directory` that matches `component` apart from case; the
// smallest one in byte order when several do, so that the choice does not
// depend on the order of the directory.
std::optional<std::string> FindApartFromCase(const std::string& directory,
                                             std::string_view component) {
  const DirStream dir = OpenDirStream(directory.empty() ? "." : directory.c_str());
  if (!dir) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = ::readdir(dir.get())) {
    const std::string_view entry_name(entry->d_name);
    if (SameApartFromCase(entry_name, component) && (!best || entry_name < *best)) {
      best = std::string(entry_name);
    }
  }
  return best;
}

// `path` with each component that does not exist as written replaced by an
// entry that matches it apart from case. Once one matches nothing, the rest
// is kept as written: none of it can exist.
std::string MatchCase(const std::string& path) {
  std::string result = path.starts_with('/') ? "/" : "";
  bool lost = false;
  std::size_t start = 0;
  while (start < path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view component = std::string_view(path).substr(start, end - start);
    start = end + 1;
    if (component.empty()) continue;
    std::string candidate = Join(result, component);
    if (!lost && component != "." && component != ".." && !Exists(candidate)) {
      if (const auto match = FindApartFromCase(result, component)) {
        candidate = Join(result, *match);
      } else {
        lost = true;
      }
    }
    result = std::move(candidate);
  }
  if (path.ends_with('/') && !result.ends_with('/')) result += '/';
  return result;
}

std::string ParentOf(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.ends_with('/')) trimmed.pop_back();
  const std::size_t slash = trimmed.find_last_of('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : trimmed.substr(0, slash));
}

bool ParentIsDirectory(const std::string& path) {
  struct stat status {};
  return ::stat(ParentOf(path).c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

Attempt OpenAt(int directory, const std::string& name, int flags, mode_t mode = 0) {
  for (;;) {
    const int fd = ::openat(directory, name.c_str(), flags | kOpenFlags, mode);
    if (fd >= 0) return Attempt{UniqueFd(fd), 0, std::nullopt};
    if (errno != EINTR) return Failed(errno);
  }
}

// The entry itself, a link not followed: only a look-up, which needs no
// right to read it.
Attempt Entry(int directory, const std::string& name) {
  return OpenAt(directory, name, O_PATH | O_NOFOLLOW);
}

// The parts of a path between its separators, without the empty ones and ".".
std::deque<std::string> Components(std::string_view path) {
  std::deque<std::string> parts;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t end = std::min(path.find('/', start), path.size());
    const std::string_view part = path.substr(start, end - start);
    if (!part.empty() && part != ".") parts.emplace_back(part);
    start = end + 1;
  }
  return parts;
}

bool StatusOf(int fd, struct stat& status) { return ::fstat(fd, &status) == 0; }

bool MayFollow(const struct stat& directory, const struct stat& link) {
  if ((directory.st_mode & S_IWOTH) == 0) return true;
  return link.st_uid == directory.st_uid || link.st_uid == ::geteuid();
}

// What the link that `link` holds open leads to.
std::optional<std::string> LinkTarget(int link) {
  std::array<char, PATH_MAX> target{};
  const ssize_t length = ::readlinkat(link, "", target.data(), target.size());
  if (length < 0) return std::nullopt;
  if (static_cast<std::size_t>(length) >= target.size()) {
    errno = ENAMETOOLONG;
    return std::nullopt;
  }
  return std::string(target.data(), static_cast<std::size_t>(length));
}

// The walk of one path, a component at a time from the directory it starts
// in, so that each link is judged on the entry it is read from.
class Walk {
 public:
  Walk(const std::string& path, int flags, mode_t mode)
      : rest_(Components(path)), flags_(flags), mode_(mode), directory_only_(path.ends_with('/')) {
    Restart(path.starts_with('/'));
  }

  Attempt Run() {
    while (directory_.fd.valid()) {
      // A name that ends at a directory ("/", "A/..") opens that directory.
      if (rest_.empty()) return OpenAt(directory_.fd.get(), ".", flags_, mode_);
      const std::string component = std::move(rest_.front());
      rest_.pop_front();
      const bool last = rest_.empty();
      // An exclusive create follows no link of the last component: it finds the link there.
      if (last && (flags_ & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL)) {
        std::string name = component;
        if (directory_only_) name.push_back('/');
        return OpenAt(directory_.fd.get(), name, flags_, mode_);
      }
      Attempt entry = Entry(directory_.fd.get(), component);
      struct stat status {};
      if (!entry.fd.valid()) return entry;
      if (!StatusOf(entry.fd.get(), status)) return Failed(errno);
      if (S_ISLNK(status.st_mode)) {
        if (std::optional<Attempt> stop = Follow(component, entry.fd.get(), status))
          return *std::move(stop);
        continue;
      }
      if (last) {
        // O_NOFOLLOW: the entry has not become a link since it was looked at. Had it, the
        // open fails and the link is judged on the next round.
        Attempt opened = OpenAt(directory_.fd.get(), component, flags_ | O_NOFOLLOW, mode_);
        if (opened.error == ELOOP && ++links_ <= kMostLinks) {
          rest_.push_front(component);
          continue;
        }
        if (opened.fd.valid() && directory_only_ && StatusOf(opened.fd.get(), status) &&
            !S_ISDIR(status.st_mode)) {
          return Failed(ENOTDIR);
        }
        return opened;
      }
      directory_.fd = std::move(entry.fd);
      where_ = Join(where_, component);
    }
    return std::move(directory_);
  }

 private:
  void Restart(bool from_root) {
    directory_ = OpenAt(AT_FDCWD, from_root ? "/" : ".", O_PATH | O_DIRECTORY);
    where_ = std::string(from_root ? 1 : 0, '/');
  }

  // Puts what the link leads to in its place; what stops the walk, if anything does.
  std::optional<Attempt> Follow(const std::string& component, int link, const struct stat& status) {
    struct stat directory {};
    if (!StatusOf(directory_.fd.get(), directory)) return Failed(errno);
    if (!MayFollow(directory, status)) {
      return Attempt{UniqueFd(), 0,
                     RefusedLink{Join(where_, component), status.st_uid, directory.st_uid}};
    }
    if (++links_ > kMostLinks) return Failed(ELOOP);
    const std::optional<std::string> target = LinkTarget(link);
    if (!target) return Failed(errno);
    if (target->empty()) return Failed(ENOENT);
    if (rest_.empty()) directory_only_ = directory_only_ || target->ends_with('/');
    std::deque<std::string> parts = Components(*target);
    rest_.insert(rest_.begin(), parts.begin(), parts.end());
    if (target->starts_with('/')) Restart(true);
    return std::nullopt;
  }

  std::deque<std::string> rest_;
  int flags_;
  mode_t mode_;
  bool directory_only_;
  Attempt directory_;  // where the next component is looked up, or why there is none
  std::string where_;  // its path as the walk wrote it
  int links_ = 0;
};

// As open(2) finds the name, apart from the links it may not follow.
Attempt Open(const std::string& path, int flags, mode_t mode = 0) {
  if (path.empty()) return Failed(ENOENT);
  if (path.size() >= PATH_MAX) return Failed(ENAMETOOLONG);
  return Walk(path, flags, mode).Run();
}

void ThrowIfRefused(const Attempt& attempt, const RefusedLinkWatch& refused, At at) {
  if (!attempt.refused) return;
  if (refused) refused(*attempt.refused);
  throw Failure(FailureNumber::FileNotFound, at);
}

bool IsLockOrWriteProtection(int error) {
  return error == EROFS || error == ETXTBSY || error == EAGAIN || error == EWOULDBLOCK;
}

bool IsDenial(int error) {
  return error == EACCES || error == EPERM || IsLockOrWriteProtection(error);
}

FailureNumber FailureFor(int error, Purpose purpose) {
  using enum FailureNumber;
  if (error == ENOTDIR) return PathNotFound;
  if (error == EACCES || error == EPERM || error == EISDIR) return PathFileAccessError;
  if (IsLockOrWriteProtection(error)) return PermissionDenied;
  if (error == ENAMETOOLONG || error == ELOOP) return BadFileName;
  if (error == EIO) return DeviceIoError;
  if (error == ENXIO || error == ENODEV) return DeviceUnavailable;
  if (error == ENOMEM) return OutOfMemory;
  if (purpose == Purpose::kCreating && (error == ENOSPC || error == EDQUOT)) return TooManyFiles;
  return purpose == Purpose::kReading ? FileNotFound : PathFileAccessError;
}

// The name as written, else as matched apart from case where it does not
// exist as written.
template <typename TryPath>
auto TryMatching(const std::string& exact, std::string& path, TryPath try_path) {
  path = exact;
  auto attempt = try_path(path);
  if (attempt.error != ENOENT) return attempt;
  path = MatchCase(exact);
  if (path == exact) return attempt;
  return try_path(path);
}

struct Look {
  struct stat status {};
  int error = 0;
};

// What the name leads to, found as an open finds it but opened for nothing (O_PATH): a device
// node is not opened that way. A refused link leads to nothing here; the open refuses it.
Look LookAt(const std::string& path) {
  Look look;
  const Attempt found = Open(path, O_PATH);
  if (found.refused) {
    look.error = EACCES;
  } else if (!found.fd.valid()) {
    look.error = found.error;
  } else if (!StatusOf(found.fd.get(), look.status)) {
    look.error = errno;
  }
  return look;
}

// A character or a block device, reached through links or not, is only looked at: the open of a
// serial line raises its modem lines, and a modem set to answer would take calls with no board
// behind it. Looking through O_PATH does not open the device.
bool LeadsToDevice(const std::string& exact, std::string& path) {
  const Look look = TryMatching(exact, path, LookAt);
  return look.error == 0 && (S_ISCHR(look.status.st_mode) || S_ISBLK(look.status.st_mode));
}

// Read-write, else write-only, else read-only, each level tried by `open_level`. When all three
// are denied the error of a lock or of write protection wins, as the stronger reason; an error
// that is no denial ends the tries.
template <typename OpenLevel>
Attempt AtSomeLevel(OpenLevel open_level) {
  int denial = 0;
  for (const int flags : {O_RDWR, O_WRONLY, O_RDONLY}) {
    Attempt attempt = open_level(flags);
    if (attempt.error == 0 || !IsDenial(attempt.error)) return attempt;
    if (denial == 0 || IsLockOrWriteProtection(attempt.error)) denial = attempt.error;
  }
  return Failed(denial);
}

Attempt OpenAtSomeLevel(const std::string& path) {
  return AtSomeLevel([&](int flags) { return Open(path, flags); });
}

// Whether a security module confines the program. AppArmor's "unconfined", a profile that only
// complains, and SELinux that only logs refuse nothing; a kernel without such a module gives no
// label at all.
bool Confined() {
  std::ifstream in("/proc/thread-self/attr/current");
  std::string label;
  if (!in || !std::getline(in, label, '\0')) return false;
  while (!label.empty() && (label.back() == '\n' || label.back() == ' ')) label.pop_back();
  if (label.empty() || label == "unconfined" || label.ends_with("(complain)")) return false;
  if (label.find(':') != std::string::npos) {
    std::ifstream enforce("/sys/fs/selinux/enforce");
    char mode = '1';
    if (enforce.get(mode) && mode == '0') return false;
  }
  return true;
}

constexpr std::string_view kConfined =
    "a security module confines the program, and whether its rules let the run open or create "
    "the file is not known before it tries";

// What the open at this level meets of the file the walk found, without opening it: the kind
// of file, and the permission check as access(2) makes it, which tells a read-only file system
// before the permission bits, as open does.
Attempt LookAtLevel(int file, const struct stat& status, int flags) {
  const bool writes = flags != O_RDONLY;
  if (S_ISDIR(status.st_mode) && writes) return Failed(EISDIR);
  const int access = flags == O_RDWR ? R_OK | W_OK : (writes ? W_OK : R_OK);
  if (::faccessat(file, "", access, AT_EACCESS | AT_EMPTY_PATH) != 0) {
    return Failed(errno);
  }
  // A socket has no open.
  if (S_ISSOCK(status.st_mode)) return Failed(ENXIO);
  Attempt found = Failed(0);
  if (S_ISFIFO(status.st_mode) && flags == O_WRONLY) {
    found.unknown =
        "a FIFO that the run may open for writing alone, which fails with 68 unless something "
        "reads the FIFO then: whether it does is not known before the open";
  } else if (Confined()) {
    found.unknown = kConfined;
  }
  return found;
}

Attempt LookAtSomeLevel(const std::string& path) {
  // The walk of the open itself, opening for nothing (O_PATH): it refuses the same links. It
  // finds the same file whatever the level, so it is made once for all three.
  Attempt entry = Open(path, O_PATH);
  if (!entry.fd.valid()) return entry;
  struct stat status {};
  if (!StatusOf(entry.fd.get(), status)) return Failed(errno);
  return AtSomeLevel([&](int flags) { return LookAtLevel(entry.fd.get(), status, flags); });
}

std::string_view LastComponent(const std::string& path) {
  const std::size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string_view(path)
                                    : std::string_view(path).substr(slash + 1);
}

// File systems whose rules for a new name are the kernel's own (any byte but "/" and NUL, up to
// the length statvfs gives), whose files belong to their creator, and whose refusals a look can
// tell.
bool KnownFileSystem(long type) {
  static constexpr std::array<long, 10> kKnown{EXT4_SUPER_MAGIC,     XFS_SUPER_MAGIC,
                                               BTRFS_SUPER_MAGIC,    TMPFS_MAGIC,
                                               RAMFS_MAGIC,          OVERLAYFS_SUPER_MAGIC,
                                               F2FS_SUPER_MAGIC,     REISERFS_SUPER_MAGIC,
                                               0x2fc12fc1 /* zfs */, 0xca451a4e /* bcachefs */};
  return std::find(kKnown.begin(), kKnown.end(), type) != kKnown.end();
}

// Where a name takes no block: tmpfs and ramfs keep their directories in memory.
bool NamesTakeNoBlock(long type) { return type == TMPFS_MAGIC || type == RAMFS_MAGIC; }

// Whether the mount table shows quotas on the file system of `device`: the word where the kernel
// cannot be asked.
bool MountKeepsQuotas(dev_t device) {
  std::ifstream in("/proc/self/mountinfo");
  // The field "major:minor", between blanks. Put together piece by piece: g++ 12 at -O3 warns
  // falsely of an overlap in the chain of operator+ that would say the same.
  std::string numbers(1, ' ');
  numbers += std::to_string(major(device));
  numbers += ':';
  numbers += std::to_string(minor(device));
  numbers += ' ';
  for (std::string line; std::getline(in, line);) {
    if (line.find(numbers) != std::string::npos &&
        (line.find("quota") != std::string::npos || line.find("qnoenforce") != std::string::npos)) {
      return true;
    }
  }
  return false;
}

constexpr std::string_view kQuotaBlocks =
    "a quota of the file system has no block left: the create fails with 67 where the directory "
    "must grow to take the name, which is not known before it does";
constexpr std::string_view kQuotaUnread =
    "the file system keeps quotas that cannot be read here: whether they take one more file is "
    "not known before it is made";
constexpr std::string_view kUnknownFileSystem =
    "the directory lies on a file system whose rules for names, room and owners are not known "
    "here: whether it takes the file is not known before it is made";
constexpr std::string_view kNoFreeBlock =
    "the file system has no free block: the create fails with 67 where the directory must grow "
    "to take the name, which is not known before it does";

// What the quotas of the directory's file system say of one more file in it: EDQUOT when a limit
// on files refuses it, else 0, with `unknown` said where a limit on blocks may.
int QuotaError(const std::string& parent, std::string& unknown) {
  // The superuser is held to no limit.
  if (::geteuid() == 0) return 0;
  const UniqueFd dir(::open(parent.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  struct stat status {};
  if (!dir.valid() || ::fstat(dir.get(), &status) != 0) return 0;
  fsxattr attributes{};
  const unsigned project =
      ::ioctl(dir.get(), FS_IOC_FSGETXATTR, &attributes) == 0 ? attributes.fsx_projid : 0;
  // A new file's group is the directory's where the directory has its set-group-ID bit.
  const std::array<std::pair<int, unsigned>, 3> owners{{
      {USRQUOTA, ::geteuid()},
      {GRPQUOTA, (status.st_mode & S_ISGID) != 0 ? status.st_gid : ::getegid()},
      {PRJQUOTA, project},
  }};
  const auto now = static_cast<std::uint64_t>(std::time(nullptr));
  for (const auto& [type, id] : owners) {
    dqblk quota{};
    if (::syscall(SYS_quotactl_fd, dir.get(), QCMD(Q_GETQUOTA, type), id, &quota) != 0) {
      // No quota of this kind kept, or none at all on this kind of file system.
      if (errno == ESRCH || errno == EOPNOTSUPP || errno == ENOTTY || errno == EINVAL) continue;
      if (MountKeepsQuotas(status.st_dev)) unknown = kQuotaUnread;
      continue;
    }
    const std::uint64_t files = quota.dqb_curinodes + 1;
    if (quota.dqb_ihardlimit != 0 && files > quota.dqb_ihardlimit) return EDQUOT;
    // Past the soft limit, a file is refused once its grace time has run out.
    if (quota.dqb_isoftlimit != 0 && files > quota.dqb_isoftlimit && quota.dqb_itime != 0 &&
        now >= quota.dqb_itime) {
      return EDQUOT;
    }
    if (quota.dqb_bhardlimit != 0 && quota.dqb_curspace >= quota.dqb_bhardlimit * QIF_DQBLKSIZE) {
      unknown = kQuotaBlocks;
    }
  }
  return 0;
}

// What the exclusive create of an empty file would meet, found without creating it, in the
// order the create meets it: 0 when nothing that a look can tell refuses it, with `unknown`
// saying what may still refuse it.
int CreateError(const std::string& path, std::string& unknown) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) == 0) return EEXIST;
  // The create makes a file: a name that ends in a separator names a directory.
  if (path.ends_with('/')) return EISDIR;
  const std::string parent = ParentOf(path);
  // A directory that was removed takes no new name.
  if (::stat(parent.c_str(), &status) != 0) return errno;
  if (status.st_nlink == 0) return ENOENT;
  struct statvfs room {};
  struct statfs kind {};
  if (::statvfs(parent.c_str(), &room) != 0 || ::statfs(parent.c_str(), &kind) != 0) return errno;
  // The create asks for a writable mount before it asks the directory's permission.
  if ((room.f_flag & ST_RDONLY) != 0) return EROFS;
  if (::faccessat(AT_FDCWD, parent.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return errno;
  if (room.f_namemax != 0 && LastComponent(path).size() > room.f_namemax) return ENAMETOOLONG;
  const bool root = ::geteuid() == 0;
  // An empty file takes an inode and no block of its own; its name may take one.
  if (room.f_files != 0 && (root ? room.f_ffree : room.f_favail) == 0) return ENOSPC;
  if (const int quota = QuotaError(parent, unknown); quota != 0) return quota;
  const auto type = static_cast<long>(kind.f_type);
  if (!KnownFileSystem(type)) {
    unknown = kUnknownFileSystem;
  } else if (!NamesTakeNoBlock(type) && room.f_blocks != 0 && room.f_bavail == 0) {
    // The blocks kept back from other users may still take the superuser's name, or be kept
    // for the file system's own use: either way a look cannot tell.
    unknown = kNoFreeBlock;
  } else if (unknown.empty() && Confined()) {
    unknown = kConfined;
  }
  return 0;
}

// Whether the name exists now: it was created, or something came first. A
// dry open (with `unknown`) stops where the real one would create, and says
// there what the create may still meet.
bool CreateEmpty(const std::string& path, At at, std::string* unknown,
                 const RefusedLinkWatch& refused) {
  int error = 0;
  if (unknown != nullptr) {
    error = CreateError(path, *unknown);
  } else {
    const Attempt created = Open(path, O_WRONLY | O_CREAT | O_EXCL, 0666);
    ThrowIfRefused(created, refused, at);
    error = created.error;
  }
  if (error == 0) return unknown == nullptr;
  if (error == EEXIST) return true;
  throw Failure(FailureFor(error, Purpose::kCreating), at);
}

UniqueFd Settled(UniqueFd fd, At at) {
  struct stat status {};
  if (::fstat(fd.get(), &status) != 0) throw Failure(FailureNumber::DeviceIoError, at);
  if (S_ISDIR(status.st_mode)) throw Failure(FailureNumber::PathFileAccessError, at);
  const int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) < 0) {
    throw Failure(FailureNumber::DeviceIoError, at);
  }
  return fd;
}

UniqueFd OpenReadOnly(std::string_view name, At at, const RefusedLinkWatch& refused) {
  std::string path;
  Attempt attempt =
      TryMatching(HostPath(name, at), path, [](const std::string& p) { return Open(p, O_RDONLY); });
  ThrowIfRefused(attempt, refused, at);
  if (attempt.error == ENOENT) {
    using enum FailureNumber;
    throw Failure(ParentIsDirectory(path) ? FileNotFound : PathNotFound, at);
  }
  if (!attempt.fd.valid()) throw Failure(FailureFor(attempt.error, Purpose::kReading), at);
  return Settled(std::move(attempt.fd), at);
}

UniqueFd OpenForRecords(std::string_view name, At at, RecordFileLook* dry,
                        const RefusedLinkWatch& refused) {
  const std::string exact = HostPath(name, at);
  std::string path;
  if (LeadsToDevice(exact, path)) {
    if (dry != nullptr) *dry = RecordFileLook{RecordFileLook::Kind::kDevice, path, {}};
    return UniqueFd();
  }
  // Dry, nothing is opened for writing: each level is looked at instead.
  const auto at_some_level = dry != nullptr ? LookAtSomeLevel : OpenAtSomeLevel;
  Attempt attempt = TryMatching(exact, path, at_some_level);
  ThrowIfRefused(attempt, refused, at);
  for (int round = 0; attempt.error == ENOENT && round < kCreateRounds; ++round) {
    if (!ParentIsDirectory(path)) throw Failure(FailureNumber::PathNotFound, at);
    std::string unknown;
    if (!CreateEmpty(path, at, dry != nullptr ? &unknown : nullptr, refused)) {
      *dry = RecordFileLook{RecordFileLook::Kind::kWillBeCreated, path, unknown};
      return UniqueFd();
    }
    attempt = at_some_level(path);
    ThrowIfRefused(attempt, refused, at);
  }
  if (attempt.error != 0) throw Failure(FailureFor(attempt.error, Purpose::kRecords), at);
  if (dry == nullptr) return Settled(std::move(attempt.fd), at);
  // What Settled finds of a directory opened read-only.
  if (const Look look = LookAt(path); look.error == 0 && S_ISDIR(look.status.st_mode)) {
    throw Failure(FailureNumber::PathFileAccessError, at);
  }
  *dry = RecordFileLook{RecordFileLook::Kind::kExists, path, attempt.unknown};
  return UniqueFd();
}

// COM3: to COM9: are the higher ports as a board's setup program writes them, and DOS opened
// them as devices too.
bool NamesColonDevice(std::string_view name) {
  static constexpr std::array<std::string_view, 16> kDevices{
      "KYBD", "SCRN", "CONS", "COM1", "COM2", "COM3", "COM4", "COM5",
      "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3", "PIPE"};
  if (name.size() < 5 || name[4] != ':') return false;
  const std::string_view prefix = name.substr(0, 4);
  return std::any_of(kDevices.begin(), kDevices.end(),
                     [&](std::string_view device) { return SameApartFromCase(device, prefix); });
}

bool NamesNumberedPort(std::string_view stem) {
  if (stem.size() != 4 || stem[3] < '1' || stem[3] > '9') return false;
  const std::string_view word = stem.substr(0, 3);
  return SameApartFromCase(word, "COM") || SameApartFromCase(word, "LPT");
}

// DOS looked at the last part alone, wherever its folder, and at its name before any extension
// and colon: a board's modem program writes the port as "COM1", without the colon.
bool NamesDosDevice(std::string_view name) {
  static constexpr std::array<std::string_view, 4> kWords{"CON", "PRN", "AUX", "NUL"};
  const std::size_t slash = name.find_last_of("\\/");
  std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  if (last.ends_with(':')) last.remove_suffix(1);
  const std::string_view stem = last.substr(0, last.find('.'));
  return NamesNumberedPort(stem) ||
         std::any_of(kWords.begin(), kWords.end(),
                     [&](std::string_view word) { return SameApartFromCase(word, stem); });
}

}  // namespace

FailureNumber CreateFailure(int error) { return FailureFor(error, Purpose::kCreating); }

bool NamesDevice(std::string_view name) {
  if (NamesDrive(name)) return false;
  return NamesColonDevice(name) || NamesDosDevice(name);
}

UniqueFd OpenExistingForReading(std::string_view name, At at, const RefusedLinkWatch& refused) {
  try {
    return OpenReadOnly(name, at, refused);
  } catch (const std::bad_alloc&) {
    throw OutOfMemoryAt(at);
  }
}

UniqueFd OpenOrCreateForRecords(std::string_view name, At at, RecordFileLook* dry,
                                const RefusedLinkWatch& refused) {
  try {
    return OpenForRecords(name, at, dry, refused);
  } catch (const std::bad_alloc&) {
    throw OutOfMemoryAt(at);
  }
}

}  // namespace tarvelin
