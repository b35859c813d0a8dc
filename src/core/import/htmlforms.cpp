/*
 * Reads forms and messages out of HTML by scanning the text once from tag to tag, without building
 * a tree. formsOf has readTag take each tag apart and adds the fields it finds to the form that is
 * open at that point. decodeEntities serves both attribute values and text; textOf strips a
 * fragment down to its words, and elementTexts applies it to chosen elements. Markup that is left
 * open runs to the end of the page instead of raising an error, and the results own their strings,
 * so the page need not outlive them.
 */
#include "core/import/htmlforms.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace halvorix::import {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Works byte by byte and keeps the length, so a position found in the lowered text is valid in the
// original too, which rawTextEnd relies on. The unsigned char parameter matters, since tolower is
// undefined for negative values.
std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// Appends the code point as one to four bytes: 0xe9 becomes c3 a9, and 0x20ac becomes e2 82 ac. A
// value of 0x110000 or more adds nothing.
void appendUtf8(std::string& out, std::uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xc0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xe0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  } else if (c < 0x110000) {
    out += static_cast<char>(0xf0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3f));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3f));
    out += static_cast<char>(0x80 | (c & 0x3f));
  }
}

// One tag: its lower-case name («/form» for a closing one) and its attributes, names in lower
// case, values with entities decoded; a bare attribute has the value "".
struct Tag {
  std::string name;
  std::map<std::string, std::string> attributes;
  bool has(const char* attribute) const { return attributes.count(attribute) != 0; }
  // The fallback stands in only for an attribute that is absent; one that is present but empty
  // gives "".
  std::string get(const char* attribute, std::string fallback = {}) const {
    auto it = attributes.find(attribute);
    return it == attributes.end() ? fallback : it->second;
  }
};

// Reads the tag that starts at page[at] == '<'; sets `end` to the position after its '>'.
Tag readTag(std::string_view page, std::size_t at, std::size_t& end) {
  Tag tag;
  std::size_t i = at + 1;
  std::size_t nameStart = i;
  // A slash ends the name except in first place, so «/form» keeps its slash while «br/» gives
  // «br».
  while (i < page.size() && !isBlank(page[i]) && page[i] != '>' &&
         !(page[i] == '/' && i > nameStart))
    ++i;
  tag.name = lower(page.substr(nameStart, i - nameStart));
  while (i < page.size() && page[i] != '>') {
    while (i < page.size() && (isBlank(page[i]) || page[i] == '/')) ++i;
    if (i >= page.size() || page[i] == '>') break;
    std::size_t an = i;
    while (i < page.size() && !isBlank(page[i]) && page[i] != '=' && page[i] != '>') ++i;
    std::string name = lower(page.substr(an, i - an));
    while (i < page.size() && isBlank(page[i])) ++i;
    std::string value;
    if (i < page.size() && page[i] == '=') {
      ++i;
      while (i < page.size() && isBlank(page[i])) ++i;
      // Inside quotes a '>' belongs to the value, so only the matching quote ends it.
      if (i < page.size() && (page[i] == '"' || page[i] == '\'')) {
        char q = page[i++];
        std::size_t vs = i;
        while (i < page.size() && page[i] != q) ++i;
        value = decodeEntities(page.substr(vs, i - vs));
        if (i < page.size()) ++i;
      } else {
        // Without quotes a slash is part of the value, so a path such as /a/b comes through whole.
        std::size_t vs = i;
        while (i < page.size() && !isBlank(page[i]) && page[i] != '>') ++i;
        value = decodeEntities(page.substr(vs, i - vs));
      }
    }
    // emplace keeps the first of two attributes with the same name, as browsers do. An empty name
    // comes from a stray '=', whose value is read and dropped.
    if (!name.empty()) tag.attributes.emplace(std::move(name), std::move(value));
  }
  // `end` always lies beyond `at`, even for a tag that never closes, so formsOf is sure to move
  // on.
  end = i < page.size() ? i + 1 : page.size();
  return tag;
}

// Where the raw text of a <script>, <style> or <textarea> element ends.
std::size_t rawTextEnd(std::string_view page, std::size_t from, std::string_view name) {
  // `name` must be in lower case, because it is searched for in lowered text. The result is the
  // position of the closing tag's '<', or the page's end when there is none.
  std::string close = "</" + std::string(name);
  std::string lowered = lower(page.substr(from));
  std::size_t at = lowered.find(close);
  return at == std::string::npos ? page.size() : from + at;
}

}  // namespace

