// vesk-host as a user runs it: exit codes, what it prints, and what it leaves behind.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

struct HostRun {
  int status = -1;
  std::string out, err;
};

class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("vesk_host_cli_" + std::to_string(::getpid()) + "_" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "home");
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Runs vesk-host with `arguments` (a shell word list), in `folder` (by default the
  // test's own), with a home and data folder of the test's own.
  HostRun Host(const std::string& arguments, const std::string& folder = {}) {
    const std::string command = "cd '" + (folder.empty() ? dir_.string() : folder) + "' && HOME='" + (dir_ / "home").string() +
                                "' XDG_DATA_HOME='" + (dir_ / "home/.local/share").string() + "' '" VESK_HOST_BINARY
                                "' " + arguments + " >'" + (dir_ / "out.txt").string() + "' 2>'" + (dir_ / "err.txt").string() + "'";
    HostRun run;
    const int status = std::system(command.c_str());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = Read("out.txt");
    run.err = Read("err.txt");
    fs::remove(dir_ / "out.txt");
    fs::remove(dir_ / "err.txt");
    return run;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(dir_ / name);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }
  fs::path dir_;
};

std::string Sample() {
  const std::string path = std::string(VESK_SOURCE_DIR) + "/out/samples/astronaut.png";
  return fs::exists(path) ? path : std::string();
}

TEST_F(CommandLine, HelpAndUsageErrors) {
  const struct {
    const char* arguments;
    int status;
    const char* out;  // a fragment of stdout, or of stderr with a status other than 0
  } cases[] = {
      {"--help", 0, "vesk-host idphoto PHOTO"},
      {"run --help", 0, "usage: vesk-host run SCRIPT"},
      {"idphoto --help", 0, "--size FORMAT"},
      {"", 1, "usage:"},
      {"frobnicate", 1, "unknown command \"frobnicate\""},
      {"run", 1, "usage: vesk-host run SCRIPT"},
      {"landmarks photo.png -o faces.png", 1, "name the output *.json"},
      {"landmarks photo.png -o faces.json --landmarks-model", 1, "--landmarks-model takes dlib or network"},
      {"landmarks photo.png -o faces.json --landmarks-model mesh", 1, "takes dlib or network, not \"mesh\""},
      {"idphoto p.png -o o.png --mode 0 --background blue", 1, "--mode 0 keeps the photo's background"},
  };
  for (const auto& c : cases) {
    const HostRun run = Host(c.arguments);
    EXPECT_EQ(run.status, c.status) << c.arguments << "\n" << run.err;
    EXPECT_NE((c.status == 0 ? run.out : run.err).find(c.out), std::string::npos)
        << c.arguments << " printed:\n" << run.out << run.err;
  }
  EXPECT_FALSE(fs::exists(dir_ / "faces.png"));
}

// A run prints its results and nothing else; the engine's log goes only where asked.
TEST_F(CommandLine, QuietUnlessAskedAndNothingInTheHomeFolder) {
  const std::string sample = Sample();
  if (sample.empty()) GTEST_SKIP() << "sample portrait unavailable: run scripts/fetch_sample.sh";
  HostRun run = Host("idphoto '" + sample + "' -o id.png");
  if (run.status == 5) GTEST_SKIP() << "this build has no face detection";
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "") << "no engine log, no decoder warnings";
  EXPECT_NE(run.out.find("ID photo at 300 dpi -> id.png"), std::string::npos) << run.out;

  run = Host("idphoto '" + sample + "' -o id.png --log engine.log");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_NE(Read("engine.log").find("EditEngineLaunch"), std::string::npos);
  run = Host("idphoto '" + sample + "' -o id.png --verbose");
  EXPECT_NE(run.err.find("EditEngineLaunch"), std::string::npos);

  // A photo scaled down until no face can be found: the size is to blame, not the photo.
  run = Host("idphoto '" + sample + "' -o small.png --max-size 64");
  EXPECT_EQ(run.status, 3);
  EXPECT_NE(run.err.find("--max-size 64"), std::string::npos) << run.err;

  // A session that saves history steps keeps them in its own folders.
  const std::string script = std::string(VESK_SOURCE_DIR) + "/tests/scripts/edit_session.txt";
  run = Host("run '" + script + "'", VESK_SOURCE_DIR);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::is_empty(dir_ / "home")) << "the run wrote into the home folder";
}

TEST_F(CommandLine, BatchWritesEachPhotoIntoTheFolder) {
  const std::string sample = Sample();
  if (sample.empty()) GTEST_SKIP() << "sample portrait unavailable: run scripts/fetch_sample.sh";
  fs::copy_file(sample, dir_ / "anna.png");
  fs::copy_file(sample, dir_ / "ben.png");
  std::ofstream(dir_ / "broken.jpg") << "\xFF\xD8 not a photo";
  const HostRun run = Host("idphoto anna.png broken.jpg ben.png -o results/ --format jpg --size us");
  if (run.status == 5) GTEST_SKIP() << "this build has no face detection";
  EXPECT_EQ(run.status, 2) << "the broken photo's code\n" << run.err;
  EXPECT_NE(run.err.find("broken.jpg"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("2 of 3 photos written into results/"), std::string::npos) << run.out;
  EXPECT_TRUE(fs::exists(dir_ / "results/anna.jpg"));
  EXPECT_TRUE(fs::exists(dir_ / "results/ben.jpg"));
  EXPECT_FALSE(fs::exists(dir_ / "results/broken.jpg"));
  // Each photo is read and examined while the engine works on the one before: the same
  // photo still makes the same ID photo.
  EXPECT_EQ(Read("results/anna.jpg"), Read("results/ben.jpg"));
}

// Without the face networks' files (the test's home folder has no model cache) the jobs
// find the faces with dlib and say why.
TEST_F(CommandLine, LandmarksFallBackToDlibWithoutTheNetworks) {
  const std::string sample = Sample();
  if (sample.empty()) GTEST_SKIP() << "sample portrait unavailable: run scripts/fetch_sample.sh";
  const std::string why =
      "by dlib (the face networks are unavailable: no face network at " + (dir_ / "home/.cache/vesk/models/").string();
  const HostRun run = Host("idphoto '" + sample + "' -o id.png --landmarks-model network");
  if (run.status == 5) GTEST_SKIP() << "this build has no face detection";
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("idphoto: landmarks " + why), std::string::npos) << run.out;
  EXPECT_TRUE(fs::exists(dir_ / "id.png"));
  const HostRun faces = Host("landmarks '" + sample + "' -o faces.json --landmarks-model network");
  ASSERT_EQ(faces.status, 0) << faces.err;
  EXPECT_NE(faces.out.find(why), std::string::npos) << faces.out;
  EXPECT_TRUE(fs::exists(dir_ / "faces.json"));
}

}  // namespace
