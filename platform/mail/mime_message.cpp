/*
 * Turns raw mail into a ParsedMail, and an OutgoingMail into message bytes, by way of GMime object
 * trees. Both parse functions wrap their input in a stream for ParseMailStream, which reads the
 * headers and has Collect sort the leaf parts into body text and attachments. BuildMail assembles
 * a tree and writes it to a memory stream. GMime must be initialised before use, so the public
 * functions call EnsureGMime first.
 */
#include "platform/mail/mime_message.h"

#include <unistd.h>

#include <gmime/gmime.h>

#include <mutex>

#include "platform/core/atomic_file.h"
#include "platform/core/paths.h"

namespace tkr::mail {

namespace {

void EnsureGMime() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

// The byte array still belongs to the stream, so its bytes are copied before the caller releases
// the stream. The explicit length keeps zero bytes in binary content.
std::string StreamBytes(GMimeStream* stream) {
  GByteArray* array = g_mime_stream_mem_get_byte_array(GMIME_STREAM_MEM(stream));
  return array ? std::string(reinterpret_cast<const char*>(array->data), array->len) : std::string();
}

std::string DecodedContent(GMimePart* part) {
  GMimeDataWrapper* content = g_mime_part_get_content(part);
  if (!content) return {};
  GMimeStream* out = g_mime_stream_mem_new();
  // Writing the wrapper out undoes the transfer encoding (base64, quoted-printable) but converts
  // no charset.
  g_mime_data_wrapper_write_to_stream(content, out);
  std::string bytes = StreamBytes(out);
  g_object_unref(out);
  return bytes;
}

std::string AddressText(InternetAddressList* list, bool firstOnly) {
  if (!list || internet_address_list_length(list) == 0) return {};
  char* text = nullptr;
  if (firstOnly) {
    InternetAddress* first = internet_address_list_get_address(list, 0);
    text = internet_address_to_string(first, nullptr, FALSE);
  } else {
    text = internet_address_list_to_string(list, nullptr, FALSE);
  }
  std::string out = text ? text : "";
  g_free(text);
  return out;
}

void Collect(GMimeObject*, GMimeObject* part, gpointer user) {
  auto* mail = static_cast<ParsedMail*>(user);
  // Containers such as multipart/mixed are visited too; only leaves hold content to store.
  if (!GMIME_IS_PART(part)) return;
  GMimePart* leaf = GMIME_PART(part);
  GMimeContentType* type = g_mime_object_get_content_type(part);
  const char* fileName = g_mime_part_get_filename(leaf);
  // A file name alone makes an attachment: a text/plain part named notes.txt goes to the
  // attachments, not the body.
  bool attachment = g_mime_part_is_attachment(leaf) || fileName != nullptr;
  if (!attachment && type && g_mime_content_type_is_type(type, "text", "*")) {
    std::string text = DecodedContent(leaf);
    if (g_mime_content_type_is_type(type, "text", "html")) {
      mail->hasHtmlBody = true;
      if (mail->body.empty()) mail->body = text;
    } else {
      // The first plain part wins, even over earlier HTML: with HTML then plain, body ends as the
      // plain text; with plain then HTML, a non-empty body stays as it is. Any text type but HTML
      // counts as plain.
      if (!mail->hasPlainBody) mail->plainBody = text;
      mail->hasPlainBody = true;
      mail->body = mail->plainBody;
    }
    return;
  }
  // An unnamed part that is neither text nor marked as an attachment, such as an inline image, is
  // dropped.
  if (attachment) mail->attachments.push_back({fileName ? fileName : "", DecodedContent(leaf)});
}

// Takes the stream over.
bool ParseMailStream(GMimeStream* stream, ParsedMail& mail) {
  mail = {};
  GMimeParser* parser = g_mime_parser_new_with_stream(stream);
  GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
  // Both references are dropped before the null check, so the failing path leaks neither.
  g_object_unref(parser);
  g_object_unref(stream);
  if (!message) return false;
  mail.from = AddressText(g_mime_message_get_from(message), false);
  mail.firstTo = AddressText(g_mime_message_get_to(message), true);
  const char* subject = g_mime_message_get_subject(message);
  mail.subject = subject ? subject : "";
  // The message owns the date, so it is not released here.
  if (GDateTime* date = g_mime_message_get_date(message)) {
    mail.day = g_date_time_get_day_of_month(date);
    mail.month = g_date_time_get_month(date);
    mail.year = g_date_time_get_year(date);
  }
  g_mime_message_foreach(message, Collect, &mail);
  g_object_unref(message);
  return true;
}

}  // namespace

bool ParseMail(const std::string& raw, ParsedMail& mail) {
  EnsureGMime();
  return ParseMailStream(g_mime_stream_mem_new_with_buffer(raw.data(), raw.size()), mail);
}

bool ParseMailFile(int fd, ParsedMail& mail) {
  EnsureGMime();
  // A duplicate shares its file offset with the original, so the rewind moves the caller's
  // position too.
  int own = ::dup(fd);
  if (own < 0) return false;
  ::lseek(own, 0, SEEK_SET);
  // The stream owns (and closes) its copy of the descriptor.
  return ParseMailStream(g_mime_stream_fs_new(own), mail);
}

bool BuildMail(const OutgoingMail& mail, std::string& message, std::string& error) {
  EnsureGMime();
  GMimeMessage* msg = g_mime_message_new(TRUE);
  g_mime_message_add_mailbox(msg, GMIME_ADDRESS_TYPE_FROM, nullptr, mail.from.c_str());
  g_mime_message_add_mailbox(msg, GMIME_ADDRESS_TYPE_TO, mail.to.c_str(), mail.to.c_str());
  g_mime_message_set_subject(msg, mail.subject.c_str(), "utf-8");
  GDateTime* now = g_date_time_new_now_local();
  g_mime_message_set_date(msg, now);
  g_date_time_unref(now);

  GMimeTextPart* text = g_mime_text_part_new_with_subtype("plain");
  g_mime_text_part_set_text(text, mail.body.c_str());
  GMimeObject* body = GMIME_OBJECT(text);
  if (!mail.attachmentPath.empty()) {
    std::string bytes;
    if (!ReadWholeFile(mail.attachmentPath, bytes)) {
      error = "The attachment " + mail.attachmentPath + " cannot be read";
      // The text part is not attached to the message yet, so each needs its own release.
      g_object_unref(text);
      g_object_unref(msg);
      return false;
    }
    GMimeMultipart* mixed = g_mime_multipart_new_with_subtype("mixed");
    g_mime_multipart_add(mixed, GMIME_OBJECT(text));
    // The multipart holds its own reference to the text part, so ours can go.
    g_object_unref(text);
    GMimePart* part = g_mime_part_new_with_type("application", "octet-stream");
    g_mime_part_set_filename(part, paths::FileNamePart(mail.attachmentPath).c_str());
    GMimeStream* data = g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size());
    // The default encoding marks these bytes as not yet encoded; the base64 set on the part is
    // applied when the message is written.
    GMimeDataWrapper* wrapper = g_mime_data_wrapper_new_with_stream(data, GMIME_CONTENT_ENCODING_DEFAULT);
    g_mime_part_set_content(part, wrapper);
    g_mime_part_set_content_encoding(part, GMIME_CONTENT_ENCODING_BASE64);
    g_object_unref(wrapper);
    g_object_unref(data);
    g_mime_multipart_add(mixed, GMIME_OBJECT(part));
    g_object_unref(part);
    body = GMIME_OBJECT(mixed);
  }
  g_mime_message_set_mime_part(msg, body);
  g_object_unref(body);

  GMimeFormatOptions* options = g_mime_format_options_new();
  g_mime_format_options_set_newline_format(options, GMIME_NEWLINE_FORMAT_DOS);
  GMimeStream* out = g_mime_stream_mem_new();
  g_mime_object_write_to_stream(GMIME_OBJECT(msg), options, out);
  message = StreamBytes(out);
  g_object_unref(out);
  g_mime_format_options_free(options);
  g_object_unref(msg);
  return true;
}

}  // namespace tkr::mail