// Tells a missing field from an empty one, for which field() gives the same "".
bool HtmlForm::hasField(std::string_view name) const {
  return std::any_of(fields.begin(), fields.end(), [&](const auto& f) { return f.first == name; });
}

std::string HtmlForm::field(std::string_view name) const {
  for (const auto& f : fields)
    if (f.first == name) return f.second;
  return {};
}

// Every field that bears the name gets the value, not just the first, and keeps its place in the
// order; new names go to the end.
void HtmlForm::set(const std::vector<std::pair<std::string, std::string>>& values) {
  for (const auto& [name, value] : values) {
    bool found = false;
    for (auto& f : fields) {
      if (f.first == name) {
        f.second = value;
        found = true;
      }
    }
    if (!found) fields.emplace_back(name, value);
  }
}

std::vector<HtmlForm> formsOf(std::string_view page) {
  std::vector<HtmlForm> forms;
  // Points into `forms` and is taken anew after each push_back, which may move the elements. Null
  // means that no form is open.
  HtmlForm* form = nullptr;
  // The select being read: its name, its first option's value and the chosen one's.
  std::string selectName;
  bool inSelect = false;
  bool haveFirst = false, haveChosen = false;
  std::string first, chosen;
  std::size_t i = 0;
  while ((i = page.find('<', i)) != std::string_view::npos) {
    // Comments are skipped whole, so that a form commented out is not taken for a real one.
    if (page.substr(i, 4) == "<!--") {
      std::size_t end = page.find("-->", i + 4);
      i = end == std::string_view::npos ? page.size() : end + 3;
      continue;
    }
    std::size_t end = 0;
    Tag tag = readTag(page, i, end);
    i = end;
    // Script and style text may hold '<' that starts no tag. The scan resumes at the closing tag,
    // which the next pass reads and ignores.
    if (tag.name == "script" || tag.name == "style") {
      i = rawTextEnd(page, i, tag.name);
      continue;
    }
    if (tag.name == "form") {
      // A form tag starts a new form even if the one before was not closed.
      forms.push_back(HtmlForm{tag.attributes, {}, {}, {}});
      form = &forms.back();
      continue;
    }
    if (tag.name == "/form") {
      form = nullptr;
      continue;
    }
    // Fields outside a form belong to none and are passed over.
    if (form == nullptr) continue;
    const std::string name = tag.get("name");
    // Browsers send neither nameless nor disabled inputs.
    if (tag.name == "input" && !name.empty() && !tag.has("disabled")) {
      const std::string type = lower(tag.get("type", "text"));
      if (type == "file") {
        form->fileInputs.push_back(name);
      } else if (type == "checkbox") {
        // The value is noted even for a box that is not ticked, so that it is known what ticking
        // would send; only a ticked box becomes a field. "on" is HTML's default value.
        form->checkBoxes[name] = tag.get("value", "on");
        if (tag.has("checked")) form->fields.emplace_back(name, tag.get("value", "on"));
      } else if (type == "radio") {
        if (tag.has("checked")) form->fields.emplace_back(name, tag.get("value", "on"));
      } else if (type != "submit" && type != "button" && type != "image" && type != "reset") {
        form->fields.emplace_back(name, tag.get("value"));
      }
    } else if (tag.name == "select" && !name.empty()) {
      inSelect = true;
      selectName = name;
      haveFirst = haveChosen = false;
    } else if (tag.name == "option" && inSelect) {
      // An option without a value sends its text; the tools' selects all have values.
      std::string value = tag.get("value");
      // The first option is remembered because a drop-down list with none marked as selected sends
      // that one. If several are marked, the last one counts.
      if (!haveFirst) {
        first = value;
        haveFirst = true;
      }
      if (tag.has("selected")) {
        chosen = value;
        haveChosen = true;
      }
    } else if (tag.name == "/select" && inSelect) {
      // A select without options adds no field.
      if (haveChosen || haveFirst)
        form->fields.emplace_back(selectName, haveChosen ? chosen : first);
      inSelect = false;
    } else if (tag.name == "textarea" && !name.empty()) {
      // The content is raw text: tags inside it are part of the value, so the scan jumps to the
      // closing tag.
      std::size_t close = rawTextEnd(page, i, "textarea");
      form->fields.emplace_back(name, decodeEntities(page.substr(i, close - i)));
      i = close;
    }
  }
  return forms;
}

