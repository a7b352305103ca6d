// Every text of the program shown in a message window keeps every character: the test reads the
// string literals of the program's sources (adjacent literals joined, as the compiler joins them)
// and shows each one that could be a message, then reads the window back.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "ui/colors.h"
#include "ui/msg.h"
#include "ui/screen_fixture.h"

namespace woof {
namespace {

struct Literal {
  std::string text;
  std::string where;
};

// The string literals of one C++ source, with escapes resolved; raw literals are left out.
std::vector<Literal> Literals(const std::string& src, const std::string& file) {
  std::vector<Literal> out;
  size_t i = 0;
  int line = 1;
  bool joining = false;  // the last token was a literal: a literal next continues it
  auto skipSpaceAndComments = [&] {
    for (;;) {
      while (i < src.size() && std::isspace(static_cast<unsigned char>(src[i]))) {
        if (src[i] == '\n') ++line;
        ++i;
      }
      if (src.compare(i, 2, "//") == 0) {
        while (i < src.size() && src[i] != '\n') ++i;
      } else if (src.compare(i, 2, "/*") == 0) {
        const size_t end = src.find("*/", i + 2);
        for (; i < std::min(end, src.size()); ++i)
          if (src[i] == '\n') ++line;
        i = end == std::string::npos ? src.size() : end + 2;
      } else {
        return;
      }
    }
  };
  while (i < src.size()) {
    skipSpaceAndComments();
    if (i >= src.size()) break;
    const char c = src[i];
    if (c == '\'') {  // a character literal ('"' among them)
      for (++i; i < src.size() && src[i] != '\''; ++i)
        if (src[i] == '\\') ++i;
      ++i;
      joining = false;
    } else if (c == '"' && !(i > 0 && src[i - 1] == 'R')) {
      std::string s;
      for (++i; i < src.size() && src[i] != '"'; ++i) {
        if (src[i] != '\\') {
          s += src[i];
          continue;
        }
        const char e = src[++i];
        if (e == 'r')
          s += '\r';
        else if (e == 'n')
          s += '\n';
        else if (e == 't')
          s += '\t';
        else if (e == 'x') {
          size_t used = 0;
          s += static_cast<char>(std::stoi(src.substr(i + 1, 2), &used, 16));
          i += used;
        } else if (e >= '0' && e <= '7') {
          s += static_cast<char>(e - '0');
        } else {
          s += e;
        }
      }
      ++i;
      if (joining) {
        out.back().text += s;
      } else {
        out.push_back({s, file + ":" + std::to_string(line)});
      }
      joining = true;
    } else {
      ++i;
      joining = false;
    }
  }
  return out;
}

// A text a message window could show: printable ASCII with the window's line breaks, words in
// it, longer than a few characters.
bool CouldBeAMessage(const std::string& s) {
  if (s.size() < 12 || s.find(' ') == std::string::npos) return false;
  for (char c : s)
    if ((c < 32 || c > 126) && c != '\r') return false;
  return true;
}

std::string WithoutBlanks(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ' ' && c != '\r') out += c;
  return out;
}

class MsgTextsTest : public ScreenTest {
 protected:
  // What the framed window on the page holds inside its frame, row after row, without blanks.
  static std::string WindowText(const TextPage& p) {
    int top = -1, bottom = -1, left = -1, right = -1;
    for (int y = 0; y < kRows && top < 0; ++y)
      for (int x = 0; x < kCols; ++x)
        if (p.At(x, y).ch == 201) {  // the top left corner of the double frame
          top = y, left = x;
          break;
        }
    if (top < 0) return "(no window)";
    for (int x = left + 1; x < kCols; ++x)
      if (p.At(x, top).ch == 187) right = x;
    for (int y = top + 1; y < kRows; ++y)
      if (p.At(left, y).ch == 200) bottom = y;
    std::string s;
    for (int y = top + 1; y < bottom; ++y)
      for (int x = left + 1; x < right; ++x) s += static_cast<char>(p.At(x, y).ch);
    return WithoutBlanks(s);
  }
};

TEST_F(MsgTextsTest, EveryMessageTextIsShownWhole) {
  std::filesystem::path src = __FILE__;
  src = src.parent_path().parent_path().parent_path() / "src";
  ASSERT_TRUE(std::filesystem::is_directory(src)) << src;
  int shown = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(src)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    std::ifstream in(entry.path());
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string rel = std::filesystem::relative(entry.path(), src).string();
    for (const Literal& l : Literals(ss.str(), rel)) {
      if (!CouldBeAMessage(l.text)) continue;
      ResetWindows();
      term.Push(CharKey(' '));
      ShowMessageWindow(l.text, "INFO", Blue, White, false);
      EXPECT_EQ(WindowText(Shown()), WithoutBlanks(l.text)) << l.where << Dump(Shown());
      ++shown;
    }
  }
  // The program has hundreds of texts; far fewer means the sources were not read.
  EXPECT_GT(shown, 300);
}

TEST_F(MsgTextsTest, TheReaderJoinsLiteralsAndSkipsCommentsAndCharacters) {
  const auto got = Literals(
      "x('\"'); // \"no\"\n f(\"one \" /* \"no\" */ \"two\\r\" \"three\"); g(\"four\\x41\");", "f");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].text, "one two\rthree");
  EXPECT_EQ(got[1].text, "fourA");
  EXPECT_EQ(got[1].where, "f:2");
}

}  // namespace
}  // namespace woof
