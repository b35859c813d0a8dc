#pragma once

#include <CLI/CLI.hpp>
#include <cstddef>
#include <string>
#include <string_view>

namespace halvorix::cli {

// `text` with its blanks turned into line breaks where a line would grow past `width` columns
// (bytes; the help is ASCII). A word longer than the width stays whole on its own line.
std::string wrapText(std::string_view text, std::size_t width);

// The help of halvorix-split, its descriptions wrapped to the terminal's width.
class HelpFormatter : public CLI::Formatter {
 public:
  explicit HelpFormatter(std::size_t columns);

  std::string make_description(const CLI::App* app) const override;
  std::string make_option_desc(const CLI::Option* opt) const override;

 private:
  std::size_t columns_;
};

}  // namespace halvorix::cli
