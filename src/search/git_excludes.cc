#include "search/git_excludes.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/read_file.h"

namespace jex {

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Reads git's configuration text front to back.
class ConfigReader {
 public:
  explicit ConfigReader(std::string_view text) : text_(text) {}

  // Finds the last core.excludesFile.
  bool find(std::string* value) {
    bool found = false;
    while (at_ < text_.size()) {
      const char c = text_[at_];
      if (is_blank(c) || c == '\n') {
        ++at_;
      } else if (c == '#' || c == ';') {
        skip_line();
      } else if (c == '[') {
        read_section();
      } else if (read_key_is_excludes_file()) {
        if (!read_value(value)) continue;
        found = true;
      }
    }
    return found;
  }

 private:
  void skip_line() {
    const size_t end = text_.find('\n', at_);
    at_ = end == std::string_view::npos ? text_.size() : end + 1;
  }

  // "[core]" names the section core; "[core "x"]" and "[core.x]" do not.
  void read_section() {
    const size_t end = text_.find(']', at_);
    if (end == std::string_view::npos) {
      at_ = text_.size();
      return;
    }
    section_.clear();
    for (size_t i = at_ + 1; i < end; ++i) section_ += lower(text_[i]);
    at_ = end + 1;
  }

  // Reads a key; true when it is core.excludesFile and a value follows.
  bool read_key_is_excludes_file() {
    std::string key;
    while (at_ < text_.size() &&
           (std::isalnum(static_cast<unsigned char>(text_[at_])) ||
            text_[at_] == '-')) {
      key += lower(text_[at_++]);
    }
    while (at_ < text_.size() && is_blank(text_[at_])) ++at_;
    const bool has_value = at_ < text_.size() && text_[at_] == '=';
    if (key.empty() || !has_value || section_ != "core" ||
        key != "excludesfile") {
      if (key.empty() && at_ < text_.size()) ++at_;  // no key: a stray byte
      if (has_value) read_value(nullptr);
      return false;
    }
    return true;
  }

  // Reads the value after '=' up to the end of its line; false for a value
  // that does not end (an open quote). Blanks around it are dropped, a
  // run of blanks inside it is as many spaces.
  bool read_value(std::string* value) {
    ++at_;  // the '='
    std::string out;
    bool quoted = false;
    size_t blanks = 0;
    for (; at_ < text_.size(); ++at_) {
      const char c = text_[at_];
      if (c == '\n' && !quoted) break;
      if (!quoted && (c == '#' || c == ';')) {
        skip_line();
        break;
      }
      if (!quoted && is_blank(c)) {
        if (!out.empty()) ++blanks;
        continue;
      }
      out.append(blanks, ' ');
      blanks = 0;
      if (c == '"') {
        quoted = !quoted;
      } else if (c == '\\' && at_ + 1 < text_.size()) {
        const char e = text_[++at_];
        if (e == '\n') continue;  // the value goes on on the next line
        out += e == 'n' ? '\n' : e == 't' ? '\t' : e == 'b' ? '\b' : e;
      } else {
        out += c;
      }
    }
    if (quoted) return false;
    if (value != nullptr) *value = out;
    return true;
  }

  std::string_view text_;
  size_t at_ = 0;
  std::string section_;
};

// Reads the file |path| into |text|; false when it is not there. A file
// that is there but cannot be read fills |err|, naming it as |what|.
bool read_file_text(const std::string& path, const char* what,
                    std::string* text, std::string* err) {
  int error = 0;
  std::unique_ptr<ReadFile> file = open_checked_file(path, &error);
  if (file == nullptr) {
    if (error == ENOENT || error == ENOTDIR) return false;
    *err = std::string(what) + " " + path + " could not be read: " +
           (error > 0 ? strerror(error) : "it is no regular file");
    return false;
  }
  const int read_error = read_to_end(file.get(), text);
  if (read_error != 0) {
    *err = std::string(what) + " " + path +
           " could not be read: " + strerror(read_error);
  }
  return true;
}

std::string below_home(const std::string& value, const std::string& home) {
  if (value.compare(0, 2, "~/") != 0 || home.empty()) return value;
  return home + value.substr(1);
}

}  // namespace

bool config_excludes_file(std::string_view config, std::string* value) {
  return ConfigReader(config).find(value);
}

std::string git_excludes_path(const std::string& home, const std::string& xdg,
                              std::string* err) {
  const std::string xdg_git = !xdg.empty()    ? xdg + "/git/"
                              : !home.empty() ? home + "/.config/git/"
                                              : "";
  std::string path = xdg_git.empty() ? "" : xdg_git + "ignore";
  std::vector<std::string> configs;
  if (!xdg_git.empty()) configs.push_back(xdg_git + "config");
  if (!home.empty()) configs.push_back(home + "/.gitconfig");
  for (const std::string& config : configs) {
    std::string text, value;
    if (!read_file_text(config, "Git configuration", &text, err)) continue;
    if (config_excludes_file(text, &value)) path = below_home(value, home);
  }
  return path;
}

bool load_git_excludes(const std::string& home, const std::string& xdg,
                       IgnoreRules* rules, std::string* err) {
  err->clear();
  const std::string path = git_excludes_path(home, xdg, err);
  std::string text;
  if (!path.empty() && read_file_text(path, "Ignore file", &text, err)) {
    rules->add_lines(text);
  }
  return err->empty();
}

}  // namespace jex
