#pragma once
// Every test runs in its own little world: a fresh temporary folder holding
// HOME, the XDG folders, a settings folder, a runtime folder (0700) and a
// working folder, with the environment pointing there. Nothing a test does
// touches the real user's files or another test's.
#include <gtest/gtest.h>

#include <string>

namespace tkr::test {

class IsolatedEnv {
 public:
  IsolatedEnv();
  ~IsolatedEnv();
  IsolatedEnv(const IsolatedEnv&) = delete;
  IsolatedEnv& operator=(const IsolatedEnv&) = delete;

  const std::string& Root() const { return root_; }          // no trailing "/"
  std::string Home() const { return root_ + "/home"; }
  std::string Runtime() const { return root_ + "/runtime"; }
  std::string Settings() const { return root_ + "/settings/"; }  // trailing "/"
  std::string Work() const { return root_ + "/work"; }       // working folder
  std::string Path(const std::string& rel) const { return root_ + "/" + rel; }

 private:
  std::string root_;
  std::string oldCwd_;
};

// A gtest fixture that gives each test its own IsolatedEnv and runs it with the
// working folder set to env().Work().
class IsolatedTest : public ::testing::Test {
 protected:
  IsolatedEnv& env() { return env_; }

 private:
  IsolatedEnv env_;
};

// The build and source folders (for programs and fixtures).
std::string BinaryDir();
std::string SourceDir();

// Writes a file (creating its folder); fails the test when it cannot.
void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);

}  // namespace tkr::test
