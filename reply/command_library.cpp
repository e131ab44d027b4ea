/*
 * Builds the starting library with its single seed entry and supplies EvaluateCommand's default
 * pause, a blocking sleep.
 */
#include "reply/command_library.h"

#include <chrono>
#include <thread>

#include "reply/reply_texts.h"

CommandLibrary NewCommandLibrary() {
  return CommandLibrary{{seedKey, seedValue}};
}

void SleepMilliseconds(int milliseconds) {
  if (milliseconds <= 0) return;
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}
