/*
 * Cuts texts at the first matching byte, without trimming.
 */
#include "reply/text_utils.h"

bool contains(const std::string& str, const std::string& substring) {
  return str.find(substring) != std::string::npos;
}

std::string extractBetweenChars(const std::string& str, char startChar, char endChar) {
  const std::size_t startPos = str.find(startChar);
  if (startPos == std::string::npos) return {};
  // Starting one past startChar lets both delimiters be equal.
  const std::size_t endPos = str.find(endChar, startPos + 1);
  if (endPos == std::string::npos) return {};
  return str.substr(startPos + 1, endPos - startPos - 1);
}

std::string extractAfterChar(const std::string& str, char ch) {
  const std::size_t pos = str.find(ch);
  if (pos == std::string::npos) return {};
  // With ch as the last byte, pos + 1 equals size(), which substr accepts and answers with an
  // empty text.
  return str.substr(pos + 1);
}
