// docs/DESIGN.md against the tree: every folder of src/ is in its table and every folder the table
// names is there; each #include of src/ runs along the table's "May include" column, whose rows
// run from the bottom layer up; no cycle of includes, between folders or between files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/scratch_folder.h"

namespace {

namespace fs = std::filesystem;

const fs::path sourceDir = TINDRE_SOURCE_DIR;

std::string slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string trimmed(std::string text) {
  const auto first = text.find_first_not_of(" `");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" `") - first + 1);
}

// One row of the folder table: "src/x/" as "x", src/'s own files by name ("main.cpp").
struct MapRow {
  std::string folder;
  std::vector<std::string> mayInclude;
};

// The rows of the table, in their order: the lines "| `src/...` | what | a, b |".
std::vector<MapRow> mapRows(const std::string& design) {
  std::vector<MapRow> rows;
  std::istringstream lines(design);
  for (std::string line; std::getline(lines, line);) {
    if (!line.starts_with("| `src/")) continue;
    std::vector<std::string> cells;
    std::istringstream split(line.substr(1));
    for (std::string cell; std::getline(split, cell, '|');) cells.push_back(trimmed(cell));
    if (cells.size() < 3) continue;
    MapRow row;
    row.folder = cells[0].substr(4);  // past "src/"
    if (row.folder.ends_with('/')) row.folder.pop_back();
    if (cells.back() != "nothing") {
      std::istringstream names(cells.back());
      for (std::string name; std::getline(names, name, ',');)
        row.mayInclude.push_back(trimmed(name));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

// What the tree holds under src: each folder and each file directly in it, relative to src.
std::set<std::string> treeEntries(const fs::path& src) {
  std::set<std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const fs::path relative = fs::relative(entry.path(), src);
    if (entry.is_directory() || relative.parent_path().empty()) entries.insert(relative.string());
  }
  return entries;
}

// The row a file of src belongs to: the deepest folder of the table that holds it, or the file
// itself when the table names it.
std::optional<std::string> rowOf(const fs::path& relative, const std::set<std::string>& rows) {
  if (rows.contains(relative.string())) return relative.string();
  for (fs::path folder = relative.parent_path(); !folder.empty(); folder = folder.parent_path())
    if (rows.contains(folder.string())) return folder.string();
  return std::nullopt;
}

// The "..." includes of a source, as written.
std::vector<std::string> includesOf(const fs::path& file) {
  std::vector<std::string> included;
  std::istringstream lines(slurp(file));
  for (std::string line; std::getline(lines, line);) {
    const auto hash = line.find_first_not_of(' ');
    if (hash == std::string::npos || line.compare(hash, 10, "#include \"") != 0) continue;
    const auto start = hash + 10;
    included.push_back(line.substr(start, line.find('"', start) - start));
  }
  return included;
}

// A cycle in the graph, as its nodes from one back to itself, or nothing.
std::optional<std::vector<std::string>> cycleIn(
    const std::map<std::string, std::set<std::string>>& graph) {
  enum class Mark { Open, Done };
  std::map<std::string, Mark> marks;
  std::vector<std::string> path;
  std::optional<std::vector<std::string>> found;
  const std::function<void(const std::string&)> visit = [&](const std::string& node) {
    marks[node] = Mark::Open;
    path.push_back(node);
    if (const auto edges = graph.find(node); edges != graph.end()) {
      for (const std::string& next : edges->second) {
        if (found) break;
        const auto mark = marks.find(next);
        if (mark == marks.end()) {
          visit(next);
        } else if (mark->second == Mark::Open) {
          found.emplace(std::find(path.begin(), path.end(), next), path.end());
          found->push_back(next);
        }
      }
    }
    path.pop_back();
    marks[node] = Mark::Done;
  };
  for (const auto& [node, edges] : graph)
    if (!found && !marks.contains(node)) visit(node);
  return found;
}

std::string joined(const std::vector<std::string>& parts, const std::string& between) {
  std::string text;
  for (const std::string& part : parts) text += (text.empty() ? "" : between) + part;
  return text;
}

// What is wrong with a tree against its map, one line each; empty when they agree.
std::vector<std::string> disagreements(const fs::path& root, const std::string& design) {
  std::vector<std::string> wrong;
  const std::vector<MapRow> rows = mapRows(design);
  if (rows.empty()) return {"docs/DESIGN.md has no folder table"};
  std::set<std::string> named;
  std::map<std::string, std::set<std::string>> allowed;
  for (const MapRow& row : rows) {
    for (const std::string& below : row.mayInclude)
      if (!named.contains(below))
        wrong.push_back(row.folder + " may include " + below +
                        ", which is no row above it: the rows run from the bottom layer up");
    named.insert(row.folder);
    allowed[row.folder].insert(row.mayInclude.begin(), row.mayInclude.end());
  }
  const fs::path src = root / "src";
  const std::set<std::string> tree = treeEntries(src);
  for (const std::string& entry : tree)
    if (!named.contains(entry)) wrong.push_back("src/" + entry + " is missing from the map");
  for (const std::string& folder : named)
    if (!tree.contains(folder)) wrong.push_back("the map names src/" + folder + ", not there");

  std::map<std::string, std::set<std::string>> folderEdges, fileEdges;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    if (!entry.is_regular_file()) continue;
    const std::string extension = entry.path().extension().string();
    if (extension != ".h" && extension != ".cpp") continue;
    const fs::path file = fs::relative(entry.path(), src);
    const auto from = rowOf(file, named);
    for (const std::string& include : includesOf(entry.path())) {
      const std::string where = "src/" + file.string() + " includes \"" + include + "\"";
      if (!fs::is_regular_file(src / include)) {
        wrong.push_back(where + ", which is not a file of src/");
        continue;
      }
      fileEdges[file.string()].insert(include);
      const auto to = rowOf(include, named);
      if (!from || !to || *from == *to) continue;
      folderEdges[*from].insert(*to);
      if (!allowed[*from].contains(*to))
        wrong.push_back(where + ": " + *from + " may not include " + *to +
                        " (docs/DESIGN.md, the folder table's last column)");
    }
  }
  if (const auto cycle = cycleIn(folderEdges))
    wrong.push_back("the folders include each other: " + joined(*cycle, " -> "));
  if (const auto cycle = cycleIn(fileEdges))
    wrong.push_back("the files include each other: " + joined(*cycle, " -> "));
  return wrong;
}

// The paths the map names in its text (a `word` with a slash in it), each of which must lead to a
// file or folder: from the top of the tree, from src/, from src/platform/ or from tests/.
std::vector<std::string> pathsNamedMissing(const fs::path& root, const std::string& design) {
  std::vector<std::string> missing;
  const std::regex quoted(R"(`([^`\s<>*]+/[^`\s<>*]*)`)");
  for (auto it = std::sregex_iterator(design.begin(), design.end(), quoted);
       it != std::sregex_iterator(); ++it) {
    const std::string path = (*it)[1].str();
    bool found = false;
    for (const fs::path& base : {root, root / "src", root / "src/platform", root / "tests"})
      found = found || fs::exists(base / path);
    if (!found) missing.push_back(path);
  }
  return missing;
}

TEST(DesignMap, TheMapAndTheTreeAgree) {
  const std::string design = slurp(sourceDir / "docs/DESIGN.md");
  ASSERT_FALSE(design.empty()) << "docs/DESIGN.md";
  const std::vector<std::string> wrong = disagreements(sourceDir, design);
  EXPECT_TRUE(wrong.empty()) << joined(wrong, "\n");
  const std::vector<std::string> missing = pathsNamedMissing(sourceDir, design);
  EXPECT_TRUE(missing.empty()) << "docs/DESIGN.md names what is not there: "
                               << joined(missing, ", ");
}

void writeFile(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary) << text;
}

