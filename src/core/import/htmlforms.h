#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace halvorix::import {

// A form of a web page as a browser would send it untouched: the fields in order (text and hidden
// inputs, ticked boxes and chosen radio buttons, the chosen option of every select, text areas),
// the names of its file inputs, and every check box's value, ticked or not.
struct HtmlForm {
  std::map<std::string, std::string> attributes;
  std::vector<std::pair<std::string, std::string>> fields;
  std::vector<std::string> fileInputs;
  std::map<std::string, std::string> checkBoxes;

  bool hasField(std::string_view name) const;
  // The value of the first field of that name, or "".
  std::string field(std::string_view name) const;
  // Sets the fields of these names to these values, adding those it lacks.
  void set(const std::vector<std::pair<std::string, std::string>>& values);
};

// Every form of `page`, in the order they stand.
std::vector<HtmlForm> formsOf(std::string_view page);

// The text of an HTML fragment as it reads: tags left out, entities decoded, blanks folded.
std::string textOf(std::string_view fragment);

// The texts of the elements whose opening tag holds `classAttribute` (for example
// «class="alert alert-danger"»), up to their closing tag.
std::vector<std::string> elementTexts(std::string_view page, std::string_view classAttribute);

// `text` with HTML's entities decoded (the named ones pages use, and numeric ones).
std::string decodeEntities(std::string_view text);

}  // namespace halvorix::import
