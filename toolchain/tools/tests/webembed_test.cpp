// webembed: names, the C text, exit codes, and the C file compiled by the
// host's C compiler giving back the input's bytes.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <random>
#include <sstream>

#include "files.h"
#include "process.h"
#include "webembed.h"

namespace velmora::tools {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& p) {
  std::string bytes;
  platform::readFile(p.string(), bytes);
  return bytes;
}

void write_file(const fs::path& p, const std::string& bytes) {
  ASSERT_TRUE(platform::writeFileAtomic(p.string(), bytes)) << p;
}

const char* const kHead =
    "/* THIS IS AN AUTOMATICALLY GENERATED FILE */\n"
    "/* DO NOT EDIT - CHANGES MADE TO THIS FILE WILL BE LOST */\n"
    "#include <http.h>\n";

struct WebEmbed : ::testing::Test {
  fs::path dir;
  fs::path here;
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "webembed-XXXXXX").string();
    dir = mkdtemp(tmpl.data());
    here = fs::current_path();
    fs::current_path(dir);
  }
  void TearDown() override {
    fs::current_path(here);
    fs::remove_all(dir);
  }
  int run(const std::vector<std::string>& args, std::string& messages) {
    std::ostringstream out;
    int status = webembed_main(args, out);
    messages = out.str();
    return status;
  }
  platform::RunResult program(const std::vector<std::string>& argv) {
    platform::SpawnOptions o;
    o.argv = argv;
    o.workDir = dir.string();
    return platform::runProcess(o, 60000);
  }
};

TEST_F(WebEmbed, NamesFromTheArgument) {
  struct Case {
    const char* input;
    std::optional<std::string> folder;
    const char* identifier;
    const char* output;
  } cases[] = {
      {"web\\index.html", std::nullopt, "index_html", "web/index_html.c"},
      {"web/index.html", std::string("out"), "index_html", "out/index_html.c"},
      // What C's identifiers cannot hold becomes '_'; the file keeps it.
      {"a.b/c.d.png", std::nullopt, "c_d_png", "a.b/c.d_png.c"},
      {"my-page.htm", std::nullopt, "my_page_htm", "my-page_htm.c"},
      {"my page.css", std::string("o\\sub"), "my_page_css", "o/sub/my page_css.c"},
      {"404.html", std::nullopt, "_404_html", "404_html.c"},
      // A dot in a folder counts when the file name has none.
      {"my.dir\\page", std::nullopt, "my_dir_page", "my_dir/page.c"},
  };
  for (auto& c : cases) {
    auto n = embed_names(c.input, c.folder);
    ASSERT_TRUE(n) << c.input;
    EXPECT_EQ(n->identifier, c.identifier) << c.input;
    EXPECT_EQ(n->output, c.output) << c.input;
  }
  EXPECT_FALSE(embed_names("web/page", std::nullopt));
}

TEST_F(WebEmbed, TenBytesALineAfterATab) {
  // An empty file: C has no empty array, so one 0 stands in, of size 0.
  EXPECT_EQ(embed_source("x", ""), std::string(kHead) +
                                       "const unsigned char x_data[] = {\n\t0x00,};\n"
                                       "const struct staticpage x={(unsigned char *)x_data,0};\n");
  EXPECT_EQ(embed_source("ab_txt", "AB"),
            std::string(kHead) +
                "const unsigned char ab_txt_data[] = {\n\t0x41,0x42,};\n"
                "const struct staticpage ab_txt={(unsigned char *)ab_txt_data,sizeof(ab_txt_data)};\n");
  EXPECT_EQ(embed_source("e", std::string("0123456789\xff", 11)),
            std::string(kHead) +
                "const unsigned char e_data[] = {\n\t0x30,0x31,0x32,0x33,0x34,0x35,0x36,0x37,0x38,0x39,"
                "\n\t0xff,};\nconst struct staticpage e={(unsigned char *)e_data,sizeof(e_data)};\n");
}

