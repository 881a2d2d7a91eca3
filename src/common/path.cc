// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/path.h"

#include <vector>

namespace quorvel::path {

std::string Clean(std::string_view p) {
  if (p.empty()) return ".";
  const bool rooted = p.front() == '/';
  std::vector<std::string_view> parts;
  std::size_t dotdots = 0;  // leading ".." elements of a relative path
  std::size_t i = 0;
  while (i < p.size()) {
    while (i < p.size() && p[i] == '/') ++i;
    std::size_t j = i;
    while (j < p.size() && p[j] != '/') ++j;
    std::string_view elem = p.substr(i, j - i);
    i = j;
    if (elem.empty() || elem == ".") continue;
    if (elem == "..") {
      // A ".." pops only a real element. Past the leading ".." run it stays in a relative path and
      // is dropped at the root: "a/../../b" gives "../b", and "/../x" gives "/x".
      if (parts.size() > dotdots) {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(elem);
        ++dotdots;
      }
      continue;
    }
    parts.push_back(elem);
  }
  std::string out = rooted ? "/" : "";
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) out += '/';
    out += parts[k];
  }
  // A relative path that cancels out, such as "a/..", leaves nothing, which becomes "."; a rooted
  // path always keeps at least "/".
  return out.empty() ? "." : out;
}

std::string Join(std::initializer_list<std::string_view> elems) {
  std::string joined;
  bool any = false;
  for (std::string_view e : elems) {
    if (e.empty()) continue;
    if (any) joined += '/';
    joined += e;
    any = true;
  }
  // Clean folds what the joining produced: {"a/", "../b"} joins to "a//../b", which cleans to "b".
  return any ? Clean(joined) : std::string();
}

std::string Base(std::string_view p) {
  if (p.empty()) return ".";
  while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
  if (p == "/") return "/";
  if (auto slash = p.rfind('/'); slash != std::string_view::npos) p.remove_prefix(slash + 1);
  return std::string(p);
}

std::string Dir(std::string_view p) {
  auto slash = p.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // The slash is kept so that a rooted parent comes out as "/": "/a" gives Clean("/"), which is
  // "/".
  return Clean(p.substr(0, slash + 1));
}

}  // namespace quorvel::path
