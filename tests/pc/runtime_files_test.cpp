// Tests of the run-time's text files on a headless machine: every byte read
// unchanged, the end-of-file test and its byte 26, and reading a file that
// is not open, each on both machines (charged, and inline); the 79-character
// name, host failures as DOS codes through the I/O check, a long file read
// in 4 KB blocks, and closing a file that is not open.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <ostream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "host/headless/headless_face.h"
#include "support/game_fixture.h"

#include <system.h>

namespace pc {
namespace {

// A folder for the files and a headless machine on it.
class FilesTest : public ::testing::Test {
 protected:
  FilesTest() { UseMachine(kPeriodPc); }
  // A fresh machine of this cost model on the folder.
  void UseMachine(const CostModel& costs) {
    HeadlessConfig config;
    config.folder = folder_.path().string();
    machine_ = std::make_unique<HeadlessMachine>(config, MachineConfig{costs});
  }
  int Run(std::function<void()> main) { return machine_->Run(main); }
  const std::string& Text() const { return machine_->face.Text(); }

  testing_support::GameFolder folder_;
  std::unique_ptr<HeadlessMachine> machine_;
};

// The same reading on both machines: the period PC's, charged for every
// character, goes by way of the run-time; the ideal machine's takes its
// characters inline from the buffer up to its end.
struct MachineKind {
  const char* name;
  CostModel costs;
};
void PrintTo(const MachineKind& kind, std::ostream* os) { *os << kind.name; }
const MachineKind kMachineKinds[] = {{"PeriodPc", kPeriodPc}, {"IdealMachine", kIdealPc}};

class ReadingTest : public FilesTest, public ::testing::WithParamInterface<MachineKind> {
 protected:
  ReadingTest() { UseMachine(GetParam().costs); }
};

INSTANTIATE_TEST_SUITE_P(OnEachMachine, ReadingTest, ::testing::ValuesIn(kMachineKinds),
                         [](const ::testing::TestParamInfo<MachineKind>& kind) {
                           return std::string(kind.param.name);
                         });

// The error stop's message for `code`, the place as any four hex digits
// twice.
::testing::AssertionResult IsRunError(const std::string& text, int code) {
  char head[32];
  std::snprintf(head, sizeof head, "Runtime error %03d at ", code);
  static const std::regex place("[0-9A-F]{4}:[0-9A-F]{4}\\.\r\n");
  if (text.rfind(head, 0) == 0 && std::regex_match(text.substr(std::string(head).size()), place)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "text was \"" << text << "\"";
}

TEST_P(ReadingTest, ReadGivesEveryByteUnchangedThen26WithoutError) {
  std::string content;
  for (int i = 0; i < 256; ++i) content += static_cast<char>(i);
  content += "\r\n\x1a\r\n\x1a";
  folder_.Write("bytes.bit", content);
  std::string read, past;
  const int code = Run([&] {
    TextFile f;
    Assign(f, "bytes.bit");
    Reset(f);
    IOCheck();
    for (std::size_t i = 0; i < content.size(); ++i) {
      read += Read(f);
      IOCheck();
    }
    for (int i = 0; i < 3; ++i) {
      past += Read(f);
      IOCheck();
    }
    Close(f);
    IOCheck();
  });
  EXPECT_EQ(code, 0) << Text();
  EXPECT_EQ(read, content);
  EXPECT_EQ(past, "\x1a\x1a\x1a");
  EXPECT_EQ(Text(), "");
}

TEST_P(ReadingTest, EofAtTheEndAndBeforeA26ThatStaysUnread) {
  struct Case {
    const char* name;
    std::string content;
  };
  const std::vector<Case> kCases = {
      {"empty", ""},
      {"a 26 inside", std::string("ab\x1a"
                                  "cd")},
      {"only a 26", "\x1a"},
      {"two 26s", std::string("x\x1a\x1ay")},
      {"a 26 first in the second block", std::string(4096, 'x') + "\x1ay"},
      {"a 26 last in the first block", std::string(4095, 'x') + "\x1a\x1a"},
      {"the end at a block's end", std::string(8192, 'x')},
      {"lines", "0x0\r\n1X2\r\n"},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    folder_.Write("eof.bit", k.content);
    // At each position: Eof twice (a 26 stays unread), then Read.
    std::vector<bool> eofs;
    std::string read;
    const int code = Run([&] {
      TextFile f;
      Assign(f, "eof.bit");
      Reset(f);
      IOCheck();
      for (std::size_t i = 0; i <= k.content.size(); ++i) {
        eofs.push_back(Eof(f));
        IOCheck();
        eofs.push_back(Eof(f));
        if (i < k.content.size()) read += Read(f);
        IOCheck();
      }
      Close(f);
      IOCheck();
    });
    EXPECT_EQ(code, 0) << Text();
    std::vector<bool> expected;
    for (std::size_t i = 0; i <= k.content.size(); ++i) {
      const bool eof = i == k.content.size() || k.content[i] == '\x1a';
      expected.push_back(eof);
      expected.push_back(eof);
    }
    EXPECT_EQ(eofs, expected);
    EXPECT_EQ(read, k.content);
  }
}

TEST_P(ReadingTest, ReadingAFileThatIsNotOpenGives104) {
  folder_.Write("open.bit", "0123");
  struct Case {
    const char* name;
    std::function<void(TextFile&)> before;  // what leaves the file unopened
    bool eof;                               // Eof, not Read
  };
  const std::vector<Case> kCases = {
      {"Read before Reset", [](TextFile&) {}, false},
      {"Eof before Reset", [](TextFile&) {}, true},
      {"Read after Close, mid-file",
       [](TextFile& f) {
         Reset(f);
         Read(f);
         Close(f);
       },
       false},
      {"Eof after Close, mid-file",
       [](TextFile& f) {
         Reset(f);
         Read(f);
         Close(f);
       },
       true},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    UseMachine(GetParam().costs);
    bool past = false;
    const int code = Run([&] {
      TextFile f;
      Assign(f, "open.bit");
      k.before(f);
      IOCheck();
      if (k.eof) {
        Eof(f);
      } else {
        Read(f);
      }
      IOCheck();
      past = true;
    });
    EXPECT_EQ(code, 104);
    EXPECT_TRUE(IsRunError(Text(), 104));
    EXPECT_FALSE(past);
  }
}

TEST_F(FilesTest, ANameKeepsItsFirst79Characters) {
  const std::string name80 = std::string(76, 'n') + ".bit";  // 80 characters
  const std::string name79 = name80.substr(0, 79);
  struct Case {
    const char* name;
    std::string assigned;
    std::string onDisk;
    int code;  // of the open
  };
  const std::vector<Case> kCases = {
      {"80 characters open the file of the first 79", name80, name79, 0},
      {"79 characters open their own file", name79, name79, 0},
      {"the 80-character file is not reached", name80, name80, 2},
  };
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    testing_support::GameFolder folder;
    folder.Write(k.onDisk, "ok");
    HeadlessConfig config;
    config.folder = folder.path().string();
    HeadlessMachine m(config);
    char first = 0;
    const auto body = [&] {
      TextFile f;
      Assign(f, k.assigned);
      Reset(f);
      IOCheck();
      first = Read(f);
    };
    const int code = m.Run(body);
    EXPECT_EQ(code, k.code);
    if (k.code == 0) {
      EXPECT_EQ(first, 'o');
    } else {
      EXPECT_TRUE(IsRunError(m.face.Text(), k.code));
    }
  }
}

TEST_F(FilesTest, OpenFailuresStopWithTheirDosCodes) {
  std::filesystem::create_directory(folder_.path() / "folder.bit");
  std::filesystem::create_directory(folder_.path() / "sub");
  folder_.Write("sub/inner.bit", "0X");
  struct Case {
    const char* name;
    const char* file;
    int code;
  };
  constexpr std::array<Case, 7> kCases = {{
      {"missing file", "missing.bit", 2},
      {"missing file in a folder", "sub/missing.bit", 2},
      {"missing folder", "nodir/egg01.bit", 3},
      {"missing folder, DOS separator", "nodir\\egg01.bit", 3},
      {"a file where a folder should be", "egg01.bit/x.bit", 3},
      {"a folder where the file should be", "folder.bit", 5},
      {"a folder, DOS separator", "sub\\", 5},
  }};
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    HeadlessConfig config;
    config.folder = folder_.path().string();
    HeadlessMachine m(config);
    bool openAfterFailure = true, ranOn = false;
    const auto body = [&] {
      TextFile f;
      Assign(f, k.file);
      Reset(f);
      openAfterFailure = f.open;
      IOCheck();
      ranOn = true;
    };
    EXPECT_EQ(m.Run(body), k.code);
    EXPECT_TRUE(IsRunError(m.face.Text(), k.code));
    EXPECT_FALSE(openAfterFailure);
    EXPECT_FALSE(ranOn);
  }
  // A file inside a folder opens.
  const int code = Run([] {
    TextFile f;
    Assign(f, "sub\\inner.bit");
    Reset(f);
    IOCheck();
  });
  EXPECT_EQ(code, 0) << Text();
}

TEST_F(FilesTest, TheSixteenthOpenFileFindsNoFreeHandle) {
  std::vector<TextFile> files(16);
  int opened = 0;
  const int code = Run([&] {
    for (std::size_t i = 0; i < 15; ++i) {
      Assign(files[i], "egg01.bit");
      Reset(files[i]);
      IOCheck();
      ++opened;
    }
    // Closing one frees its handle for another.
    Close(files[3]);
    IOCheck();
    Reset(files[3]);
    IOCheck();
    ++opened;
    Assign(files[15], "egg02.bit");
    Reset(files[15]);
    IOCheck();
    ++opened;
  });
  EXPECT_EQ(code, 4);
  EXPECT_EQ(opened, 16);
  EXPECT_TRUE(IsRunError(Text(), 4));
}

// A host file of `size` bytes made on the fly, which fails with a read error
// after `failAfter` bytes; records every read asked of it.
class MadeFiles final : public HostFiles {
 public:
  MadeFiles(std::uint64_t size, std::uint64_t failAfter) : size_(size), failAfter_(failAfter) {}
  static char ByteAt(std::uint64_t i) { return static_cast<char>((i * 131 + (i >> 9)) & 0xFF); }