std::string decodeEntities(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    std::size_t semi = text.find(';', i);
    // At most nine characters may stand between '&' and ';', enough for the largest code point,
    // «#x10FFFF» or «#1114111». Anything longer is taken as a plain ampersand.
    if (semi == std::string_view::npos || semi - i > 10) {
      out += '&';
      continue;
    }
    std::string_view name = text.substr(i + 1, semi - i - 1);
    std::string decoded;
    // nbsp becomes an ordinary space, which textOf can then fold like any other blank.
    if (name == "amp")
      decoded = "&";
    else if (name == "lt")
      decoded = "<";
    else if (name == "gt")
      decoded = ">";
    else if (name == "quot")
      decoded = "\"";
    else if (name == "apos")
      decoded = "'";
    else if (name == "nbsp")
      decoded = " ";
    else if (name.size() > 1 && name[0] == '#') {
      std::uint32_t c = 0;
      bool hex = name[1] == 'x' || name[1] == 'X';
      // At least one digit is required, after the x in a hexadecimal reference, so «&#x;» stays as
      // it is.
      bool ok = name.size() > (hex ? 2U : 1U);
      for (std::size_t k = hex ? 2 : 1; k < name.size() && ok; ++k) {
        const char d = name[k];
        if (d >= '0' && d <= '9')
          c = c * (hex ? 16 : 10) + static_cast<std::uint32_t>(d - '0');
        else if (hex && d >= 'a' && d <= 'f')
          c = c * 16 + static_cast<std::uint32_t>(d - 'a' + 10);
        else if (hex && d >= 'A' && d <= 'F')
          c = c * 16 + static_cast<std::uint32_t>(d - 'A' + 10);
        else
          ok = false;
        // Checked after every digit, which also keeps `c` from overflowing, as the largest
        // accepted value times 16 still fits in 32 bits. «&#233;» goes through 2 and 23 to 233.
        if (c > 0x10ffff) ok = false;
      }
      if (ok) appendUtf8(decoded, c);
    }
    // Nothing was recognised: only the '&' is written and the scan goes on right behind it, so the
    // text comes out unchanged.
    if (decoded.empty()) {
      out += '&';
      continue;
    }
    out += decoded;
    // The loop's own step then passes the ';'. Decoded text is not read again, so «&amp;lt;» gives
    // «&lt;» and not «<».
    i = semi;
  }
  return out;
}

std::string textOf(std::string_view fragment) {
  std::string plain;
  plain.reserve(fragment.size());
  for (std::size_t i = 0; i < fragment.size(); ++i) {
    // Tags go before entities are decoded; the other way round, an escaped «&lt;b&gt;» would be
    // removed as if it were a tag.
    if (fragment[i] == '<') {
      std::size_t end = fragment.find('>', i);
      if (end == std::string_view::npos) break;
      // A tag counts as a blank, so that «a<br>b» reads «a b».
      plain += ' ';
      i = end;
    } else {
      plain += fragment[i];
    }
  }
  std::string decoded = decodeEntities(plain);
  std::string out;
  bool blank = true;
  for (char c : decoded) {
    if (isBlank(c)) {
      blank = true;
      continue;
    }
    // The space is written only when another character follows, so blanks at either end vanish.
    // «<p>Wrong &amp; <b>old</b></p>» becomes «Wrong & old».
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

std::vector<std::string> elementTexts(std::string_view page, std::string_view classAttribute) {
  std::vector<std::string> out;
  std::size_t from = 0;
  while ((from = page.find(classAttribute, from)) != std::string_view::npos) {
    // The match lies inside the opening tag, so the '<' before it and the '>' after it are that
    // tag's bounds.
    std::size_t open = page.rfind('<', from);
    std::size_t close = page.find('>', from);
    if (open == std::string_view::npos || close == std::string_view::npos) break;
    std::size_t nameEnd = open + 1;
    while (nameEnd < page.size() && std::isalnum(static_cast<unsigned char>(page[nameEnd])))
      ++nameEnd;
    std::string closing = "</" + lower(page.substr(open + 1, nameEnd - open - 1)) + ">";
    // The text ends at the first closing tag of the same name, or at the page's end if none
    // follows.
    std::size_t end = lower(page.substr(close + 1)).find(closing);
    std::string_view inner =
        page.substr(close + 1, end == std::string::npos ? std::string_view::npos : end);
    out.push_back(textOf(inner));
    // Goes on right after the opening tag, so a matching element inside this one is reported as
    // well.
    from = close + 1;
  }
  return out;
}

}  // namespace halvorix::import
