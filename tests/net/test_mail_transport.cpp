// POP3 and SMTP against dovecot and aiosmtpd on loopback, and the messages
// GMime reads and writes.
#include <gtest/gtest.h>

#include "platform/mail/mime_message.h"
#include "platform/net/mail_transport.h"
#include "tests/support/isolated_env.h"
#include "tests/support/loopback_servers.h"

namespace tkr::net {
namespace {

// Header lines end in CRLF and an empty line parts them from the body, as mail requires. The
// subject is what tells the mails apart.
std::string SimpleMail(const std::string& subject) {
  return "From: a@example.com\r\nTo: b@example.com\r\nSubject: " + subject + "\r\n\r\nbody\r\n";
}

class MailTransportTest : public test::IsolatedTest {};

// POP3 only marks a mail on deletion and removes it when the session closes properly. The inner
// block sets that moment: the session is destroyed at its end.
TEST_F(MailTransportTest, Pop3DeletionsTakeEffectOnlyWhenTheSessionEnds) {
  test::Pop3TestServer pop(env().Path("pop"));
  ASSERT_TRUE(pop.Ready());
  for (int i = 0; i < 3; ++i) pop.Deliver(SimpleMail("m" + std::to_string(i)));
  MailLogin login{ParseMailServer(pop.HostText()), "mailuser", "secret"};
  {
    Pop3Session session(login);
    std::vector<int> numbers;
    std::vector<uint64_t> sizes;
    Outcome out = session.List(numbers, {}, &sizes);
    ASSERT_TRUE(out) << out.error << pop.Log();
    // Numbers and sizes run in parallel, so sizes[0] belongs to the mail numbers[0].
    ASSERT_EQ(numbers.size(), 3u);
    ASSERT_EQ(sizes.size(), 3u);
    std::string raw;
    ASSERT_TRUE(session.Retrieve(numbers[0], [&](const char* data, size_t n) {
      raw.append(data, n);
      return true;
    }));
    EXPECT_NE(raw.find("Subject: m"), std::string::npos);
    // The listed size need not match the bytes received exactly. Half is a loose bound that still
    // catches a size left at zero.
    EXPECT_GE(sizes[0], raw.size() / 2) << "the listed sizes are read";
    ASSERT_TRUE(session.Delete(numbers[0]));
    // Counted while the session is still open, so the marked mail must still be there.
    EXPECT_EQ(pop.MailCount(), 3);
  }
  Pop3Session again(login);
  std::vector<int> numbers;
  ASSERT_TRUE(again.List(numbers));
  // Three mails less the one deleted; a new login sees the result.
  EXPECT_EQ(numbers.size(), 2u);
}

TEST_F(MailTransportTest, Pop3WrongPasswordAndEmptyMailbox) {
  test::Pop3TestServer pop(env().Path("pop"));
  ASSERT_TRUE(pop.Ready());
  std::vector<int> numbers;
  Pop3Session wrong({ParseMailServer(pop.HostText()), "mailuser", "guessed"});
  Outcome out = wrong.List(numbers);
  EXPECT_FALSE(out);
  EXPECT_NE(out.error.find("refused the login"), std::string::npos) << out.error;
  Pop3Session right({ParseMailServer(pop.HostText()), "mailuser", "secret"});
  // An empty mailbox is a success with no numbers, not an error.
  ASSERT_TRUE(right.List(numbers));
  EXPECT_TRUE(numbers.empty());
}

TEST_F(MailTransportTest, SmtpSendsToOneRecipientAndReportsARefusal) {
  test::SmtpTestServer smtp(env().Path("smtp"));
  ASSERT_TRUE(smtp.Ready());
  MailLogin login{ParseMailServer(smtp.HostText()), "smtpuser", "secret"};
  std::string message, error;
  // The last field is the path of an attachment; left empty, the mail has none.
  ASSERT_TRUE(mail::BuildMail({"me@example.com", "you@example.com", "Hello", "text", ""}, message, error));
  Outcome sent = SendMail(login, "me@example.com", "you@example.com", message);
  ASSERT_TRUE(sent) << sent.error << smtp.Log();
  Outcome refused = SendMail(login, "me@example.com", "refused@example.com", message);
  EXPECT_FALSE(refused);
  EXPECT_NE(refused.error.find("refused@example.com"), std::string::npos) << refused.error;
  // Only the password differs from the login that worked above.
  Outcome badLogin = SendMail({login.server, "smtpuser", "wrong"}, "me@example.com", "you@example.com", message);
  EXPECT_FALSE(badLogin);
  auto messages = smtp.Messages();
  // Of the three sends only the first may arrive; the refused recipient and the bad login must
  // leave nothing behind.
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].recipients, std::vector<std::string>{"you@example.com"});
  EXPECT_NE(messages[0].data.find("Subject: Hello"), std::string::npos);
}

TEST(MimeMessages, AttachmentsAndBodiesRoundTrip) {
  test::IsolatedEnv env;
  test::WriteFile(env.Path("r.csv"), "a,b\r\n");
  std::string message, error;
  ASSERT_TRUE(mail::BuildMail({"me@example.com", "you@example.com", "Report", "see attached", env.Path("r.csv")},
                              message, error));
  EXPECT_NE(message.find("\r\n"), std::string::npos);
  mail::ParsedMail parsed;
  ASSERT_TRUE(mail::ParseMail(message, parsed));
  EXPECT_EQ(parsed.subject, "Report");
  // A search rather than a comparison, so the address may come with other text around it.
  EXPECT_EQ(parsed.firstTo.find("you@example.com") != std::string::npos, true);
  EXPECT_TRUE(parsed.hasPlainBody);
  EXPECT_NE(parsed.body.find("see attached"), std::string::npos);
  ASSERT_EQ(parsed.attachments.size(), 1u);
  EXPECT_EQ(parsed.attachments[0].fileName, "r.csv");
  // The CRLF inside the attachment must come back byte for byte after encoding and decoding.
  EXPECT_EQ(parsed.attachments[0].bytes, "a,b\r\n");
  // An attachment that cannot be read fails the whole build, so no mail goes out without it.
  EXPECT_FALSE(mail::BuildMail({"a@b", "c@d", "s", "b", env.Path("missing")}, message, error));
}

}  // namespace
}  // namespace tkr::net
