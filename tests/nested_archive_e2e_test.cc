// Archives inside archives under /IC: a package's data.tar.xz, a .jar in a
// .war, a .gz in a tar, three levels of tars, a damaged archive inside a
// sound one; named with "\\" between the levels, bounded by
// --archive-depth, and the same on one thread and four.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "harness.h"

namespace jex_test {
namespace {

// Builds, in the fixture's root, the archives that the tests copy into
// the tree (pkg/):
//   x.deb       ar: debian-binary, control.tar.gz (./control),
//               data.tar.xz (./usr/share/doc/x/copyright, ./usr/bin/x)
//   app.war     zip: index.html, WEB-INF/lib/util.jar (zip:
//               META-INF/MANIFEST.MF, com/x/Util.java)
//   notes.tar   tar: notes.txt.gz (gzip of one line), plain.txt
//   a.tar       tar: b.tar (tar: c.tar.gz (tar.gz: deep.txt))
// Every text that holds "needle" says where it lies.
constexpr char kBuild[] = R"(set -e
mkdir -p work && cd work
mkdir -p ctl data/usr/share/doc/x data/usr/bin
printf 'Package: x\n' > ctl/control
printf 'Copyright needle of x\n' > data/usr/share/doc/x/copyright
printf 'binary needle\n' > data/usr/bin/x
printf '2.0\n' > debian-binary
tar czf control.tar.gz -C ctl ./control
tar cJf data.tar.xz -C data .
ar rc ../x.deb debian-binary control.tar.gz data.tar.xz
python3 - <<'EOF'
import io, zipfile
jar = io.BytesIO()
with zipfile.ZipFile(jar, 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('META-INF/MANIFEST.MF', 'Manifest-Version: 1.0\n')
    z.writestr('com/x/Util.java', 'class Util { // jar needle\n}\n')
with zipfile.ZipFile('../app.war', 'w', zipfile.ZIP_DEFLATED) as z:
    z.writestr('index.html', '<p>war needle</p>\n')
    z.writestr('WEB-INF/lib/util.jar', jar.getvalue())
EOF
printf 'gzipped needle\n' > notes.txt && gzip -n notes.txt
printf 'plain text\n' > plain.txt
tar cf ../notes.tar notes.txt.gz plain.txt
printf 'deep needle\n' > deep.txt
tar czf c.tar.gz deep.txt && tar cf b.tar c.tar.gz && tar cf ../a.tar b.tar
)";

// The tree holds pkg/ with the archives named in |names| (all when empty).
void build(Fixture& fx, const std::vector<std::string>& names = {}) {
  {
    std::ofstream script(fx.root() + "/build.sh");
    script << kBuild;
  }
  ASSERT_EQ(0, shell(fx, "cd '" + fx.root() + "' && bash build.sh"));
  fx.dir("pkg");
  const std::vector<std::string> all = {"x.deb", "app.war", "notes.tar",
                                        "a.tar"};
  for (const std::string& name : names.empty() ? all : names) {
    fx.file("pkg/" + name, Fixture::read(fx.root() + "/" + name));
  }
}

// The members bsdtar lists of |archive| (a path below the fixture's
// work/ directory), directories left out.
Lines bsdtar_members(const Fixture& fx, const std::string& archive) {
  const std::string listed = fx.root() + "/listed.txt";
  EXPECT_EQ(0, shell(fx, "bsdtar -tf '" + fx.root() + "/work/" + archive +
                             "' > '" + listed + "'"));
  std::istringstream in(Fixture::read(listed));
  Lines members;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() != '/') members.push_back(line);
  }
  return members;
}

std::string u(const Fixture& fx, const std::string& rest) {
  return fx.path("pkg/") + rest + "\n";
}