// The checks themselves, on a small tree of their own: each fault the map is there to catch.
class DesignMapFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(scratch.made()) << scratch.whyNot();
    for (const char* folder : {"low", "high", "side"}) fs::create_directories(src / folder);
    write("low/a.h", "#pragma once\n");
    write("high/b.h", "#pragma once\n#include \"low/a.h\"\n");
    write("main.cpp", "#include \"high/b.h\"\n");
  }
  void write(const std::string& name, const std::string& text) { writeFile(src / name, text); }
  std::vector<std::string> check(const std::string& table) const {
    return disagreements(scratch.path(),
                         "# Map\n\n| Folder | Holds | May include |\n|---|---|---|\n" + table);
  }

  tindre::testing::ScratchFolder scratch;
  fs::path src = scratch.path() / "src";
};

TEST_F(DesignMapFaults, EachFaultIsNamed) {
  const std::string layers =
      "| `src/low/` | x | nothing |\n| `src/side/` | x | nothing |\n"
      "| `src/high/` | x | low |\n| `src/main.cpp` | x | high |\n";
  EXPECT_EQ(check(layers), std::vector<std::string>{});

  struct Case {
    const char* what;
    std::string table;
    std::function<void(const fs::path& src)> change;
    std::string expected;
  };
  const Case cases[] = {
      {"a folder the map lacks",
       "| `src/low/` | x | nothing |\n| `src/high/` | x | low |\n"
       "| `src/main.cpp` | x | high |\n",
       nullptr, "src/side is missing from the map"},
      {"a folder that is not there", layers + "| `src/gone/` | x | nothing |\n", nullptr,
       "the map names src/gone, not there"},
      {"an include against the layers", layers,
       [](const fs::path& src) { writeFile(src / "low/c.h", "#include \"high/b.h\"\n"); },
       "src/low/c.h includes \"high/b.h\": low may not include high (docs/DESIGN.md, the folder "
       "table's last column)"},
      {"a row allowing one above it",
       "| `src/low/` | x | high |\n| `src/side/` | x | nothing |\n| `src/high/` | x | low |\n"
       "| `src/main.cpp` | x | high |\n",
       nullptr,
       "low may include high, which is no row above it: the rows run from the bottom layer up"},
      {"an include of no file", layers,
       [](const fs::path& src) { writeFile(src / "side/d.cpp", "#include \"side/none.h\"\n"); },
       "src/side/d.cpp includes \"side/none.h\", which is not a file of src/"},
      {"two files including each other", layers,
       [](const fs::path& src) {
         writeFile(src / "side/e.h", "#include \"side/f.h\"\n");
         writeFile(src / "side/f.h", "#include \"side/e.h\"\n");
       },
       "the files include each other: side/e.h -> side/f.h -> side/e.h"},
  };
  for (const Case& c : cases) {
    if (c.change) c.change(src);
    const std::vector<std::string> wrong = check(c.table);
    EXPECT_NE(std::find(wrong.begin(), wrong.end(), c.expected), wrong.end())
        << c.what << ":\n"
        << joined(wrong, "\n");
    fs::remove(src / "low/c.h");
    fs::remove(src / "side/d.cpp");
    fs::remove(src / "side/e.h");
    fs::remove(src / "side/f.h");
  }
}

TEST_F(DesignMapFaults, FoldersIncludingEachOtherAreACycle) {
  write("low/g.h", "#include \"side/h.h\"\n");
  write("side/h.h", "#include \"low/a.h\"\n");
  // Allowed both ways, as a table whose rows were not layers would allow it.
  const std::vector<std::string> wrong = check(
      "| `src/low/` | x | side |\n| `src/side/` | x | low |\n| `src/high/` | x | low |\n"
      "| `src/main.cpp` | x | high |\n");
  bool cycle = false;
  for (const std::string& line : wrong) cycle = cycle || line.starts_with("the folders include");
  EXPECT_TRUE(cycle) << joined(wrong, "\n");
}

}  // namespace
