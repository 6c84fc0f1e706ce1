#pragma once
// The passwords of the FTP and SFTP file rows ("DL;ftp://user@host/path").
// A row names its user only; the password lives protected in the registry
// store, keyed by scheme, user and host, and is read when the transfer starts.
#include <string>

namespace tkr::monitor {

// The row's address (without "DL;") for the entered fields: the user name
// percent-encoded and followed by "@", no password; "//" collapsed in the
// remote path only; for SFTP with a key file "pem:" + key + ";" first.
std::string ItemAddressWithoutPassword(bool sftp, const std::string& server, const std::string& login,
                                       const std::string& keyFile, const std::string& remotePath);

// Keeps (an empty password removes) the password; false with the reason.
bool StoreItemPassword(bool sftp, const std::string& login, const std::string& host, const std::string& password,
                       std::string* error);
// The stored password, or empty.
std::string LookupItemPassword(bool sftp, const std::string& login, const std::string& host);

std::string PercentDecode(const std::string& text);

}  // namespace tkr::monitor
