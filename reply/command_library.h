#pragma once
// The responder's command library and the interpreter of command texts.
// Platform-free: the one chat line sent ahead of a reply and the pause that
// follows it come in as operations, so nothing here touches the desktop.

#include <functional>
#include <map>
#include <string>

#include "reply/text_utils.h"

// std::string compares through char_traits<char>, which orders bytes as
// unsigned char: exactly the unsigned byte-wise key order the library needs.
using CommandLibrary = std::map<std::string, std::string>;   // unsigned byte-wise key order

CommandLibrary NewCommandLibrary();                           // holds only the seed entry
void SleepMilliseconds(int milliseconds);                     // a real, standard-library sleep

std::string EvaluateCommand(const std::string& passphrase,
                            CommandLibrary& passphraseMap,
                            const std::function<void(const std::string&)>& sendInterimLine,
                            const std::function<void(int milliseconds)>& pause = SleepMilliseconds);

bool contains(const std::string& str, const std::string& substring);
std::string extractBetweenChars(const std::string& str, char startChar, char endChar);
std::string extractAfterChar(const std::string& str, char ch);
