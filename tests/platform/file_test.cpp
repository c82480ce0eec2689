// Opening, creating, reading and writing files, and the share modes that the locks stand for.
#include "platform/file.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#endif

#include <functional>

#include "platform/errors.h"
#include "tests/support/disk_util.h"
#include "tests/support/temp_dir.h"

namespace platform {
namespace {

using testsupport::EntryExists;
using testsupport::MakeFolder;
using testsupport::MakeSymlink;
using testsupport::ReadFile;
using testsupport::SetReadOnly;
using testsupport::TempDir;
using testsupport::WriteFile;

#ifndef _WIN32
// Runs fn in a child process and returns its exit code (or -1 when it did not exit normally).
int RunInChild(const std::function<int()>& fn) {
  const pid_t pid = fork();
  if (pid == 0) _exit(fn());
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}
#endif

TEST(FileErrors, SayWhichFileFailed) {
  const EFOpenError open_error("/d/\xE3\x81\x82.txt");
  EXPECT_STREQ(open_error.what(), "ファイル /d/\xE3\x81\x82.txt は開けません");
  EXPECT_EQ(open_error.Path(), "/d/\xE3\x81\x82.txt");
  const EFCreateError create_error("/d/a.txt");
  EXPECT_STREQ(create_error.what(), "ファイル /d/a.txt を作成できません");
  EXPECT_EQ(create_error.Path(), "/d/a.txt");
  EXPECT_STREQ(EWriteError("/d/a.txt").what(), "ファイル /d/a.txt に書き込めません");
  EXPECT_STREQ(EReadError("/d/a.txt").what(), "ファイル /d/a.txt を読み込めません");
}

TEST(File, ReadsAndWritesBytesExactly) {
  TempDir dir;
  const std::string path = dir / "f";
  const std::string bytes("a\r\nb\0c\x83\x5C\xFF\n", 10);
  {
    File file = File::Create(path);
    file.Write(bytes.substr(0, 4));
    file.Write(bytes.substr(4));
    file.Sync();
    file.Close();
    EXPECT_FALSE(file.IsOpen());
  }
  EXPECT_EQ(ReadFile(path), bytes);
  File file = File::OpenRead(path, ShareMode::kShareRead);
  EXPECT_EQ(file.Size(), 10);
  char head[3];
  ASSERT_EQ(file.Read(head, sizeof head), 3u);
  EXPECT_EQ(std::string(head, 3), bytes.substr(0, 3));
  EXPECT_EQ(file.ReadAll(), bytes.substr(3));
  EXPECT_EQ(file.ReadAll(), "");
  EXPECT_EQ(file.Read(head, sizeof head), 0u);
}

TEST(File, ReadsLargeFilesWhole) {
  TempDir dir;
  std::string big(300'000, '\0');
  for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
  WriteFile(dir / "big", big);
  EXPECT_EQ(File::OpenRead(dir / "big", ShareMode::kNoShare).ReadAll(), big);
}

TEST(File, OpenReadRefusesWhatIsNoRegularFile) {
  TempDir dir;
  MakeFolder(dir / "folder");
  std::vector<std::string> paths = {dir / "missing", dir / "folder", std::string("")};
#ifndef _WIN32
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);  // opening must not wait for a writer
  paths.push_back(dir / "fifo");
#endif
  for (const std::string& path : paths) {
    for (const ShareMode mode : {ShareMode::kShareRead, ShareMode::kNoShare}) {
      SCOPED_TRACE(path);
      try {
        File::OpenRead(path, mode);
        ADD_FAILURE() << "opened";
      } catch (const EFOpenError& e) {
        EXPECT_EQ(std::string(e.what()), "ファイル " + path + " は開けません");
        EXPECT_EQ(e.Path(), path);
      }
    }
  }
}

TEST(File, CreateMakesOrCutsAndRefusesReadOnlyFiles) {
  TempDir dir;
  WriteFile(dir / "old", "old content");
  File::Create(dir / "old").Write("new");
  EXPECT_EQ(ReadFile(dir / "old"), "new");
  File::Create(dir / "fresh");
  EXPECT_EQ(ReadFile(dir / "fresh"), "");

  WriteFile(dir / "read_only", "keep");
  SetReadOnly(dir / "read_only");
  MakeFolder(dir / "folder");
  for (const std::string& path : {dir / "read_only", dir / "folder", dir / "no/such/folder/f"}) {
    SCOPED_TRACE(path);
    try {
      File::Create(path);
      ADD_FAILURE() << "created";
    } catch (const EFCreateError& e) {
      EXPECT_EQ(std::string(e.what()), "ファイル " + path + " を作成できません");
      EXPECT_EQ(e.Path(), path);
    }
  }
  EXPECT_EQ(ReadFile(dir / "read_only"), "keep");
}

TEST(File, OpenForWriteKeepsContentAndGivesInvalidFileOnFailure) {
  TempDir dir;
  WriteFile(dir / "f", "content");
  {
    File file = File::OpenForWrite(dir / "f");
    EXPECT_TRUE(file.IsOpen());
    EXPECT_NE(file.Handle(), kNoHandle);
  }
  EXPECT_EQ(ReadFile(dir / "f"), "content");
  EXPECT_TRUE(File::OpenForWrite(dir / "new").IsOpen());  // made when missing
  EXPECT_EQ(ReadFile(dir / "new"), "");

  SetReadOnly(dir / "f");
  EXPECT_FALSE(File::OpenForWrite(dir / "f").IsOpen());
  EXPECT_FALSE(File::OpenForWrite(dir / "no/such/f").IsOpen());
  EXPECT_EQ(File::OpenForWrite(dir / "no/such/f").Handle(), kNoHandle);
}

TEST(File, OpenForWriteCanRefuseToFollowALink) {
  TempDir dir;
  WriteFile(dir / "f", "content");
  if (!MakeSymlink("f", dir / "link")) GTEST_SKIP() << "this system makes no symbolic links (Wine does not)";
  ASSERT_TRUE(MakeSymlink("gone", dir / "dangling"));

  struct Case {
    const char* name;
    bool opens;
    bool is_link;
  };
  for (const Case& c : {Case{"f", true, false}, Case{"link", false, true}, Case{"dangling", false, true},
                        Case{"missing", true, false}}) {
    bool is_link = !c.is_link;
    const File file = File::OpenForWrite(dir / c.name, &is_link);
    EXPECT_EQ(file.IsOpen(), c.opens) << c.name;
    EXPECT_EQ(is_link, c.is_link) << c.name;
  }
  // Refusing the link made nothing where the dangling one points, and a read-only file is no link.
  EXPECT_FALSE(EntryExists(dir / "gone"));
  SetReadOnly(dir / "f");
  bool is_link = true;
  EXPECT_FALSE(File::OpenForWrite(dir / "f", &is_link).IsOpen());
  EXPECT_FALSE(is_link);
  // Without the flag a link is followed as before.
  SetReadOnly(dir / "f", false);
  EXPECT_TRUE(File::OpenForWrite(dir / "link").IsOpen());
}

TEST(File, OpenToReplaceReadsAndWritesOnlyARegularFileThatNobodyHolds) {
  TempDir dir;
  WriteFile(dir / "f", "content");
  {
    File file = File::OpenToReplace(dir / "f");
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(file.ReadAll(), "content");
    file.WriteAt("C", 0);
    // Nobody else may open it meanwhile, not even to read.
    EXPECT_THROW(File::OpenRead(dir / "f", ShareMode::kShareRead), EFOpenError);
  }
  EXPECT_EQ(ReadFile(dir / "f"), "Content");

  WriteFile(dir / "read-only", "r");
  SetReadOnly(dir / "read-only");
  MakeFolder(dir / "folder");
  std::vector<std::string> refused = {"read-only", "folder", "missing"};
  // Where the system makes no links (Wine), the other cases still count.
  if (MakeSymlink("f", dir / "link")) refused.push_back("link");
  for (const std::string& name : refused) {
    EXPECT_FALSE(File::OpenToReplace(dir / name).IsOpen()) << name;
  }
  EXPECT_FALSE(EntryExists(dir / "missing"));  // never made
  // A reader that shares the file keeps it from being held.
  const File reader = File::OpenRead(dir / "f", ShareMode::kShareRead);
  EXPECT_FALSE(File::OpenToReplace(dir / "f").IsOpen());
}

TEST(File, WriteThroughAReadOpenFails) {
  TempDir dir;
  WriteFile(dir / "f", "content");
  {
    File file = File::OpenRead(dir / "f", ShareMode::kNoShare);
    EXPECT_THROW(file.Write("x"), EWriteError);
    File invalid;
    EXPECT_THROW(invalid.Write("x"), EWriteError);
  }
  EXPECT_EQ(ReadFile(dir / "f"), "content");
}

TEST(File, WriteFailsWhenTheDiskTakesNoMore) {
#ifdef _WIN32
  GTEST_SKIP() << "needs a file-size limit (setrlimit) in a child process, which Windows does not have";
#else
  // A file-size limit makes writes stop part-way, as a full disk does; the partial write comes first.
  TempDir dir;
  const std::string path = dir / "f";
  const int code = RunInChild([&] {
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{10, 10};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
    File file = File::Create(path);
    try {
      file.Write(std::string(25, 'x'));
    } catch (const EWriteError& e) {
      return std::string(e.what()) == "ファイル " + path + " に書き込めません" ? 0 : 3;
    }
    return 1;
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ReadFile(path), std::string(10, 'x'));
#endif
}

// How a test plays another program that has the file open.
enum class Holder { kSharedReader, kExclusiveReader, kWriter, kCreator };

File Hold(Holder holder, const std::string& path) {
  switch (holder) {
    case Holder::kSharedReader:
      return File::OpenRead(path, ShareMode::kShareRead);
    case Holder::kExclusiveReader:
      return File::OpenRead(path, ShareMode::kNoShare);
    case Holder::kWriter:
      return File::OpenForWrite(path);
    case Holder::kCreator: {
      File file = File::Create(path);
      file.Write("content");
      return file;
    }
  }
  return File();
}

// Returns whether an open of the given kind succeeds while the file is held.
enum class Attempt { kOpenShared, kOpenExclusive, kCreate, kOpenForWrite };

bool Try(Attempt attempt, const std::string& path) {
  try {
    switch (attempt) {
      case Attempt::kOpenShared:
        return File::OpenRead(path, ShareMode::kShareRead).IsOpen();
      case Attempt::kOpenExclusive:
        return File::OpenRead(path, ShareMode::kNoShare).IsOpen();
      case Attempt::kCreate:
        return File::Create(path).IsOpen();
      case Attempt::kOpenForWrite:
        return File::OpenForWrite(path).IsOpen();
    }
  } catch (const EFOpenError& e) {
    EXPECT_TRUE(attempt == Attempt::kOpenShared || attempt == Attempt::kOpenExclusive);
    EXPECT_EQ(e.Path(), path);
  } catch (const EFCreateError& e) {
    EXPECT_EQ(attempt, Attempt::kCreate);
    EXPECT_EQ(e.Path(), path);
  }
  return false;
}

TEST(FileSharing, OnlySharedReadersMeetAndHeldFilesAreNeverCut) {
  TempDir dir;
  const std::string path = dir / "f";
  for (const Holder holder :
       {Holder::kSharedReader, Holder::kExclusiveReader, Holder::kWriter, Holder::kCreator}) {
    for (const Attempt attempt :
         {Attempt::kOpenShared, Attempt::kOpenExclusive, Attempt::kCreate, Attempt::kOpenForWrite}) {
      SCOPED_TRACE(testing::Message()
                   << "holder " << static_cast<int>(holder) << ", attempt " << static_cast<int>(attempt));
      WriteFile(path, "content");
      {
        File held = Hold(holder, path);
        ASSERT_TRUE(held.IsOpen());
        EXPECT_EQ(Try(attempt, path), holder == Holder::kSharedReader && attempt == Attempt::kOpenShared);
      }
      // Read once the holder is gone: on Windows the test's own reading is refused while it holds the file.
      EXPECT_EQ(ReadFile(path), "content");
      EXPECT_TRUE(Try(attempt, path)) << "the lock outlived its File";
    }
  }
}

#ifndef _WIN32
// Another process that opens a file and keeps it open until Release() or destruction.
class OtherProcess {
 public:
  // Forks; the child drops root rights first when as_nobody is set, then runs open and reports whether the
  // File it returned is open.
  OtherProcess(const std::function<File()>& open, bool as_nobody) {
    if (pipe(ready_) != 0 || pipe(finish_) != 0) return;
    pid_ = fork();
    if (pid_ != 0) {
      // Each side keeps only its own ends, so that the child sees the end of the pipe on Release().
      close(ready_[1]);
      close(finish_[0]);
      return;
    }
    close(ready_[0]);
    close(finish_[1]);
    if (as_nobody && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(2);
    char c = 'n';
    File held;
    try {
      held = open();
      if (held.IsOpen()) c = 'y';
    } catch (const std::exception&) {
    }
    if (write(ready_[1], &c, 1) != 1) _exit(1);
    char wait_for;
    if (read(finish_[0], &wait_for, 1) < 0) _exit(1);
    _exit(0);
  }
  ~OtherProcess() { Release(); }

  // Returns true once the child has the file open.
  bool Holds() {
    char c = 0;
    return pid_ > 0 && read(ready_[0], &c, 1) == 1 && c == 'y';
  }
  // Lets the child close the file and end, and waits for it.
  void Release() {
    if (pid_ <= 0) return;
    close(finish_[1]);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
    close(ready_[0]);
  }

 private:
  pid_t pid_ = -1;
  int ready_[2] = {-1, -1};
  int finish_[2] = {-1, -1};
};

TEST(FileSharing, ConflictsWithAnotherProcessUntilItEnds) {
  TempDir dir;
  const std::string path = dir / "f";
  WriteFile(path, "content");
  OtherProcess other([&] { return File::OpenForWrite(path); }, false);
  ASSERT_TRUE(other.Holds());
  EXPECT_THROW(File::OpenRead(path, ShareMode::kShareRead), EFOpenError);
  EXPECT_THROW(File::Create(path), EFCreateError);
  other.Release();
  EXPECT_TRUE(File::OpenRead(path, ShareMode::kShareRead).IsOpen());
  EXPECT_EQ(ReadFile(path), "content");
}

TEST(FileSharing, ExclusiveReadWithoutWriteAccessStillRefusesOthers) {
  // Without write access no exclusive lock can be had. The open must still fail while another opener holds
  // the file, and keep writers out while it is open. Root may write anything, so the other process gives that
  // up.
  TempDir dir;
  ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
  const std::string path = dir / "f";
  WriteFile(path, "content");
  ASSERT_EQ(chmod(path.c_str(), geteuid() == 0 ? 0644 : 0444), 0);
  {
    File held = File::OpenRead(path, ShareMode::kShareRead);
    OtherProcess other([&] { return File::OpenRead(path, ShareMode::kNoShare); }, true);
    EXPECT_FALSE(other.Holds());
  }
  OtherProcess other([&] { return File::OpenRead(path, ShareMode::kNoShare); }, true);
  ASSERT_TRUE(other.Holds());
  EXPECT_FALSE(File::OpenForWrite(path).IsOpen());
  EXPECT_THROW(File::Create(path), EFCreateError);
  EXPECT_EQ(ReadFile(path), "content");
}
#endif

}  // namespace
}  // namespace platform
