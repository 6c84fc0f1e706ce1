// The folder chooser and the shortcut resolver.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <cstdint>
#include <filesystem>

#include "platform/ui/folder_chooser.h"
#include "platform/core/shortcut.h"
#include "platform/core/paths.h"
#include "platform/ui/message_box.h"
#include "tests/support/isolated_env.h"

namespace tkr {
namespace {

namespace fs = std::filesystem;
using test::IsolatedTest;
using test::WriteFile;

class ShellHelpers : public IsolatedTest {
 protected:
  void SetUp() override {
    ui::SetResponder([this](const ui::MessageRequest& r) {
      asked_.push_back(r.text);
      return answer_;
    });
  }
  void TearDown() override { ui::SetResponder({}); }
  std::vector<std::string> asked_;
  ui::Answer answer_ = ui::Answer::Yes;
};

TEST_F(ShellHelpers, FolderCheckTable) {
  WriteFile(env().Path("plain"), "");
  struct {
    std::string folder;
    ui::Answer answer;
    int result;
    const char* message;  // start of the message shown, or nullptr
    bool existsAfter;
  } cases[] = {
      {"C:", ui::Answer::Ok, 1, "The folder:\n\nC:\n\nis invalid. Please reenter.", false},
      {"relative/dir", ui::Answer::Ok, 1, "The folder:\n\nrelative/dir\n\nis invalid", false},
      {"", ui::Answer::Ok, 1, "The folder:\n\n\n\nis invalid", false},
      {env().Work(), ui::Answer::Yes, 0, nullptr, true},
      {env().Path("new/deeper"), ui::Answer::No, -1, "The folder:\n\n", false},
      {env().Path("made/deeper"), ui::Answer::Yes, 0, "The folder:\n\n", true},
      {env().Path("plain/sub"), ui::Answer::Yes, 2, "The folder:\n\n", false},
      {"\\\\server\\share-does-not-exist", ui::Answer::No, -1, "The folder:\n\n\\\\server", false},
  };
  for (const auto& c : cases) {
    asked_.clear();
    answer_ = c.answer;
    EXPECT_EQ(FolderChooser::CheckFolder(c.folder), c.result) << c.folder;
    if (c.message) {
      ASSERT_FALSE(asked_.empty()) << c.folder;
      EXPECT_EQ(asked_.front().rfind(c.message, 0), 0u) << asked_.front();
    } else {
      EXPECT_TRUE(asked_.empty()) << c.folder;
    }
    if (c.folder.size() > 1 && c.folder[0] == '/') {
      EXPECT_EQ(fs::is_directory(c.folder), c.existsAfter) << c.folder;
    }
  }
  answer_ = ui::Answer::Yes;
  asked_.clear();
  EXPECT_EQ(FolderChooser::CheckFolder(env().Path("plain/sub")), 2);
  ASSERT_EQ(asked_.size(), 2u);
  EXPECT_NE(asked_[1].find("can not be created. Please double check."), std::string::npos);
}

// Types into the open chooser and presses OK, once per step.
void TypeAndPress(std::vector<std::string> texts) {
  QTimer::singleShot(50, [texts] {
    auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) return;
    auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
    for (const std::string& t : texts) {
      if (t == "<cancel>") {
        dialog->reject();
        return;
      }
      edit->setText(QString::fromStdString(t));
      QMetaObject::invokeMethod(dialog, "accept", Qt::DirectConnection);
      if (!dialog->isVisible()) return;
    }
  });
}

TEST_F(ShellHelpers, ChooserKeepsOpenUntilTheFolderIsGood) {
  answer_ = ui::Answer::Yes;
  std::string wanted = env().Path("chosen/folder");
  TypeAndPress({"C:", wanted});
  FolderChooser chooser("Choose a folder", "Folder to monitor:", env().Work());
  ASSERT_EQ(chooser.DoModal(), 1);
  EXPECT_EQ(chooser.GetFolder(), wanted);
  EXPECT_TRUE(fs::is_directory(wanted));
  ASSERT_GE(asked_.size(), 2u);
  EXPECT_NE(asked_[0].find("is invalid"), std::string::npos);

  TypeAndPress({"<cancel>"});
  FolderChooser cancelled("Choose", "", env().Work());
  EXPECT_EQ(cancelled.DoModal(), -1);
  EXPECT_EQ(cancelled.GetFolder(), "");

  fs::create_directories(env().Work() + "/sub");
  TypeAndPress({"sub"});  // typed relative to the folder shown
  FolderChooser relative("Choose", "", env().Work());
  ASSERT_EQ(relative.DoModal(), 1);
  EXPECT_EQ(relative.GetFolder(), env().Work() + "/sub");
}

std::string Le32(std::uint32_t v) {
  return std::string{static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
                     static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
}

// A minimal shell link: header, an ID list to skip, and a link-info block.
std::string MakeLnk(const std::string& localBase, const std::string& suffix, bool withIdList) {
  std::string header = Le32(0x4C);
  header += std::string("\x01\x14\x02\x00\x00\x00\x00\x00\xC0\x00\x00\x00\x00\x00\x00\x46", 16);
  header += Le32(withIdList ? 0x3 : 0x2);  // HasLinkTargetIDList | HasLinkInfo
  header.resize(0x4C, '\0');
  std::string idList = withIdList ? std::string("\x04\x00\xAA\xBB\xCC\xDD", 6) : "";
  std::string strings = localBase + '\0' + suffix + '\0';
  std::uint32_t headerSize = 28;
  std::uint32_t volumeOffset = headerSize;
  std::string volume = Le32(16) + Le32(3) + Le32(0) + Le32(16);  // VolumeID, empty label
  std::uint32_t localOffset = volumeOffset + static_cast<std::uint32_t>(volume.size());
  std::uint32_t suffixOffset = localOffset + static_cast<std::uint32_t>(localBase.size() + 1);
  std::uint32_t total = localOffset + static_cast<std::uint32_t>(strings.size());
  std::string info = Le32(total) + Le32(headerSize) + Le32(1) + Le32(volumeOffset) + Le32(localOffset) + Le32(0) +
                     Le32(suffixOffset) + volume + strings;
  return header + idList + info + Le32(0);
}

TEST_F(ShellHelpers, ShortcutsOfEveryKind) {
  std::string target = env().Path("docs/a file.pdf");
  WriteFile(target, "%PDF");
  std::string links = env().Path("links/");
  fs::create_directories(links);
  ASSERT_EQ(symlink(target.c_str(), (links + "abs.lnk").c_str()), 0);
  ASSERT_EQ(symlink("../docs/a file.pdf", (links + "rel.lnk").c_str()), 0);
  ASSERT_EQ(symlink("../docs/gone.pdf", (links + "dangling.lnk").c_str()), 0);
  WriteFile(links + "doc.desktop",
            "[Desktop Entry]\nVersion=1.0\nType=Link\nName=Doc\nURL=file://" + env().Path("docs/a%20file.pdf") + "\n");
  WriteFile(links + "web.desktop", "[Desktop Entry]\nType=Link\nURL=https://example.org/x.pdf\n");
  WriteFile(links + "app.desktop", "[Desktop Entry]\nType=Application\nExec=rm -rf /\n");
  WriteFile(links + "win.lnk", MakeLnk("C:\\Data\\", "Reports\\q1.pdf", true));
  WriteFile(links + "junk.lnk", "not a link at all");

  struct {
    std::string name;
    int result;
    std::string target;
  } cases[] = {
      {"abs.lnk", 0, target},
      {"rel.lnk", 0, target},
      {"dangling.lnk", kShortcutTargetGone, ""},
      {"doc.desktop", 0, target},
      {"web.desktop", kShortcutNoTarget, ""},
      {"app.desktop", kShortcutNoTarget, ""},
      {"win.lnk", 0, "C:/Data/Reports/q1.pdf"},
      {"junk.lnk", kShortcutNotALink, ""},
      {"missing.lnk", kShortcutNotFound, ""},
  };
  for (const auto& c : cases) {
    std::string out = "stale";
    EXPECT_EQ(ResolveShortcut(links + c.name, out), c.result) << c.name;
    EXPECT_EQ(out, c.target) << c.name;
  }
}

// The bytes with four of them replaced by a little-endian number.
std::string With32(std::string bytes, std::size_t at, std::uint32_t v) {
  bytes.replace(at, 4, Le32(v));
  return bytes;
}

TEST_F(ShellHelpers, DamagedLnkBytesAreRefusedSafely) {
  const std::string good = MakeLnk("C:\\Data\\file.pdf", "", false);
  const std::string target = "C:/Data/file.pdf";
  ASSERT_EQ(LnkTargetPath(good), target);
  // The layout of `good`: the 0x4C-byte header, then the link-info block (62
  // bytes: its 28-byte header, a 16-byte volume block, the local path text
  // "C:\Data\file.pdf" and its zero, the empty suffix), then a zero
  // terminal block.
  constexpr std::size_t kInfo = 0x4C;
  const std::size_t infoEnd = good.size() - 4;
  const std::size_t pathText = kInfo + 44;
  ASSERT_EQ(infoEnd, kInfo + 62);

  auto withByte = [](std::string bytes, std::size_t at, char c) {
    bytes[at] = c;
    return bytes;
  };
  std::string longIdList = MakeLnk("C:\\Data\\file.pdf", "", true);
  longIdList[kInfo] = longIdList[kInfo + 1] = static_cast<char>(0xFF);
  std::string network = With32(With32(good, kInfo + 8, 0x2), kInfo + 20, 28);  // the volume block read as one
  network = With32(network, kInfo + 28, 0x100);
  std::string unicode = With32(good, kInfo + 4, 0x24);
  unicode = With32(With32(unicode, kInfo + 28, 0xFFFF), kInfo + 32, 0xFFFF);

  struct {
    const char* damage;
    std::string bytes;
    std::string target;
    int result;  // of the resolver, given the bytes as a file
  } cases[] = {
      {"three bytes", good.substr(0, 3), "", kShortcutNotALink},
      {"header only", good.substr(0, kInfo), "", kShortcutNoTarget},
      {"cut inside the link info", good.substr(0, infoEnd - 1), "", kShortcutNoTarget},
      {"terminal block missing", good.substr(0, infoEnd), target, 0},
      {"other class id", withByte(good, 4, 0x02), "", kShortcutNoTarget},
      {"no link-info flag", With32(good, 0x14, 0x0), "", kShortcutNoTarget},
      {"ID list running past the end", longIdList, "", kShortcutNoTarget},
      {"info size past the end", With32(good, kInfo, 0x1000), "", kShortcutNoTarget},
      {"info size below its header", With32(good, kInfo, 27), "", kShortcutNoTarget},
      {"local path outside the info", With32(good, kInfo + 16, 62), "", kShortcutNoTarget},
      {"suffix outside the info", With32(good, kInfo + 24, 0xFFFFFFFF), target, 0},
      // The text is read up to the block's end, never past it.
      {"info ending inside the path", With32(good, kInfo, 58), "C:/Data/file.p", 0},
      {"network block past the info", network, "", kShortcutNoTarget},
      // Wide-text offsets out of range: the single-byte text is used.
      {"wide offsets outside the info", unicode, target, 0},
  };
  std::string file = env().Path("damaged.lnk");
  for (const auto& c : cases) {
    EXPECT_EQ(LnkTargetPath(c.bytes), c.target) << c.damage;
    WriteFile(file, c.bytes);
    std::string out = "stale";
    EXPECT_EQ(ResolveShortcut(file, out), c.result) << c.damage;
    EXPECT_EQ(out, c.target) << c.damage;
  }

  // Every cut before the end of the link info gives no target.
  for (std::size_t cut = 0; cut <= good.size(); ++cut)
    EXPECT_EQ(LnkTargetPath(good.substr(0, cut)), cut >= infoEnd ? target : "") << "cut at " << cut;

  // One byte damaged anywhere after the class id: no target, the target
  // unchanged (a byte the reader does not use), or, inside the path text,
  // that one character changed.
  for (std::size_t i = 0x14; i < good.size(); ++i) {
    std::string bad = good;
    bad[i] = static_cast<char>(0xFF);
    std::string got = LnkTargetPath(bad);
    if (i >= kInfo + 4 && i < kInfo + 8) continue;  // a wide-text header: the wide offsets are checked above
    if (i >= pathText && i < infoEnd) {
      std::string expected = "C:\\Data\\file.pdf";
      if (i - pathText < expected.size())
        expected.replace(i - pathText, 1, "\xC3\xBF");  // 0xFF read as Latin-1
      else
        expected += "\xC3\xBF";  // a zero end gone: the next byte is read
      EXPECT_EQ(got, paths::ToSlashes(expected)) << "byte " << i;
    } else {
      EXPECT_TRUE(got.empty() || got == target) << "byte " << i << ": " << got;
    }
  }
}

}  // namespace
}  // namespace tkr