// A package's two inner archives are listed member by member, as bsdtar
// lists them, under the package's path and the inner archive's name.
TEST(NestedArchiveE2E, PackageMembersAsBsdtarListsThem) {
  Fixture fx;
  build(fx, {"x.deb"});
  if (HasFatalFailure()) return;
  RunResult r = run_ok(fx, {"/IC", "/OF$U", "C:\\PKG\\"});
  std::string expected = u(fx, "x.deb") + u(fx, "x.deb\\\\debian-binary") +
                         u(fx, "x.deb\\\\control.tar.gz") +
                         u(fx, "x.deb\\\\data.tar.xz");
  for (const char* inner : {"control.tar.gz", "data.tar.xz"}) {
    const Lines members = bsdtar_members(fx, inner);
    ASSERT_FALSE(members.empty()) << inner;
    for (const std::string& m : members) {
      expected += u(fx, std::string("x.deb\\\\") + inner + "\\\\" + m);
    }
  }
  EXPECT_EQ(sorted_lines(expected), sorted_lines(r.out)) << r.err;
  EXPECT_NE(std::string::npos,
            r.out.find(u(fx,
                         "x.deb\\\\data.tar.xz\\\\./usr/share/doc/x/"
                         "copyright")));
}

// --archive-depth says how many levels are opened: 1 lists only what the
// walk's archives hold, as before nesting; 2 the archives among them; 3
// one more. A compressed member is searched decompressed only within the
// depth.
TEST(NestedArchiveE2E, DepthBoundsTheNest) {
  Fixture fx;
  build(fx);
  if (HasFatalFailure()) return;
  const std::string deep = "C:\\PKG\\a.tar\\\\b.tar\\\\c.tar.gz\\\\deep.txt";
  const std::string copyright = "C:\\PKG\\x.deb\\\\data.tar.xz\\\\copyright\n";
  const struct {
    Args depth;
    bool second, third;
  } rows[] = {
      {{"--archive-depth=1"}, false, false},
      {{}, true, false},
      {{"--archive-depth=2"}, true, false},
      {{"--archive-depth=3"}, true, true},
      {{"--archive-depth=9"}, true, true},
  };
  for (const auto& row : rows) {
    Args args = row.depth;
    args.insert(args.end(), {"/IC", "/OF$P$F", "C:\\PKG\\"});
    RunResult r = run_ok(fx, args);
    const std::string label = label_of(args);
    EXPECT_EQ(row.second, count_of(r.out, copyright) == 1) << label << r.out;
    EXPECT_EQ(row.second, count_of(r.out, "util.jar\\\\Util.java\n") == 1)
        << label;
    EXPECT_EQ(row.second, count_of(r.out, "b.tar\\\\c.tar.gz\n") == 1) << label;
    EXPECT_EQ(row.third, count_of(r.out, deep + "\n") == 1) << label;
    // The first level is always there.
    EXPECT_EQ(1u, count_of(r.out, "C:\\PKG\\a.tar\\\\b.tar\n")) << label;
    EXPECT_EQ(1u, count_of(r.out, "C:\\PKG\\notes.tar\\\\notes.txt.gz\n"))
        << label;

    args = row.depth;
    args.insert(args.end(), {"/IC", "/TEXT=needle", "/NOLIST", "C:\\PKG\\"});
    r = run_ok(fx, args);
    EXPECT_EQ(row.second, count_of(r.out, "gzipped needle") == 1) << label;
    EXPECT_EQ(row.second, count_of(r.out, "Copyright needle of x") == 1)
        << label;
    EXPECT_EQ(row.second, count_of(r.out, "class Util { // jar needle") == 1)
        << label;
    EXPECT_EQ(row.third, count_of(r.out, "deep needle") == 1) << label;
    EXPECT_EQ(1u, count_of(r.out, "war needle")) << label;
  }
}

