// Marlstave SOURCE OUTPUT
// Turns an MHT web archive into a PDF: its parts are unpacked into a private
// folder under names of our own, the page's references to them are pointed
// at those files, and wkhtmltopdf prints the page with file access limited to
// that folder.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gmime/gmime.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "converters/common/converter_support.h"

using namespace tkr::converters;

namespace {

constexpr const char* kProgram = "Marlstave";
constexpr const char* kWkhtmltopdf = "/usr/bin/wkhtmltopdf";
// The unpacked parts together may not grow past this.
constexpr std::size_t kTotalCap = 256u * 1024 * 1024;

// One leaf of the archive, held in memory until main writes it out. `location` and `id` are the
// two ways the page can refer to it; one that is empty gives no reference.
struct Part {
  std::string type;      // "image/png"
  std::string location;  // Content-Location
  std::string id;        // Content-ID without the angle brackets
  std::string bytes;     // decoded content
};

// Writing the content to a memory stream undoes its transfer encoding, such as base64. The bytes
// are copied into a string before the unref, because the stream owns the array. A part without
// content gives an empty string.
std::string Decoded(GMimePart* part) {
  GMimeDataWrapper* content = g_mime_part_get_content(part);
  if (!content) return {};
  GMimeStream* out = g_mime_stream_mem_new();
  g_mime_data_wrapper_write_to_stream(content, out);
  GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(out));
  std::string bytes = array ? std::string(reinterpret_cast<const char*>(array->data), array->len) : std::string();
  g_object_unref(out);
  return bytes;
}

struct Collected {
  std::vector<Part> parts;
  std::size_t total = 0;
  bool tooLarge = false;
};

// Called by g_mime_message_foreach for each object of the message, with main's Collected as
// `user`. Multipart containers are not GMimePart objects and are passed over. Once the cap is
// crossed, the remaining parts are not even decoded.
void Collect(GMimeObject*, GMimeObject* object, gpointer user) {
  auto* collected = static_cast<Collected*>(user);
  if (!GMIME_IS_PART(object) || collected->tooLarge) return;
  Part part;
  GMimeContentType* type = g_mime_object_get_content_type(object);
  if (type) {
    const char* media = g_mime_content_type_get_media_type(type);
    const char* sub = g_mime_content_type_get_media_subtype(type);
    part.type = std::string(media ? media : "") + "/" + (sub ? sub : "");
    // Ending and the search for the page compare types exactly, so "Text/HTML" has to become
    // "text/html" here.
    std::transform(part.type.begin(), part.type.end(), part.type.begin(), ::tolower);
  }
  if (const char* location = g_mime_object_get_header(object, "Content-Location")) part.location = location;
  if (const char* id = g_mime_object_get_content_id(object)) part.id = id;
  part.bytes = Decoded(GMIME_PART(object));
  collected->total += part.bytes.size();
  // The part that crosses the cap is counted but not stored; main then refuses the whole archive.
  if (collected->total > kTotalCap) {
    collected->tooLarge = true;
    return;
  }
  collected->parts.push_back(std::move(part));
}

// The file name ending for a part, from its type alone: no name from the
// archive ever reaches the disk.
std::string Ending(const std::string& type) {
  static const std::pair<const char*, const char*> known[] = {
      {"text/html", ".html"}, {"image/png", ".png"},   {"image/jpeg", ".jpg"}, {"image/gif", ".gif"},
      {"image/bmp", ".bmp"},  {"image/svg+xml", ".svg"}, {"text/css", ".css"}, {"image/webp", ".webp"}};
  for (const auto& [t, e] : known)
    if (type == t) return e;
  return ".bin";
}

bool WriteNew(const std::string& path, const std::string& bytes, std::string& why) {
  // O_EXCL and O_NOFOLLOW make an existing file or link of that name an error instead of something
  // to overwrite.
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    why = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  std::size_t done = 0;
  // One write may take fewer bytes than asked, so the loop goes on from `done`; a call interrupted
  // by a signal is repeated.
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  bool ok = done == bytes.size();
  // Some file systems report a failed write only at close, so its result counts too.
  if (::close(fd) != 0) ok = false;
  if (!ok) why = "cannot write " + path + ": " + std::strerror(errno);
  return ok;
}

// The search resumes after the inserted text, so a `to` that contains `from` is not replaced again
// and the loop ends. An empty `from` would match at every position, hence the early return.
void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

}  // namespace

