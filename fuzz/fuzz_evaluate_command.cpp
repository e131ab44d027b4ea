// Runs a random conversation against one command library and checks what
// must hold whatever the commands are.
//
// Input: records separated by NUL bytes. The first byte of a record picks
// how the rest becomes a command text ('0'..'6', other bytes wrap around):
//   0 the rest as it is
//   1 "setPassphrase " + key + "&" + value, split at the first 0x01 ('&' dropped from the key)
//   2 "rmPassphrase " + the rest
//   3 "passphraseList"
//   4 "help"
//   5 a key already in the library (picked by the rest), to reach stored values
//   6 before + keyword + after, split at the first 0x01

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "reply/command_library.h"

// The checks tell accepted commands from refused ones by comparing whole replies, so these texts
// must equal EvaluateCommand's byte for byte.
static const std::string setAccepted = "指令添加/设置成功";
static const std::string removed = "指令删除成功";
static const std::string removeMissing = "指令删除失败 指令不存在";
static const std::string interimNotice = "请稍后...";
static const char* const keywords[] = {"help", "setPassphrase", "rmPassphrase", "passphraseList"};
// Each command copies and compares the whole library, which sets can keep growing; records past
// this count are ignored.
static constexpr std::size_t maximumCommands = 256;

// Aborts instead of returning an error, because libFuzzer takes the abort as a crash and keeps the
// input that caused it.
static void require(bool holds, const char* what, const std::string& command) {
  if (holds) return;
  std::fprintf(stderr, "invariant broken: %s\ncommand (%zu bytes): %s\n", what, command.size(),
               command.c_str());
  std::abort();
}

// A lookup of this key never reaches the library: a built-in answers first.
static bool shadowedByBuiltIn(const std::string& key) {
  return key == "help" || key == "passphraseList" || contains(key, "setPassphrase") ||
         contains(key, "rmPassphrase");
}

// With both flags false only the general checks apply; key is filled for a known set or remove,
// value for a set alone.
struct Command {
  std::string text;
  bool knownSet = false;   // built from a key and value we know
  std::string key, value;
  bool knownRemove = false;
};

static void splitAtMarker(const std::string& payload, std::string& before, std::string& after) {
  // Without a marker, find gives npos and substr takes the whole payload as before; with two, the
  // second stays in after.
  const std::size_t marker = payload.find('\x01');
  before = payload.substr(0, marker);
  after = marker == std::string::npos ? std::string() : payload.substr(marker + 1);
}

static Command makeCommand(const std::string& record, const CommandLibrary& library) {
  Command command;
  if (record.empty()) return command;
  // The cast keeps bytes below '0' from going negative: '/' gives 255, and 255 % 7 is kind 3,
  // while '7' wraps to kind 0.
  const unsigned kind = static_cast<unsigned char>(record[0] - '0') % 7u;
  const std::string payload = record.substr(1);
  std::string first, second;
  switch (kind) {
    case 0: command.text = payload; break;
    case 1:
      splitAtMarker(payload, first, second);
      // A '&' left in the key would come before the separator, so the key expected by the later
      // checks would be uncertain. The value may keep its own.
      for (char byte : first) if (byte != '&') command.key.push_back(byte);
      command.value = second;
      command.text = "setPassphrase " + command.key + "&" + command.value;
      command.knownSet = true;
      break;
    case 2:
      command.text = "rmPassphrase " + payload;
      command.key = payload;
      command.knownRemove = true;
      break;
    case 3: command.text = "passphraseList"; break;
    case 4: command.text = "help"; break;
    case 5: {
      // An empty library has no key to pick, and its size would be a zero divisor below.
      if (library.empty()) { command.text = payload; break; }
      std::size_t index = 0;
      // Payload "ab" sums to 97 + 98 = 195; with 4 entries 195 % 4 = 3 picks the last key in
      // order.
      for (char byte : payload) index += static_cast<unsigned char>(byte);
      auto entry = library.begin();
      for (index %= library.size(); index > 0; --index) ++entry;
      command.text = entry->first;
      break;
    }
    default:
      splitAtMarker(payload, first, second);
      // The length of the first part picks the keyword: 5 bytes give index 1, setPassphrase. No
      // flag is set, as the surrounding bytes may alter what the text means.
      command.text = first + keywords[first.size() % 4] + second;
      break;
  }
  return command;
}

// Which entry an accepted set put in place, read from the library itself.
static bool findChangedEntry(const CommandLibrary& before, const CommandLibrary& after,
                             std::string& key, std::string& value) {
  // Counts added keys and altered values. A vanished key goes unnoticed here, so the caller checks
  // separately that all old keys remain.
  int changes = 0;
  for (const auto& [afterKey, afterValue] : after) {
    const auto old = before.find(afterKey);
    if (old != before.end() && old->second == afterValue) continue;
    key = afterKey;
    value = afterValue;
    ++changes;
  }
  return changes == 1;
}