// A text hit of a nested member is headed by its whole name, in the drive
// form and as the file system names the outer archive (--native).
TEST(NestedArchiveE2E, HitsNameTheWholeNest) {
  Fixture fx;
  build(fx, {"x.deb", "app.war"});
  if (HasFatalFailure()) return;
  RunResult r = run_ok(fx, {"/IC", "/TEXT=needle", "C:\\PKG\\"});
  EXPECT_NE(
      std::string::npos,
      r.out.find("***FILE-NAME: C:\\PKG\\X.DEB\\\\DATA.TAR.XZ\\\\COPYRIGHT\n"
                 "Copyright needle of x\n"))
      << r.out;
  r = run_ok(fx, {"/IC", "/TEXT=needle", "--native", "C:\\PKG\\"});
  EXPECT_NE(std::string::npos,
            r.out.find(fx.path("pkg/x.deb") +
                       "\\\\data.tar.xz\\\\./usr/share/doc/x/copyright\n"))
      << r.out;
  EXPECT_NE(std::string::npos,
            r.out.find(fx.path("pkg/app.war") +
                       "\\\\WEB-INF/lib/util.jar\\\\com/x/Util.java\n"))
      << r.out;
  // Listed by grep's -l in the default layout's drive form.
  r = run_ok(fx, {"/IC", "-l", "/TEXT=needle", "C:\\PKG\\"});
  EXPECT_EQ(
      1u, count_of(r.out,
                   " C:\\PKG\\app.war\\\\WEB-INF/lib/util.jar\\\\Util.java\n"))
      << r.out;
  EXPECT_EQ(4u, count_of(r.out, "\n")) << r.out;
}

// --max-depth counts each level of the nest as one more level down.
TEST(NestedArchiveE2E, MaxDepthCountsNestedLevels) {
  Fixture fx;
  build(fx, {"a.tar"});
  if (HasFatalFailure()) return;
  const struct {
    Args args;
    Lines listing;
  } rows[] = {
      {{"--max-depth=1"}, {"C:\\PKG\\a.tar"}},
      {{"--max-depth=2"}, {"C:\\PKG\\a.tar", "C:\\PKG\\a.tar\\\\b.tar"}},
      {{"--max-depth=3", "--archive-depth=3"},
       {"C:\\PKG\\a.tar", "C:\\PKG\\a.tar\\\\b.tar",
        "C:\\PKG\\a.tar\\\\b.tar\\\\c.tar.gz"}},
      {{"--min-depth=4", "--archive-depth=3"},
       {"C:\\PKG\\a.tar\\\\b.tar\\\\c.tar.gz\\\\deep.txt"}},
  };
  for (const auto& row : rows) {
    Args args = row.args;
    args.insert(args.end(), {"/IC", "/OF$P$F", "C:\\PKG\\"});
    const RunResult r = run_ok(fx, args);
    EXPECT_EQ(sorted_lines(row.listing), sorted_lines(r.out)) << label_of(args);
  }
}

// A nested archive that breaks off lists what it holds before the damage,
// gets one line naming it whole, fails the run, and the outer archive's
// listing goes on past it.
TEST(NestedArchiveE2E, DamagedNestedArchiveIsSaidAndTheOuterGoesOn) {
  Fixture fx;
  ASSERT_EQ(0, shell(fx, "cd '" + fx.root() +
                             "' && mkdir d && cd d && "
                             "printf 'first needle\\n' > first.txt && "
                             "head -c 300000 /dev/urandom > noise.bin && "
                             "tar czf ../in.tar.gz first.txt noise.bin && "
                             "cd .. && head -c 150000 in.tar.gz > cut.tar.gz "
                             "&& head -c 100 in.tar.gz > stub.zip && "
                             "printf 'after\\n' > after.txt && "
                             "tar cf outer.tar cut.tar.gz stub.zip after.txt"));
  fx.file("outer.tar", Fixture::read(fx.root() + "/outer.tar"));
  RunResult r = run_jex(fx, {"/IC", "/OF$P$F", "C:\\outer.tar"});
  EXPECT_EQ(2, r.status);
  EXPECT_EQ(sorted_lines(Lines{"C:\\outer.tar", "C:\\outer.tar\\\\cut.tar.gz",
                               "C:\\outer.tar\\\\cut.tar.gz\\\\first.txt",
                               "C:\\outer.tar\\\\cut.tar.gz\\\\noise.bin",
                               "C:\\outer.tar\\\\stub.zip",
                               "C:\\outer.tar\\\\after.txt"}),
            sorted_lines(r.out));
  EXPECT_EQ(1u, count_of(r.err, "Error reading C:\\outer.tar\\\\cut.tar.gz: "))
      << r.err;
  EXPECT_EQ(1u, count_of(r.err, "Error reading C:\\outer.tar\\\\stub.zip: "))
      << r.err;
  EXPECT_EQ(2u, count_of(r.err, "Error reading")) << r.err;
  // The text before the damage is searched.
  r = run_jex(fx, {"/IC", "/TEXT=needle", "C:\\outer.tar"});
  EXPECT_EQ(2, r.status);
  EXPECT_NE(std::string::npos, r.out.find("first needle\n")) << r.out;
}