TEST_F(WebEmbed, ExitCodesAndMessages) {
  std::string m;
  EXPECT_EQ(run({}, m), 1);
  EXPECT_EQ(m, "webembed <filename.ext>  or\nwebembed <output directory> <filename.ext>\n");
  EXPECT_EQ(run({"a", "b", "c"}, m), 1);
  EXPECT_EQ(run({"missing.html"}, m), 2);
  EXPECT_EQ(m, "Unable to open missing.html\n");
  write_file(dir / "README", "text");
  EXPECT_EQ(run({"README"}, m), 4);
  EXPECT_EQ(m, "Opened README\nCan't find the '.' in README\n");
  write_file(dir / "index.html", "AB");
  EXPECT_EQ(run({"index.html"}, m), 0);
  EXPECT_EQ(m, "Opened index.html\nOpening index_html.c\n");
  EXPECT_EQ(read_file(dir / "index_html.c"), embed_source("index_html", "AB"));
  EXPECT_EQ(run({"out\\deep", "index.html"}, m), 0);  // the folder is made
  EXPECT_EQ(read_file(dir / "out/deep/index_html.c"), embed_source("index_html", "AB"));
  write_file(dir / "file", "");
  EXPECT_EQ(run({"file", "index.html"}, m), 3);  // a folder that cannot be made
  EXPECT_EQ(m, "Opened index.html\nUnable to open file/index_html.c\n");
}

TEST_F(WebEmbed, FailedWriteLeavesNoPartialFile) {
  std::string big(200000, 'x');
  write_file(dir / "big.png", big);
  write_file(dir / "big_png.c", "older");
  // The file-size limit stands in for a full disk.
  auto r = program({"/bin/sh", "-c", "trap '' XFSZ; ulimit -f 16; exec \"$0\" big.png",
                    std::string(VELMORA_BUILD_DIR) + "/bin/webembed"});
  EXPECT_TRUE(r.status.exited);
  EXPECT_EQ(r.status.code, 3) << r.errors;
  EXPECT_EQ(r.errors, "Opened big.png\nUnable to open big_png.c\n");
  EXPECT_EQ(read_file(dir / "big_png.c"), "older");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 2);
}

// The program's C file, compiled with the installation's http.h and a main
// that writes the array out, gives back the input's bytes.
TEST_F(WebEmbed, CompiledArrayHoldsTheFile) {
  std::mt19937 rng(7);
  std::string bytes(1234, '\0');
  for (auto& b : bytes) b = static_cast<char>(rng());
  fs::create_directory(dir / "site");
  write_file(dir / "site/logo-1.gif", bytes);
  auto r = program({std::string(VELMORA_BUILD_DIR) + "/bin/webembed", "gen", "site\\logo-1.gif"});
  ASSERT_EQ(r.status.code, 0) << r.errors;
  EXPECT_EQ(r.errors, "Opened site/logo-1.gif\nOpening gen/logo-1_gif.c\n");
  // The installation's http.h alone, beside the host's own headers.
  fs::create_directory(dir / "inc");
  fs::copy_file(fs::path(VELMORA_BUILD_DIR) / "include" / "http.h", dir / "inc" / "http.h");
  write_file(dir / "main.c",
             "#include <stdio.h>\n#include <http.h>\n"
             "extern const struct staticpage logo_1_gif;\n"
             "int main(void) { fwrite(logo_1_gif.data, 1, logo_1_gif.size, stdout); return 0; }\n");
  auto cc = program({VELMORA_C_COMPILER, "-Iinc", "-o", "dump", "main.c", "gen/logo-1_gif.c"});
  ASSERT_EQ(cc.status.code, 0) << cc.errors << cc.output;
  auto dump = program({(dir / "dump").string()});
  EXPECT_EQ(dump.output, bytes);
}

// What webembed writes compiles for the target as it stands, through vexacc
// with the installation's headers: a page, an empty file, a name with a blank.
TEST_F(WebEmbed, TheCFileCompilesForTheTarget) {
  write_file(dir / "index.html", "<html></html>\n");
  write_file(dir / "empty.txt", "");
  write_file(dir / "a b.txt", "x");
  for (const char* input : {"index.html", "empty.txt", "a b.txt"}) {
    auto r = program({std::string(VELMORA_BUILD_DIR) + "/bin/webembed", "gen", input});
    ASSERT_EQ(r.status.code, 0) << r.errors;
  }
  for (const char* c : {"gen/index_html.c", "gen/empty_txt.c", "gen/a b_txt.c"}) {
    fs::copy_file(dir / c, dir / "page.c", fs::copy_options::overwrite_existing);
    auto cc = program({std::string(VELMORA_BUILD_DIR) + "/bin/vexacc", "-quiet", "-asm", "-nolink", "page.c"});
    EXPECT_EQ(cc.status.code, 0) << c << "\n" << cc.output << cc.errors;
    EXPECT_TRUE(fs::exists(dir / "page.obj")) << c;
    fs::remove(dir / "page.obj");
  }
}

}  // namespace
}  // namespace velmora::tools
