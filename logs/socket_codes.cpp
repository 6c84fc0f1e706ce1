/*
 * Translates between errno values, getaddrinfo failures and Windows Sockets numbers, and words
 * them for people. One table serves both directions: FromErrno searches it by errno,
 * SocketErrorText by code. An errno without a row is carried as an offset code, from which its
 * text can be recovered later.
 */
#include "logs/socket_codes.h"

#include <netdb.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace tkr {

namespace {

struct CodeName {
  int code;
  const char* name;
  int error;  // the errno value that means the same, 0 for none
};

// Order matters where an errno appears twice, since searches take the first match that qualifies.
// A 0 means the system has no text through errno.
constexpr CodeName kCodes[] = {
    {6, "WSA_INVALID_HANDLE", EBADF},
    {8, "WSA_NOT_ENOUGH_MEMORY", ENOMEM},
    {87, "WSA_INVALID_PARAMETER", EINVAL},
    {995, "WSA_OPERATION_ABORTED", ECANCELED},
    {996, "WSA_IO_INCOMPLETE", 0},
    {997, "WSA_IO_PENDING", 0},
    {10004, "WSAEINTR", EINTR},
    {10009, "WSAEBADF", EBADF},
    {10013, "WSAEACCES", EACCES},
    {10014, "WSAEFAULT", EFAULT},
    {10022, "WSAEINVAL", EINVAL},
    {10024, "WSAEMFILE", EMFILE},
    {10035, "WSAEWOULDBLOCK", EWOULDBLOCK},
    {10036, "WSAEINPROGRESS", EINPROGRESS},
    {10037, "WSAEALREADY", EALREADY},
    {10038, "WSAENOTSOCK", ENOTSOCK},
    {10039, "WSAEDESTADDRREQ", EDESTADDRREQ},
    {10040, "WSAEMSGSIZE", EMSGSIZE},
    {10041, "WSAEPROTOTYPE", EPROTOTYPE},
    {10042, "WSAENOPROTOOPT", ENOPROTOOPT},
    {10043, "WSAEPROTONOSUPPORT", EPROTONOSUPPORT},
    {10044, "WSAESOCKTNOSUPPORT", ESOCKTNOSUPPORT},
    {10045, "WSAEOPNOTSUPP", EOPNOTSUPP},
    {10046, "WSAEPFNOSUPPORT", EPFNOSUPPORT},
    {10047, "WSAEAFNOSUPPORT", EAFNOSUPPORT},
    {10048, "WSAEADDRINUSE", EADDRINUSE},
    {10049, "WSAEADDRNOTAVAIL", EADDRNOTAVAIL},
    {10050, "WSAENETDOWN", ENETDOWN},
    {10051, "WSAENETUNREACH", ENETUNREACH},
    {10052, "WSAENETRESET", ENETRESET},
    {10053, "WSAECONNABORTED", ECONNABORTED},
    {10054, "WSAECONNRESET", ECONNRESET},
    {10055, "WSAENOBUFS", ENOBUFS},
    {10056, "WSAEISCONN", EISCONN},
    {10057, "WSAENOTCONN", ENOTCONN},
    {10058, "WSAESHUTDOWN", ESHUTDOWN},
    {10059, "WSAETOOMANYREFS", ETOOMANYREFS},
    {10060, "WSAETIMEDOUT", ETIMEDOUT},
    {10061, "WSAECONNREFUSED", ECONNREFUSED},
    {10062, "WSAELOOP", ELOOP},
    {10063, "WSAENAMETOOLONG", ENAMETOOLONG},
    {10064, "WSAEHOSTDOWN", EHOSTDOWN},
    {10065, "WSAEHOSTUNREACH", EHOSTUNREACH},
    {10066, "WSAENOTEMPTY", ENOTEMPTY},
    {10067, "WSAEPROCLIM", 0},
    {10068, "WSAEUSERS", EUSERS},
    {10069, "WSAEDQUOT", EDQUOT},
    {10070, "WSAESTALE", ESTALE},
    {10071, "WSAEREMOTE", EREMOTE},
    {10091, "WSASYSNOTREADY", 0},
    {10092, "WSAVERNOTSUPPORTED", 0},
    {10093, "WSANOTINITIALISED", 0},
    {10101, "WSAEDISCON", 0},
    {10102, "WSAENOMORE", 0},
    {10103, "WSAECANCELLED", 0},
    {10104, "WSAEINVALIDPROCTABLE", 0},
    {10105, "WSAEINVALIDPROVIDER", 0},
    {10106, "WSAEPROVIDERFAILEDINIT", 0},
    {10107, "WSASYSCALLFAILURE", 0},
    {10108, "WSASERVICE_NOT_FOUND", 0},
    {10109, "WSATYPE_NOT_FOUND", 0},
    {10110, "WSA_E_NO_MORE", 0},
    {10111, "WSA_E_CANCELLED", 0},
    {10112, "WSAEREFUSED", 0},
    {11001, "WSAHOST_NOT_FOUND", 0},
    {11002, "WSATRY_AGAIN", 0},
    {11003, "WSANO_RECOVERY", 0},
    {11004, "WSANO_DATA", 0},
};

// Errors without a name of their own keep their errno value above this base,
// so that their text can still be looked up.
constexpr int kErrnoBase = 20000;

const CodeName* Find(int code) {
  for (const CodeName& c : kCodes)
    if (c.code == code) return &c;
  return nullptr;
}

std::string Explanation(int code, const CodeName* named) {
  // These codes come first because their rows hold errno 0, or, for 1460, there is no row at all;
  // the errno path below would give them no text.
  switch (code) {
    case 997: return "An earlier send to this client is still being delivered";
    case 1460: return "The wait for network events ran out";
    case 10091: case 10092: case 10093: return "The network is not ready";
    case 11001: return gai_strerror(EAI_NONAME);
    case 11002: return gai_strerror(EAI_AGAIN);
    case 11003: return gai_strerror(EAI_FAIL);
    case 11004: return gai_strerror(EAI_NODATA);
    default: break;
  }
  // Undoes the offset of FromErrno: 20032 becomes errno 32. An unnamed code of 20000 or less, such
  // as 42, yields no explanation.
  int error = named ? named->error : (code > kErrnoBase ? code - kErrnoBase : 0);
  if (error == 0) return "";
  return std::strerror(error);
}

}  // namespace