// A nest of twelve tar.gz, each holding the next and a text, is opened to
// the depth asked for and no further, however deep it goes; a doubly
// compressed text is decompressed once.
TEST(NestedArchiveE2E, DeepNestStopsAtTheDepth) {
  Fixture fx;
  {
    std::ofstream script(fx.root() + "/deep.sh");
    script << "set -e\nmkdir n && cd n\n"
              "printf 'level 12 needle\\n' > t12.txt\n"
              "tar czf l12.tar.gz t12.txt\n"
              "for i in $(seq 11 -1 1); do\n"
              "  printf 'level %d needle\\n' $i > t$i.txt\n"
              "  tar czf l$i.tar.gz t$i.txt l$((i+1)).tar.gz\n"
              "done\n"
              "printf 'twice needle\\n' | gzip | gzip > twice.txt.gz.gz\n";
  }
  ASSERT_EQ(0, shell(fx, "cd '" + fx.root() + "' && bash deep.sh"));
  fx.file("l1.tar.gz", Fixture::read(fx.root() + "/n/l1.tar.gz"));
  fx.file("twice.txt.gz.gz", Fixture::read(fx.root() + "/n/twice.txt.gz.gz"));
  for (int depth : {1, 4, 11, 12, 50}) {
    const RunResult r =
        run_ok(fx, {"/IC", "/TEXT=needle", "/NOLIST",
                    "--archive-depth=" + std::to_string(depth), "C:\\"});
    // The texts of the first |depth| levels are searched.
    EXPECT_EQ(static_cast<size_t>(std::min(depth, 12)),
              count_of(r.out, " needle\n") - count_of(r.out, "twice needle\n"))
        << depth << "\n"
        << r.out;
  }
  // The compressed file is decompressed once: its content is still gzip.
  const RunResult r =
      run_ok(fx, {"/IC", "/TEXT=needle", "C:\\twice.txt.gz.gz"});
  EXPECT_EQ(0u, count_of(r.out, "twice needle")) << r.out;
}

// Nested members are searched ahead on several threads as files are: the
// output is the one of a single thread.
TEST(NestedArchiveE2E, FourThreadsWriteWhatOneWrites) {
  Fixture fx;
  build(fx);
  if (HasFatalFailure()) return;
  for (const Args& args :
       {Args{"/IC", "/TEXT=needle", "--archive-depth=3", "C:\\PKG\\"},
        Args{"/IC", "/TEXT=e", "-l", "--native", "C:\\PKG\\"},
        Args{"/IC", "/OF$U", "C:\\PKG\\"}}) {
    const ThreadRuns runs = run_on_one_and_four_threads(fx, args);
    EXPECT_EQ(runs.one.out, runs.four.out) << label_of(args);
    EXPECT_EQ(runs.one.err, runs.four.err) << label_of(args);
  }
}

// The profile's archive-depth= is the option's default.
TEST(NestedArchiveE2E, ProfileKeySetsTheDepth) {
  Fixture fx;
  build(fx, {"a.tar"});
  if (HasFatalFailure()) return;
  fx.write_profile("[defaults]\narchive-depth=3\n");
  const std::string deep = "C:\\PKG\\a.tar\\\\b.tar\\\\c.tar.gz\\\\deep.txt\n";
  EXPECT_EQ(1u,
            count_of(run_ok(fx, {"/IC", "/OF$P$F", "C:\\PKG\\"}).out, deep));
  EXPECT_EQ(
      0u,
      count_of(
          run_ok(fx, {"/IC", "/OF$P$F", "--archive-depth=2", "C:\\PKG\\"}).out,
          deep));
}

}  // namespace
}  // namespace jex_test
