#pragma once
// The process's command line as a table of tokens, kept for the life of the
// process and read by the command-line interpreter.
//
// Each token keeps the blank that ended it. The table grows with the command
// line: every argument is kept, however many there are and however long
// each one is.
//
// A token knows where it came from. An element of the program's own
// argument vector is one value with every byte as given: quotes, commas,
// ";", "$(...)", backslashes and line breaks are part of it, and nothing is
// taken off but the blank the table added. A token split from a command-line
// text that the program reads itself (SplitCommandLine) keeps the double
// quotes that grouped it, and its readers take them off.
#include <string>
#include <string_view>
#include <vector>

namespace tkr {

enum class ArgumentOrigin : unsigned char {
  kArgv,       // an element of the program's argument vector, as given
  kSplitText,  // a piece of a command-line text split by SplitCommandLine
};

struct ArgumentToken {
  std::string text;  // with the blank that ended it; a NUL byte ends a token
  ArgumentOrigin origin = ArgumentOrigin::kSplitText;
  bool AsGiven() const { return origin == ArgumentOrigin::kArgv; }
};

// The table: token i is g_Args[i] for i < g_ArgCount; the count always
// equals the table's size.
extern std::vector<ArgumentToken> g_Args;
extern int g_ArgCount;

void AllocateArgumentTable();  // an empty table (drops an earlier one)
void FreeArgumentTable();      // drops the tokens; the count becomes 0
bool ArgumentTableAllocated();

// Appends one element of the argument vector: the value as given, with the
// table's blank added.
void AppendArgvArgument(std::string_view value);
// Appends one token of a split command-line text (with its ending blank).
void AppendArgument(std::string_view token);

// Token i as text ("" outside the table).
std::string Argument(int index);
// Whether token i is an argument as given (false outside the table).
bool ArgumentAsGiven(int index);
// Every token, in order.
std::vector<ArgumentToken> ArgumentTokens();

// Splits one command-line text the way the program's own command lines are
// split: a double quote stays in the token and toggles the in-quotes state; a
// blank outside quotes ends the token and stays as its last character, so two
// blanks in a row give a token that is a single blank. A blank is appended to
// the text first, so the last token is ended too. Used for the command-line
// texts the program reads itself (per-document command files).
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// The tokens of an argument vector: each element with one blank appended (an
// empty element is the single-blank token of two blanks in a row).
std::vector<std::string> TokensFromArgv(int argc, const char* const* argv);

}  // namespace tkr
