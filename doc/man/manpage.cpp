// Turns a manual page written in a small Markdown subset into man(7)
// source: manpage INPUT OUTPUT VERSION. "@VERSION@" anywhere becomes
// VERSION.
//
//   % name(1) | Manual title        the title line, first
//   # SECTION                        .SH
//   ## Subsection                    .SS
//   term                             a tagged paragraph: the term line,
//   : definition                     then ": " and its text (the lines up
//     more text                      to a blank one go on with it)
//   - item                           a bulleted paragraph
//       indented by four spaces      an example, shown as it is
//   blank line                       ends a paragraph
//
// Inline: **bold**, *italic*, `literal` (shown bold).
#include <cctype>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// Characters roff would take for its own: backslashes, and hyphens, which
// are kept as hyphen-minus so that options can be copied from the page.
std::string escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\\') {
      out += "\\e";
    } else if (c == '-') {
      out += "\\-";
    } else {
      out += c;
    }
  }
  return out;
}

// A line of text: escapes, inline fonts, and no leading control character.
std::string inline_text(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size();) {
    const auto span = [&](const std::string& mark, const char* font) {
      if (text.compare(i, mark.size(), mark) != 0) return false;
      const size_t end = text.find(mark, i + mark.size());
      if (end == std::string::npos || end == i + mark.size()) return false;
      out += std::string("\\f") + font +
             escape(text.substr(i + mark.size(), end - i - mark.size())) + "\\fR";
      i = end + mark.size();
      return true;
    };
    if (span("**", "B") || span("`", "B") || span("*", "I")) continue;
    out += escape(text.substr(i, 1));
    ++i;
  }
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out.insert(0, "\\&");
  return out;
}

bool starts_with(const std::string& text, const std::string& prefix) {
  return text.rfind(prefix, 0) == 0;
}

std::string convert(const std::vector<std::string>& lines, std::ostream& errors, bool& ok) {
  std::ostringstream out;
  bool paragraph_open = false;  // text since the last blank line or heading
  bool in_definition = false;   // a definition's lines, up to a blank one
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    const bool term = n + 1 < lines.size() && starts_with(lines[n + 1], ": ");
    if (n == 0) {
      // "% name(section) | manual"
      const size_t open = line.find('('), close = line.find(')'), bar = line.find(" | ");
      if (!starts_with(line, "% ") || open == std::string::npos || close < open) {
        errors << "line 1: want \"% name(section) | manual\"\n";
        ok = false;
        return "";
      }
      std::string name = line.substr(2, open - 2);
      for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      const std::string manual = bar == std::string::npos ? "" : line.substr(bar + 3);
      out << ".TH " << escape(name) << ' ' << line.substr(open + 1, close - open - 1) << " \"\" \""
          << escape(manual) << "\"\n";
    } else if (line.empty()) {
      paragraph_open = false;
      in_definition = false;
    } else if (in_definition) {
      out << inline_text(line.substr(line.find_first_not_of(' '))) << '\n';
    } else if (starts_with(line, "## ")) {
      out << ".SS " << inline_text(line.substr(3)) << '\n';
      paragraph_open = true;
    } else if (starts_with(line, "# ")) {
      out << ".SH " << inline_text(line.substr(2)) << '\n';
      paragraph_open = true;
    } else if (term) {
      out << ".TP\n" << inline_text(line) << '\n';
      paragraph_open = true;
    } else if (starts_with(line, ": ")) {
      out << inline_text(line.substr(2)) << '\n';
      in_definition = true;
    } else if (starts_with(line, "- ")) {
      out << ".IP \\(bu 2\n" << inline_text(line.substr(2)) << '\n';
      paragraph_open = true;
    } else if (starts_with(line, "    ")) {
      out << ".PP\n.RS 4\n.nf\n";
      for (; n < lines.size() && (starts_with(lines[n], "    ") || lines[n].empty()); ++n) {
        // A blank line inside an example stays; one after it ends it.
        if (lines[n].empty() && (n + 1 >= lines.size() || !starts_with(lines[n + 1], "    ")))
          break;
        const std::string code = lines[n].empty() ? "" : escape(lines[n].substr(4));
        out << (!code.empty() && (code[0] == '.' || code[0] == '\'') ? "\\&" : "") << code << '\n';
      }
      out << ".fi\n.RE\n";
      paragraph_open = false;
      if (n < lines.size() && !lines[n].empty()) --n;
    } else {
      if (!paragraph_open) out << ".PP\n";
      out << inline_text(line) << '\n';
      paragraph_open = true;
    }
  }
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: manpage INPUT OUTPUT VERSION\n";
    return 2;
  }
  std::ifstream in(argv[1]);
  if (!in) {
    std::cerr << "manpage: cannot read " << argv[1] << '\n';
    return 1;
  }
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    lines.push_back(replace_all(line, "@VERSION@", argv[3]));
  bool ok = true;
  std::ostringstream errors;
  const std::string page = convert(lines, errors, ok);
  if (!ok) {
    std::cerr << "manpage: " << argv[1] << ": " << errors.str();
    return 1;
  }
  std::ofstream out(argv[2], std::ios::trunc);
  out << page;
  out.close();
  if (!out) {
    std::cerr << "manpage: cannot write " << argv[2] << '\n';
    return 1;
  }
  return 0;
}