static bool isSubsetOf(const CommandLibrary& smaller, const CommandLibrary& larger) {
  for (const auto& [key, value] : smaller) {
    const auto entry = larger.find(key);
    if (entry == larger.end() || entry->second != value) return false;
  }
  return true;
}

static void checkLookup(const std::string& key, const std::string& value, const CommandLibrary& library,
                        const std::string& command) {
  if (shadowedByBuiltIn(key)) return;
  // The lookup runs on a copy, so a stray write shows in the comparison and cannot disturb the
  // rest of the conversation.
  CommandLibrary copy = library;
  const std::string reply = EvaluateCommand(key, copy, [](const std::string&) {}, [](int) {});
  require(reply == value, "a lookup after an accepted set returns the value set", command);
  require(copy == library, "a lookup leaves the library alone", command);
}

static void evaluateAndCheck(const Command& command, CommandLibrary& library) {
  const CommandLibrary before = library;
  std::vector<std::string> lines;
  std::vector<int> pauses;
  // Recording callbacks replace the real sleep: the list costs no waiting, and its notice and
  // pause can be checked afterwards.
  const std::string reply = EvaluateCommand(
      command.text, library, [&](const std::string& line) { lines.push_back(line); },
      [&](int milliseconds) { pauses.push_back(milliseconds); });
  const std::string& text = command.text;

  // An empty value can be stored: "setPassphrase abc&" is 18 bytes, long enough to be accepted,
  // and looking up abc then replies with nothing.
  if (reply.empty()) {
    const auto entry = before.find(text);
    require(entry != before.end() && entry->second.empty(),
            "an empty reply only comes from an entry with an empty value", text);
  }

  // Setting a key to the value it already has is accepted yet changes nothing, so it skips this
  // block.
  if (library != before) {
    require(reply == setAccepted || reply == removed, "the library changes only through an accepted set or remove",
            text);
    if (reply == setAccepted) {
      bool keysKept = true;
      for (const auto& entry : before) keysKept = keysKept && library.count(entry.first) == 1;
      require(keysKept, "a set removes no entry", text);
      std::string key, value;
      require(findChangedEntry(before, library, key, value), "a set changes exactly one entry", text);
      checkLookup(key, value, library, text);
    } else {
      // One entry fewer, with each survivor's key and value found in the old library, proves that
      // nothing else was altered.
      require(library.size() + 1 == before.size() && isSubsetOf(library, before), "a remove drops exactly one entry",
              text);
    }
  } else if (reply == removed) {
    // A set may have stored the success text itself as a value, and a lookup then returns it
    // without removing anything.
    const auto entry = before.find(text);
    require(entry != before.end() && entry->second == removed,
            "a remove success that changed nothing must be a stored value", text);
  }

  if (command.knownSet) {
    // "setPassphrase " + key + "&" + value has its space and '&'; only the length can refuse it.
    require((reply == setAccepted) == (text.size() > 16), "a well-formed set is refused only when too short", text);
    if (reply == setAccepted) {
      const auto entry = library.find(command.key);
      require(entry != library.end() && entry->second == command.value, "a set stores its key and value", text);
      // Also covers a repeated set of the same value, which the changed-library branch above never
      // sees.
      checkLookup(command.key, command.value, library, text);
    }
  }

  // The prefix alone is 13 bytes, so a longer text has a key. Keys containing setPassphrase are
  // left out, since the text then holds both keywords.
  if (command.knownRemove && !contains(text, "setPassphrase") && text.size() > 13) {
    require(library.find(command.key) == library.end(), "after a remove the key is gone", text);
    require((reply == removed) == (before.find(command.key) != before.end()),
            "a remove succeeds exactly when the key was there", text);
    require(reply == removed || reply == removeMissing, "a long enough remove is not refused", text);
  }

  // Goes by the text, not the record kind, so a raw record or a stored key spelling passphraseList
  // is held to the same rules.
  if (text == "passphraseList") {
    // A library of one entry must be announced as 5. Only this heading is compared, not the
    // listing after it.
    const std::string head = "当前存在" + std::to_string(library.size() + 4) + "个指令▣\n\n";
    require(reply.compare(0, head.size(), head) == 0, "the list count is the library size plus 4", text);
    require(lines == std::vector<std::string>{interimNotice}, "the list sends one interim notice", text);
    require(pauses == std::vector<int>{1000}, "the list pauses once for 1000 ms", text);
  } else {
    require(lines.empty() && pauses.empty(), "only the list sends a notice or pauses", text);
  }
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  // A fresh library for each input, shared by its records, makes a failure replay from that input
  // alone.
  CommandLibrary library = NewCommandLibrary();
  std::size_t start = 0;
  // start may equal the size, so an empty input or a trailing NUL still yields one empty record;
  // the next start is past the end and stops the loop.
  for (std::size_t commands = 0; start <= input.size() && commands < maximumCommands; ++commands) {
    std::size_t end = input.find('\0', start);
    if (end == std::string::npos) end = input.size();
    evaluateAndCheck(makeCommand(input.substr(start, end - start), library), library);
    start = end + 1;
  }
  return 0;
}
