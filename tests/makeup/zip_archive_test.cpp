/*
 * Checks the ZIP reader and writer on archives held in memory: which entry names are accepted,
 * that writing is repeatable and reads back, and that damaged or oversized archives are refused
 * for the right reason. The bad archives mostly start as valid output of WriteZipArchive, and the
 * helpers then patch header fields in place by byte offset. Refusal runs the reader with default
 * limits and turns the outcome into text that the tests can search.
 */
#include "platform/io/zip_archive.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using vesk::ZipEntry;

ZipEntry Text(const std::string& name, const std::string& text) { return {name, {text.begin(), text.end()}}; }

// Offsets of an entry's local and central headers (the first ones after `from`).
size_t Find(const std::vector<uint8_t>& zip, uint32_t signature, size_t from = 0) {
  for (size_t i = from; i + 4 <= zip.size(); ++i) {
    uint32_t v;
    std::memcpy(&v, &zip[i], 4);
    if (v == signature) return i;
  }
  return std::string::npos;
}
// The bytes "PK" 3 4 and "PK" 1 2, read as little-endian integers.
constexpr uint32_t kLocal = 0x04034b50, kCentral = 0x02014b50;

void Put32(std::vector<uint8_t>& zip, size_t at, uint32_t v) { std::memcpy(&zip[at], &v, 4); }

// Rewrites the stated unpacked size of the first entry in both of its headers.
void StateSize(std::vector<uint8_t>& zip, uint32_t size) {
  // Both copies are changed so that the headers agree with each other and only the claim about the
  // data is false.
  Put32(zip, Find(zip, kLocal) + 22, size);
  Put32(zip, Find(zip, kCentral) + 24, size);
}

// Renames the second entry (same name length) in both of its headers.
void RenameSecond(std::vector<uint8_t>& zip, const std::string& name) {
  // Searching again from 4 bytes past the first signature finds the second header.
  const size_t local = Find(zip, kLocal, Find(zip, kLocal) + 4);
  const size_t central = Find(zip, kCentral, Find(zip, kCentral) + 4);
  // Names follow the fixed part of a header, 30 bytes in a local one and 46 in a central one. A
  // name of another length would overwrite what follows or leave old letters behind.
  std::memcpy(&zip[local + 30], name.data(), name.size());
  std::memcpy(&zip[central + 46], name.data(), name.size());
}

std::string Refusal(const std::vector<uint8_t>& zip) {
  std::string error;
  const auto entries = vesk::ReadZipEntries(zip, vesk::ZipLimits{}, error);
  // "accepted" contains none of the expected reasons, so an archive that gets through fails the
  // search and shows up in the message.
  return entries ? std::string("accepted") : error;
}

TEST(ZipArchive, EntryNames) {
  // A slash at the end marks a directory and is fine, while an empty part in the middle, as in
  // "a//b", is not.
  struct Case {
    const char* name;
    bool safe;
  } cases[] = {{"package.json", true}, {"tex/lip.png", true},  {"dir/", true},       {"", false},
               {"/etc/passwd", false}, {"../x", false},        {"a/../../x", false}, {"a/./b", false},
               {"a//b", false},        {"a\\b.png", false},    {"C:x.png", false},   {"a\nb", false}};
  for (const Case& c : cases) EXPECT_EQ(vesk::IsSafeZipEntryName(c.name), c.safe) << c.name;
}

TEST(ZipArchive, WritesReproduciblyAndReadsBack) {
  const std::vector<ZipEntry> entries = {Text("package.json", "{\"version\": 1}"), Text("b.png", std::string(300, 'x'))};
  const auto first = vesk::WriteZipArchive(entries);
  ASSERT_FALSE(first.empty());
  // Equal bytes from two calls mean that nothing such as the current time may get into the
  // archive.
  EXPECT_EQ(vesk::WriteZipArchive(entries), first);
  std::string error;
  const auto read = vesk::ReadZipEntries(first, vesk::ZipLimits{}, error);
  ASSERT_TRUE(read) << error;
  ASSERT_EQ(read->size(), 2u);
  EXPECT_EQ((*read)[0].name, "package.json");
  EXPECT_EQ((*read)[1].bytes, entries[1].bytes);
}

TEST(ZipArchive, HostileArchivesAreRefusedBeforeTheyInflate) {
  std::vector<uint8_t> notZip(200, 'a');

  auto escape = vesk::WriteZipArchive(std::vector<ZipEntry>{Text("../x", "boo")});

  auto duplicate = vesk::WriteZipArchive(std::vector<ZipEntry>{Text("a.txt", "1"), Text("b.txt", "2")});
  RenameSecond(duplicate, "a.txt");

  std::vector<ZipEntry> many;
  // The entries are empty, so their number alone is what exceeds a limit.
  for (int i = 0; i < 10000; ++i) many.push_back(Text(std::string("e").append(std::to_string(i)), ""));
  const auto tooMany = vesk::WriteZipArchive(many);

  // One small entry that claims to unpack to 1 GB.
  auto huge = vesk::WriteZipArchive(std::vector<ZipEntry>{Text("big.bin", std::string(1000, 'z'))});
  StateSize(huge, 1u << 30);

  // 4 MB of one byte deflates about a thousand to one.
  const auto bomb = vesk::WriteZipArchive(std::vector<ZipEntry>{Text("bomb.bin", std::string(4 << 20, '\0'))});

  // States 10 bytes but inflates to 1000.
  auto liar = vesk::WriteZipArchive(std::vector<ZipEntry>{Text("liar.bin", std::string(1000, 'q'))});
  StateSize(liar, 10);

  // A flipped byte in the stored data breaks the checksum.
  auto corrupt = vesk::WriteZipArchive(std::vector<ZipEntry>{Text("c.png", "0123456789abcdef")});
  // Skips 30 header bytes, the 5 of "c.png" and 3 more to hit the fourth data byte, leaving the
  // headers intact. An extra field in the local header would shift this.
  corrupt[Find(corrupt, kLocal) + 30 + 5 + 3] ^= 0xff;

  struct Case {
    const char* what;
    const std::vector<uint8_t>& zip;
    const char* reason;
  } cases[] = {{"not a ZIP", notZip, "not a readable ZIP"},
               {"entry ../x", escape, "unsafe entry name \"../x\""},
               {"duplicate entry", duplicate, "already exists"},  // libzip refuses it on opening
               {"10 000 entries", tooMany, "10000 entries"},
               {"1 GB unpacked entry", huge, "unpacks to 1073741824 bytes"},
               {"deflate bomb", bomb, "compressed more than 100 to 1"},
               {"size that lies", liar, "does not inflate to its stated size"},
               {"broken checksum", corrupt, "does not inflate"}};
  for (const Case& c : cases) {
    // An empty buffer means the writer failed; the refusal would then say nothing about the case
    // being tested.
    ASSERT_FALSE(c.zip.empty()) << c.what;
    EXPECT_NE(Refusal(c.zip).find(c.reason), std::string::npos) << c.what << ": " << Refusal(c.zip);
  }
}

}  // namespace
