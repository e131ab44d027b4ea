#include "reply/command_library.h"
#include "reply/reply_composition.h"
#include "reply/reply_texts.h"

#include <utility>

// Shortest acceptable forms: "setPassphrase k&v" is 17 bytes and
// "rmPassphrase k" is 14, so anything at or below these lengths is refused.
static constexpr std::size_t setMaximumRefusedLength = 16;
static constexpr std::size_t removeMaximumRefusedLength = 13;
static constexpr int listPauseMilliseconds = 1000;

static std::string setEntry(const std::string& passphrase, CommandLibrary& passphraseMap) {
  if (!contains(passphrase, " ") || !contains(passphrase, "&") ||
      passphrase.size() <= setMaximumRefusedLength) {
    return setRefusedReply;
  }
  // The key's closing '&' is searched after the first space, while the value
  // starts after the first '&' of the whole text; the two may overlap.
  std::string key = extractBetweenChars(passphrase, ' ', '&');
  std::string value = extractAfterChar(passphrase, '&');
  passphraseMap.insert_or_assign(std::move(key), std::move(value));
  return setAcceptedReply;
}

static std::string removeEntry(const std::string& passphrase, CommandLibrary& passphraseMap) {
  if (!contains(passphrase, " ") || passphrase.size() <= removeMaximumRefusedLength) {
    return removeRefusedReply;
  }
  // Everything after the first space, further spaces included: nothing is trimmed.
  const std::string key = extractAfterChar(passphrase, ' ');
  if (passphraseMap.erase(key) == 0) return removeMissingReply;
  return removeAcceptedReply;
}

static std::string listEntries(const CommandLibrary& passphraseMap,
                               const std::function<void(const std::string&)>& sendInterimLine,
                               const std::function<void(int milliseconds)>& pause) {
  if (sendInterimLine) sendInterimLine(listInterimNotice);
  if (pause) pause(listPauseMilliseconds);
  return composeListReply(passphraseMap);
}

static std::string lookUp(const std::string& passphrase, const CommandLibrary& passphraseMap) {
  const auto entry = passphraseMap.find(passphrase);
  if (entry == passphraseMap.end()) return unknownCommandReply;
  return entry->second;
}

// The order of the tests matters: a text holding both keywords is a set
// command, and a stored entry never takes a built-in command's place.
std::string EvaluateCommand(const std::string& passphrase,
                            CommandLibrary& passphraseMap,
                            const std::function<void(const std::string&)>& sendInterimLine,
                            const std::function<void(int milliseconds)>& pause) {
  if (passphrase == "help") return composeHelpReply();
  if (contains(passphrase, "setPassphrase")) return setEntry(passphrase, passphraseMap);
  if (contains(passphrase, "rmPassphrase")) return removeEntry(passphrase, passphraseMap);
  if (passphrase == "passphraseList") return listEntries(passphraseMap, sendInterimLine, pause);
  return lookUp(passphrase, passphraseMap);
}