  int Open(std::string_view) override { return 3; }
  long Read(int handle, std::uint8_t* buffer, std::size_t size) override {
    EXPECT_EQ(handle, 3);
    ++reads;
    largestRead = std::max(largestRead, size);
    buffers.insert(buffer);
    if (pos_ >= failAfter_) return -100;
    const std::uint64_t n = std::min<std::uint64_t>({size, size_ - pos_, failAfter_ - pos_});
    for (std::uint64_t i = 0; i < n; ++i) buffer[i] = static_cast<std::uint8_t>(ByteAt(pos_ + i));
    pos_ += n;
    return static_cast<long>(n);
  }
  void Close(int) override { ++closes; }

  int reads = 0, closes = 0;
  std::size_t largestRead = 0;
  std::set<const std::uint8_t*> buffers;

 private:
  std::uint64_t size_, failAfter_, pos_ = 0;
};

TEST_F(FilesTest, AReadErrorMidFileStopsWithCode100) {
  struct Case {
    const char* name;
    bool eofFirst;  // the end-of-file test meets the error first
  };
  constexpr std::array<Case, 2> kCases = {{{"Read", false}, {"Eof", true}}};
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    HeadlessMachine m;
    MadeFiles files(1 << 20, 6000);
    m.face.UseFiles(files);
    std::uint64_t good = 0;
    const auto body = [&] {
      TextFile f;
      Assign(f, "egg01.bit");
      Reset(f);
      IOCheck();
      // Without the error stop this loop would end at the first byte
      // that is not the file's, and the program would end normally.
      for (;;) {
        if (k.eofFirst) {
          static_cast<void>(Eof(f));
          IOCheck();
        }
        const char c = Read(f);
        IOCheck();
        if (c != MadeFiles::ByteAt(good)) break;
        ++good;
      }
    };
    EXPECT_EQ(m.Run(body), 100);
    EXPECT_TRUE(IsRunError(m.face.Text(), 100));
    // The error comes where the host's file broke: after the 4096 bytes of
    // the first block and the 1904 of the second, at the third read.
    EXPECT_EQ(good, 6000u);
    EXPECT_EQ(files.reads, 3);
  }
}

