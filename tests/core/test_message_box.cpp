// The message-box seam every layer calls: who answers a box, and what is
// logged when no one can.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/message_box.h"

namespace tkr::ui {
namespace {

// Checks who answers a message box by swapping the callbacks behind ShowMessage and recording what
// reaches them. A responder comes first, then a presenter unless the run is silent, and otherwise
// the caller's fallback answer is returned and logged. These settings are shared by the whole
// process, so the fixture resets them after each test.
class MessageSeam : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogSink([this](const std::string& line) { logged_.push_back(line); });
  }
  // The sink and the presenter hold a pointer to this fixture, so they must be removed before it
  // is destroyed.
  void TearDown() override {
    SetPresenter({});
    SetResponder({});
    SetLogSink({});
    SetSilent(false);
    SetDefaultCaption("Tarnwick Rovadididi");
  }
  // A presenter that records what it was shown and answers `answer`.
  void Present(std::optional<Answer> answer) {
    // The callback outlives this call, hence the copy of answer. An empty answer means that the
    // box could not be shown.
    SetPresenter([this, answer](const MessageRequest& r) {
      presented_.push_back(r.text);
      return answer;
    });
  }
  std::vector<std::string> logged_;
  std::vector<std::string> presented_;
};

TEST_F(MessageSeam, WhoAnswers) {
  const MessageRequest warning{"Can't save misc.ini", "Tarnwick Rovadididi", Buttons::YesNo, Icon::Warning};
  const std::string asLogged = "Message [Tarnwick Rovadididi]: Can't save misc.ini (answered No)";
  // shown says that the presenter was called, not that it gave an answer: in the third row it is
  // called, returns nothing, and the fallback No is logged.
  struct Case {
    const char* what;
    bool silent;
    bool presenter;
    std::optional<Answer> presenterAnswer;
    Answer expected;
    bool shown;
    bool logged;
  } cases[] = {
      {"no window layer installed: logged", false, false, std::nullopt, Answer::No, false, true},
      {"interactive: the person answers", false, true, Answer::Yes, Answer::Yes, true, false},
      {"no window system yet: logged", false, true, std::nullopt, Answer::No, true, true},
      {"silent run: never shown", true, true, Answer::Yes, Answer::No, false, true},
  };
  for (const Case& c : cases) {
    logged_.clear();
    presented_.clear();
    // Both settings are set anew in every row, so none is inherited from the row before.
    SetSilent(c.silent);
    if (c.presenter)
      Present(c.presenterAnswer);
    else
      SetPresenter({});
    EXPECT_EQ(ShowMessage(warning, Answer::No), c.expected) << c.what;
    EXPECT_EQ(presented_.size(), c.shown ? 1u : 0u) << c.what;
    EXPECT_EQ(logged_, c.logged ? std::vector<std::string>{asLogged} : std::vector<std::string>{}) << c.what;
  }
}

TEST_F(MessageSeam, ATestResponderAnswersBeforeAnyPresenter) {
  Present(Answer::Yes);
  SetResponder([](const MessageRequest&) { return Answer::Retry; });
  EXPECT_EQ(ShowMessage("Printer error", Buttons::RetryCancel), Answer::Retry);
  EXPECT_TRUE(presented_.empty());
  EXPECT_TRUE(logged_.empty());
}

TEST_F(MessageSeam, ShortFormCarriesTheProgramCaptionUntilChanged) {
  std::vector<MessageRequest> seen;
  // The lambda refers to a local vector, so it may be called only while this test body runs.
  SetResponder([&](const MessageRequest& r) {
    seen.push_back(r);
    return Answer::Ok;
  });
  ShowMessage("first");
  SetDefaultCaption("Tarnwick Other");
  ShowMessage("second");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].caption, "Tarnwick Rovadididi");
  EXPECT_EQ(seen[1].caption, "Tarnwick Other");
}

}  // namespace
}  // namespace tkr::ui