int main(int argc, char** argv) {
  PrepareToolGroup();
  if (argc != 3 || !*argv[1] || !*argv[2]) return Fail(kProgram, "usage: Marlstave SOURCE OUTPUT");
  const std::string source = AbsolutePath(argv[1]);
  const std::string output = AbsolutePath(argv[2]);
  std::string why;
  ScratchFolder scratch(output);
  if (!scratch.Ok()) return Fail(kProgram, scratch.Error());
  const std::string input = StageInput(source, scratch.Path(), "mht", why);
  if (input.empty()) return Fail(kProgram, why);

  // GMime has to be initialised before any other call into it.
  g_mime_init();
  GMimeStream* stream = g_mime_stream_fs_open(input.c_str(), O_RDONLY, 0, nullptr);
  if (!stream) return Fail(kProgram, "cannot read " + source);
  GMimeParser* parser = g_mime_parser_new_with_stream(stream);
  GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
  g_object_unref(parser);
  g_object_unref(stream);
  if (!message) return Fail(kProgram, "not a web archive: " + source);
  Collected collected;
  g_mime_message_foreach(message, Collect, &collected);
  // Collect has copied all it needs into strings, so nothing below depends on the message.
  g_object_unref(message);
  if (collected.tooLarge) return Fail(kProgram, "the web archive unpacks to more than 256 MB: " + source);

  // The first HTML part in archive order is the page; later ones are written out like any other
  // part. `root` points into `parts`, so that vector must not grow or be reordered from here on.
  auto root = std::find_if(collected.parts.begin(), collected.parts.end(),
                           [](const Part& p) { return p.type == "text/html"; });
  if (root == collected.parts.end()) return Fail(kProgram, "the web archive holds no web page: " + source);

  // A subfolder of its own, because it is the one folder wkhtmltopdf is allowed to read; made.pdf
  // lies beside it, not in it.
  const std::string pageFolder = scratch.Path() + "/page";
  if (::mkdir(pageFolder.c_str(), 0700) != 0) return Fail(kProgram, "cannot make " + pageFolder);
  // References, longest first so that no reference is replaced inside a longer one.
  std::vector<std::pair<std::string, std::string>> references;
  // Keeps the text up to and including the last "/": "site/a/page.html" gives "site/a/". Without a
  // slash, rfind returns npos, adding 1 wraps to 0, and the folder is empty.
  std::string rootFolder = root->location.substr(0, root->location.rfind('/') + 1);
  for (std::size_t i = 0; i < collected.parts.size(); ++i) {
    const Part& part = collected.parts[i];
    if (&part == &*root) continue;
    // The index keeps names distinct for parts of the same type; the page's own index is simply
    // left out of the numbering.
    const std::string name = "part" + std::to_string(i) + Ending(part.type);
    if (!WriteNew(pageFolder + "/" + name, part.bytes, why)) return Fail(kProgram, why);
    if (!part.location.empty()) {
      references.emplace_back(part.location, name);
      // A part below the page's folder may also be referred to by its relative path: with
      // "site/a/" as the folder, "site/a/img/x.png" is entered a second time as "img/x.png".
      if (!rootFolder.empty() && part.location.rfind(rootFolder, 0) == 0 && part.location.size() > rootFolder.size())
        references.emplace_back(part.location.substr(rootFolder.size()), name);
    }
    if (!part.id.empty()) references.emplace_back("cid:" + part.id, name);
  }
  // With "a.png" handled before "data.png", the longer name would turn into "datpart1.png" and no
  // longer be found.
  std::sort(references.begin(), references.end(),
            [](const auto& a, const auto& b) { return a.first.size() > b.first.size(); });
  std::string html = root->bytes;
  for (const auto& [from, to] : references) ReplaceAll(html, from, to);
  // The page sits beside its parts, so their bare names resolve, and "index.html" cannot clash
  // with names that start with "part".
  const std::string page = pageFolder + "/index.html";
  if (!WriteNew(page, html, why)) return Fail(kProgram, why);

  const std::string made = scratch.Path() + "/made.pdf";
  ToolResult run = RunTool({kWkhtmltopdf, "--quiet", "--disable-local-file-access", "--allow", pageFolder, page, made},
                           std::chrono::duration_cast<std::chrono::seconds>(kToolLimit));
  // Exit code 1: a part of the page could not be loaded; the PDF may still be whole.
  if (!run.started || run.timedOut || (run.exitCode != 0 && run.exitCode != 1)) return Fail(kProgram, run.error);
  if (!PlaceOutput(made, output, why)) return Fail(kProgram, why + ": " + source);
  return 0;
}
