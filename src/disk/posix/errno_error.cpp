#include "disk/posix/errno_error.h"

#include <cerrno>
#include <cstring>

#include "disk/system_words.h"

namespace sheaf {

namespace {

// Windows system errors that the engine has no name for.
namespace windows {
constexpr IoError kInvalidFunction{1};
constexpr IoError kInvalidHandle{6};
constexpr IoError kNotSameDevice{17};
constexpr IoError kBadUnit{20};
constexpr IoError kNotReady{21};
constexpr IoError kCrc{23};
constexpr IoError kSharingBufferExceeded{36};
constexpr IoError kNotSupported{50};
constexpr IoError kDevNotExist{55};
constexpr IoError kUnexpectedNetError{59};
constexpr IoError kNetNameDeleted{64};
constexpr IoError kInvalidParameter{87};
constexpr IoError kCallNotImplemented{120};
constexpr IoError kSeekOnDevice{132};
constexpr IoError kDirNotEmpty{145};
constexpr IoError kFileTooLarge{223};
constexpr IoError kNoData{232};
constexpr IoError kOperationAborted{995};
constexpr IoError kNoAccess{998};
constexpr IoError kFileInvalid{1006};
constexpr IoError kNoUnicodeTranslation{1113};
constexpr IoError kPossibleDeadlock{1131};
constexpr IoError kTooManyLinks{1142};
constexpr IoError kConnectionRefused{1225};
constexpr IoError kNetworkUnreachable{1231};
constexpr IoError kHostUnreachable{1232};
constexpr IoError kConnectionAborted{1236};
constexpr IoError kFileCorrupt{1392};
constexpr IoError kNoSystemResources{1450};
constexpr IoError kTimeout{1460};
constexpr IoError kUnrecognizedMedia{1785};
constexpr IoError kNotConnected{2250};
constexpr IoError kFileEncrypted{6002};
}  // namespace windows

}  // namespace

IoError ErrorFromErrno(int error) {
  switch (error) {
    case 0:
      return IoError::kNone;
    case ENOENT:
      return IoError::kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return IoError::kPathNotFound;
    case EMFILE:
    case ENFILE:
      return IoError::kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case EBUSY:
    case ETXTBSY:
      return IoError::kAccessDenied;
    case ENOMEM:
      return IoError::kNotEnoughMemory;
    // A lock held elsewhere, as Windows reports a locked range.
    case EAGAIN:
#if EWOULDBLOCK != EAGAIN
    case EWOULDBLOCK:
#endif
      return IoError::kLockViolation;
    case EEXIST:
      return IoError::kFileExists;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return IoError::kDiskFull;
    case EIO:
      return IoError::kIoError;
    case EINTR:
    case ECANCELED:
      return windows::kOperationAborted;
    case ENXIO:
      return windows::kDevNotExist;
    case ENODEV:
      return windows::kBadUnit;
    case EBADF:
      return windows::kInvalidHandle;
    case EFAULT:
      return windows::kNoAccess;
    case EXDEV:
      return windows::kNotSameDevice;
    case EINVAL:
      return windows::kInvalidParameter;
    case ENOTTY:
      return windows::kInvalidFunction;
    case ENOSYS:
      return windows::kCallNotImplemented;
    case EOPNOTSUPP:
#if ENOTSUP != EOPNOTSUPP
    case ENOTSUP:
#endif
      return windows::kNotSupported;
    case ESPIPE:
      return windows::kSeekOnDevice;
    case EMLINK:
      return windows::kTooManyLinks;
    // Writing to a pipe that no one reads.
    case EPIPE:
      return windows::kNoData;
    case EDEADLK:
      return windows::kPossibleDeadlock;
    case ENOLCK:
      return windows::kSharingBufferExceeded;
    case ENOTEMPTY:
      return windows::kDirNotEmpty;
    // A checksum that does not match, as ext4 and btrfs report it.
    case EBADMSG:
      return windows::kCrc;
    // A file too large for the call's offsets.
    case EOVERFLOW:
      return windows::kFileTooLarge;
    // A name the file system cannot spell.
    case EILSEQ:
      return windows::kNoUnicodeTranslation;
    case ENOBUFS:
      return windows::kNoSystemResources;
    case ESTALE:
      return windows::kFileInvalid;
    case ETIMEDOUT:
      return windows::kTimeout;
    // A network file system's connection.
    case ENETDOWN:
    case ENETUNREACH:
      return windows::kNetworkUnreachable;
    case EHOSTDOWN:
    case EHOSTUNREACH:
      return windows::kHostUnreachable;
    case ECONNREFUSED:
      return windows::kConnectionRefused;
    case ECONNABORTED:
      return windows::kConnectionAborted;
    case ECONNRESET:
    case ESHUTDOWN:
    case ENOLINK:
      return windows::kNetNameDeleted;
    case ENOTCONN:
      return windows::kNotConnected;
    case EPROTO:
    case ECOMM:
    case EREMOTEIO:
      return windows::kUnexpectedNetError;
    // A file system that needs checking.
    case EUCLEAN:
      return windows::kFileCorrupt;
    case ENOMEDIUM:
      return windows::kNotReady;
    case EMEDIUMTYPE:
      return windows::kUnrecognizedMedia;
    // An encrypted file whose key is not loaded.
    case ENOKEY:
      return windows::kFileEncrypted;
    default:
      return IoError::kIoError;
  }
}

IoStatus FailureFromErrno(int error) {
  // A listing's end comes this way too, with no failure.
  return error == 0 ? IoStatus() : IoStatus(ErrorFromErrno(error), error);
}

namespace {

// GNU's strerror_r returns the words, which need not be in the buffer; the POSIX one fills it.
[[maybe_unused]] const char* StrerrorWords(const char* words, const char*) { return words; }
[[maybe_unused]] const char* StrerrorWords(int result, const char* buffer) {
  return result == 0 ? buffer : "";
}

}  // namespace

std::string SystemWords(int system_error) {
  if (system_error == 0) return {};
  char buffer[256] = {};
  return StrerrorWords(strerror_r(system_error, buffer, sizeof buffer), buffer);
}

}  // namespace sheaf
