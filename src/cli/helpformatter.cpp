#include "cli/helpformatter.h"

#include <algorithm>

namespace halvorix::cli {

namespace {

// Narrower descriptions than this are wrapped to it anyway: a word a line helps no one.
constexpr std::size_t narrowestDescription = 12;

}  // namespace

std::string wrapText(std::string_view text, std::size_t width) {
  std::string out;
  std::size_t lineLength = 0;
  while (!text.empty()) {
    const std::size_t blank = text.find_first_of(" \n");
    const std::string_view word = text.substr(0, blank);
    if (lineLength > 0 && lineLength + 1 + word.size() > width) {
      out += '\n';
      lineLength = 0;
    } else if (lineLength > 0) {
      out += ' ';
      ++lineLength;
    }
    out += word;
    lineLength += word.size();
    if (blank == std::string_view::npos) break;
    if (text[blank] == '\n') {
      out += '\n';
      lineLength = 0;
    }
    text.remove_prefix(blank + 1);
  }
  return out;
}

HelpFormatter::HelpFormatter(std::size_t columns) : columns_(columns) {
  // On a narrow terminal the descriptions begin further left (longer names put theirs on the next
  // line), so that they keep more room than the names.
  column_width(std::min<std::size_t>(get_column_width(), columns_ * 2 / 5));
}

std::string HelpFormatter::make_description(const CLI::App* app) const {
  std::string description = CLI::Formatter::make_description(app);
  if (description.empty()) return description;
  description.pop_back();  // the line break that ends it
  return wrapText(description, std::max(columns_ - 1, narrowestDescription)) + "\n";
}

std::string HelpFormatter::make_option_desc(const CLI::Option* opt) const {
  // The description begins at the column CLI11 gives it; its later lines too.
  const std::size_t room =
      columns_ > get_column_width() + 1 ? columns_ - get_column_width() - 1 : 0;
  return wrapText(CLI::Formatter::make_option_desc(opt), std::max(room, narrowestDescription));
}

}  // namespace halvorix::cli
