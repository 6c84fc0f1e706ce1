/*
 * Builds the password-free address of a file row and keeps the matching password in the registry
 * store in protected form. Storing and look-up meet only through ValueName, so both must be given
 * the same scheme, login and host spelling.
 */
#include "monitor/remote/item_passwords.h"

#include <cstdio>

#include "platform/core/percent_encoding.h"
#include "platform/registry/registry_store.h"
#include "platform/secrets/secrets.h"

namespace tkr::monitor {

namespace {

constexpr const char* kKey = "Software\\TarnwickRovadididi\\ItemPasswords";


// The login is percent-encoded to keep an "@" inside it apart from the one before the host. The
// host goes in unchanged: no scheme, slash or letter case is evened out here.
std::string ValueName(bool sftp, const std::string& login, const std::string& host) {
  return std::string(sftp ? "sftp://" : "ftp://") + PercentEncode(login) + "@" + host;
}

}  // namespace

// "%41b" becomes "Ab". A "%" without two characters after it, or not followed by a hex digit, is
// copied as it stands, so "100%" survives.
std::string PercentDecode(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    unsigned value = 0;
    if (text[i] == '%' && i + 2 < text.size() &&
        std::sscanf(text.substr(i + 1, 2).c_str(), "%2x", &value) == 1) {
      out += static_cast<char>(value);
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string ItemAddressWithoutPassword(bool sftp, const std::string& server, const std::string& login,
                                       const std::string& keyFile, const std::string& remotePath) {
  std::string host = server;
  for (const char* scheme : {"sftp://", "ftp://"})
    if (host.starts_with(scheme)) host = host.substr(std::string(scheme).size());
  while (!host.empty() && host.back() == '/') host.pop_back();
  std::string path = "/" + remotePath;
  // One slash goes per pass and the search restarts, so longer runs shrink to a single slash as
  // well.
  for (std::size_t at; (at = path.find("//")) != std::string::npos;) path.erase(at, 1);
  std::string out = sftp ? "sftp://" : "ftp://";
  if (sftp && !keyFile.empty()) out += "pem:" + keyFile + ";";
  if (!login.empty()) out += PercentEncode(login) + "@";
  return out + host + path;
}

bool StoreItemPassword(bool sftp, const std::string& login, const std::string& host, const std::string& password,
                       std::string* error) {
  registry::RegistryStore store;
  if (!store.Ok()) {
    if (error) *error = store.Error();
    return false;
  }
  const std::string name = ValueName(sftp, login, host);
  if (password.empty()) {
    store.DeleteValue(registry::Hive::CurrentUser, kKey, name);
    return true;
  }
  // Protected before the store is touched, so a failure here leaves an earlier password in place.
  secrets::SecretResult kept = secrets::ProtectSecret(password);
  if (!kept) {
    if (error) *error = kept.error;
    return false;
  }
  if (!store.CreateKey(registry::Hive::CurrentUser, kKey) ||
      !store.SetValue(registry::Hive::CurrentUser, kKey, name, kept.value)) {
    if (error) *error = store.Error();
    return false;
  }
  return true;
}

// An unreachable store, an unknown name and a value that cannot be unprotected all give the empty
// string, so the caller cannot tell them apart.
std::string LookupItemPassword(bool sftp, const std::string& login, const std::string& host) {
  registry::RegistryStore store;
  if (!store.Ok()) return {};
  const std::string name = ValueName(sftp, login, host);
  for (const registry::RegistryValue& v : store.Values(registry::Hive::CurrentUser, kKey)) {
    if (v.name != name) continue;
    secrets::SecretResult plain = secrets::UnprotectSecret(v.data);
    return plain ? plain.value : std::string();
  }
  return {};
}

}  // namespace tkr::monitor
