#pragma once
// The process's command line as a table of tokens, kept for the life of the
// process and read by the command-line interpreter.
//
// Each token keeps the blank that ended it and any double quotes it held.
// The table has room for 255 tokens of any length: each slot is a zero-filled
// buffer of at least 512 bytes, grown for a longer token, so a long path
// reaches the interpreter and the workers whole. Tokens after the 255th are
// left out; they are counted, so the start can say so.
#include <string>
#include <string_view>
#include <vector>

namespace tkr {

inline constexpr int kMaxArgs = 255;
inline constexpr int kArgBufferSize = 512;

// The table: kMaxArgs pointers to zero-filled buffers of at least
// kArgBufferSize bytes while allocated, else null. Token i is g_Args[i] for
// i < g_ArgCount.
extern char* g_Args[kMaxArgs];
extern int g_ArgCount;

// What the last building of the table left out.
struct ArgumentOverflow {
  int tooMany = 0;  // tokens after the 255th
  bool Any() const { return tooMany > 0; }
};

void AllocateArgumentTable();  // 255 zero-filled buffers, count 0 (frees an earlier table)
void FreeArgumentTable();      // frees the buffers; the count becomes 0
bool ArgumentTableAllocated();

// Appends one token (with its ending blank) while the table has room. False
// when it was left out; the overflow record counts it.
bool AppendArgument(std::string_view token);
const ArgumentOverflow& LastArgumentOverflow();

// Token i as text ("" outside the table).
std::string Argument(int index);

// Splits one command-line text the way the program's own command lines are
// split: a double quote stays in the token and toggles the in-quotes state; a
// blank outside quotes ends the token and stays as its last character, so two
// blanks in a row give a token that is a single blank. A blank is appended to
// the text first, so the last token is ended too. Used where a command line is
// built as one text (worker starts, per-document command files): its tokens
// are then passed on as an argument vector, each without its ending blank.
std::vector<std::string> SplitCommandLine(std::string_view commandLine);

// The tokens of an argument vector: each element with one blank appended (an
// empty element is the single-blank token of two blanks in a row).
std::vector<std::string> TokensFromArgv(int argc, const char* const* argv);

}  // namespace tkr
