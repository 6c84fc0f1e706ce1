#pragma once
// The result codes of the event socket engine. Viewers, traces and the status
// line have always shown the Windows Sockets numbers and names (10048
// WSAEADDRINUSE ...), so the engine keeps that code space: system errors are
// mapped onto it, and SocketErrorText gives the name with the system's own
// explanation.
#include <string>

namespace tkr::sockcode {

inline constexpr int kOk = 0;
inline constexpr int kInvalidParameter = 87;  // the socket is not in the table
inline constexpr int kIoPending = 997;        // an earlier rest is still queued
inline constexpr int kWaitTimeout = 1460;     // one event wait ran out
inline constexpr int kWouldBlock = 10035;
inline constexpr int kNetDown = 10050;        // no local address
inline constexpr int kConnAborted = 10053;
inline constexpr int kConnReset = 10054;
inline constexpr int kIsConnected = 10056;    // Listen on an engine that has sockets
inline constexpr int kNotConnected = 10057;   // no socket, or no peer
inline constexpr int kShutdown = 10058;
inline constexpr int kConnRefused = 10061;    // an accept that was refused
inline constexpr int kHostNotFound = 11001;

// The engine's code for a system errno value.
int FromErrno(int error);
// The code for a getaddrinfo failure.
int FromAddressLookup(int gaiError);

}  // namespace tkr::sockcode

namespace tkr {

// "WSAECONNRESET: Connection reset by peer"; "Code 42: ..." for a code that
// has no name; trailing white space removed.
std::string SocketErrorText(int code);

}  // namespace tkr
