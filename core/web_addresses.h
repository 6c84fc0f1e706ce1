#pragma once
// The maker's web pages and support mailbox that the Help and Addons menus
// open: every address the program opens on its own lives here.
namespace tkr::web {

inline constexpr const char* kHomePage = "https://www.morrowfen.com/";
inline constexpr const char* kAddons = "https://www.morrowfen.com/addons/";
inline constexpr const char* kMsgAddon = "https://www.morrowfen.com/addons/msg/";
inline constexpr const char* kKnowledgeBase = "https://www.morrowfen.com/support/kb/";
inline constexpr const char* kServiceKnowledgeBase = "https://www.morrowfen.com/support/kb/service/";
inline constexpr const char* kHowToVideos = "https://www.morrowfen.com/support/videos/";
inline constexpr const char* kYouTube = "https://www.youtube.com/@morrowfensoftware";
inline constexpr const char* kSurvey = "https://www.morrowfen.com/survey/";
inline constexpr const char* kPolls = "https://www.morrowfen.com/polls/";
inline constexpr const char* kForum = "https://forum.morrowfen.com/";
inline constexpr const char* kTwitter = "https://twitter.com/morrowfen";
inline constexpr const char* kFacebook = "https://www.facebook.com/morrowfen";
inline constexpr const char* kSupportMailbox = "support@morrowfen.com";

}  // namespace tkr::web
