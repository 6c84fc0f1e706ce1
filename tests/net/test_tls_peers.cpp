// The TLS peers of the network layer: FTPS, POP3S and SMTP with STARTTLS,
// each a real server on loopback whose certificate a CA made for the test
// signed. Trusting that CA, every transfer works; trusting an unrelated CA,
// every one is refused: a client that stopped checking its peers fails the
// second half.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/net/file_transfer.h"
#include "platform/net/mail_transport.h"
#include "tests/support/isolated_env.h"
#include "tests/support/loopback_servers.h"

namespace tkr::net {
namespace {

class TlsPeerTest : public test::IsolatedTest {};

TEST_F(TlsPeerTest, EachPeerWorksUnderItsCaAndIsRefusedUnderAnother) {
  test::TestCa ca(env().Path("ca")), other(env().Path("other-ca"));
  ASSERT_TRUE(ca.Ready() && other.Ready());
  test::FtpTestServer ftp(env().Path("ftp"), ca, "u", "ftp-pw-1");
  test::Pop3TestServer pop(env().Path("pop"), "mailuser", "pop-pw-2", &ca);
  test::SmtpTestServer smtp(env().Path("smtp"), "smtpuser", "smtp-pw-3", &ca);
  ASSERT_TRUE(ftp.Ready() && pop.Ready() && smtp.Ready());
  test::WriteFile(ftp.Root() + "/in/a.pdf", "%PDF-1.4 over tls");
  pop.Deliver("From: a@example.com\r\nTo: b@example.com\r\nSubject: tls\r\n\r\nbody\r\n");

  struct Peer {
    const char* name;
    std::function<Outcome()> run;
  };
  const std::vector<Peer> peers = {
      {"FTPS",
       [&] {
         FileTransferClient client({ParseFileServer("ftps://" + ftp.HostText(), false), "u", "ftp-pw-1"});
         std::string got;
         Outcome out = client.Fetch("/in/a.pdf", [&](const char* d, size_t n) {
           got.append(d, n);
           return true;
         });
         if (out && got != "%PDF-1.4 over tls") {
           out.ok = false;
           out.error = "wrong bytes: " + got;
         }
         return out;
       }},
      {"POP3S",
       [&] {
         Pop3Session session({ParseMailServer(pop.HostText()), "mailuser", "pop-pw-2"});
         std::vector<int> numbers;
         Outcome out = session.List(numbers);
         if (out && numbers.size() != 1) {
           out.ok = false;
           out.error = "wrong mail count";
         }
         return out;
       }},
      {"SMTP STARTTLS",
       [&] {
         return SendMail({ParseMailServer(smtp.HostText()), "smtpuser", "smtp-pw-3"}, "a@example.com",
                         "b@example.com", "Subject: tls\r\n\r\nbody\r\n");
       }},
  };
  for (const Peer& peer : peers) {
    {
      test::CaTrust trust(ca.CaFile());
      Outcome out = peer.run();
      EXPECT_TRUE(out) << peer.name << ": " << out.error;
    }
    {
      test::CaTrust trust(other.CaFile());
      Outcome out = peer.run();
      EXPECT_FALSE(out) << peer.name << " was used under a CA that did not sign its certificate";
      EXPECT_NE(out.error.find("certificate"), std::string::npos) << peer.name << ": " << out.error;
      for (const char* password : {"ftp-pw-1", "pop-pw-2", "smtp-pw-3"})
        EXPECT_EQ(out.error.find(password), std::string::npos) << peer.name << ": " << out.error;
    }
  }
  EXPECT_EQ(smtp.Messages().size(), 1u) << smtp.Log();
}

}  // namespace
}  // namespace tkr::net