TEST_F(FilesTest, AFileFarLargerThanTheBufferReadsThroughInOneBuffer) {
  constexpr std::uint64_t kSize = 8u << 20;  // 8 MB
  HeadlessMachine m;
  MadeFiles files(kSize, kSize + 1);
  m.face.UseFiles(files);
  std::uint64_t wrong = 0;
  bool eofAtEnd = false;
  const auto body = [&] {
    TextFile f;
    Assign(f, "big.bit");
    Reset(f);
    IOCheck();
    for (std::uint64_t i = 0; i < kSize; ++i) {
      wrong += Read(f) != MadeFiles::ByteAt(i);
      IOCheck();
    }
    eofAtEnd = Eof(f);
    IOCheck();
    Close(f);
    IOCheck();
  };
  EXPECT_EQ(m.Run(body), 0) << m.face.Text();
  EXPECT_EQ(wrong, 0u);
  EXPECT_TRUE(eofAtEnd);
  // Read in blocks of at most 4 KB, always into the file variable's one
  // buffer, and each byte once: nothing grows with the file.
  EXPECT_EQ(files.largestRead, TextFile::kBufferSize);
  EXPECT_EQ(files.buffers.size(), 1u);
  EXPECT_EQ(files.reads, static_cast<int>(kSize / TextFile::kBufferSize) + 1);
  EXPECT_EQ(files.closes, 1);
}

TEST_F(FilesTest, ClosingAFileThatIsNotOpenGives103) {
  struct Case {
    const char* name;
    void (*before)(TextFile&);
  };
  const std::array<Case, 3> kCases = {{
      {"never assigned", [](TextFile&) {}},
      {"assigned, never opened", [](TextFile& f) { Assign(f, "egg01.bit"); }},
      {"closed already",
       [](TextFile& f) {
         Assign(f, "egg01.bit");
         Reset(f);
         IOCheck();
         Close(f);
         IOCheck();
       }},
  }};
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.name);
    HeadlessConfig config;
    config.folder = folder_.path().string();
    HeadlessMachine m(config);
    const auto body = [&] {
      TextFile f;
      k.before(f);
      Close(f);
      IOCheck();
    };
    EXPECT_EQ(m.Run(body), 103);
    EXPECT_TRUE(IsRunError(m.face.Text(), 103));
  }
}

}  // namespace
}  // namespace pc