namespace sockcode {

int FromErrno(int error) {
  // The table lists only EWOULDBLOCK, and the two values may differ between systems.
  if (error == EAGAIN) error = EWOULDBLOCK;
  // Without this, EPIPE would become an offset code, which SendNetworkLogToPeer takes as a hard
  // failure, closing the server because one viewer left.
  if (error == EPIPE) return kConnReset;  // the peer went away while we sent
  // The floor of 10000 skips the low rows: EBADF gives 10009 and not 6, EINVAL gives 10022 and not
  // 87, which the engine reserves for a socket missing from its table.
  for (const CodeName& c : kCodes)
    if (c.error == error && c.code >= 10000) return c.code;
  // ENOMEM has only a low row, so the search above passes it by.
  if (error == ENOMEM) return 8;
  return kErrnoBase + error;
}

int FromAddressLookup(int gaiError) {
  switch (gaiError) {
    case EAI_AGAIN: return 11002;
    case EAI_FAIL: return 11003;
    case EAI_NODATA: return 11004;
    // The real cause is in errno here, so this must be called before another call can change it.
    case EAI_SYSTEM: return FromErrno(errno);
    default: return kHostNotFound;
  }
}

}  // namespace sockcode

std::string SocketErrorText(int code) {
  const CodeName* named = Find(code);
  // The unsigned cast shows a negative code as a large number: -1 reads "Code 4294967295".
  std::string name = named ? named->name : "Code " + std::to_string(static_cast<unsigned>(code));
  std::string explanation = Explanation(code, named);
  std::string text = name + ": " + (explanation.empty() ? "the system has no explanation for this error" : explanation);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

}  // namespace tkr
