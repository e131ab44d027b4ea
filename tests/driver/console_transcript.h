#pragma once
// Records what the code under test writes to std::cout and std::cerr, in the
// order it reaches the console, together with the simulated desktop's waits and
// input, so that one string shows the exact bytes, their streams and every
// wait between them.
#include <iosfwd>
#include <memory>
#include <string>

struct ConsoleTranscript;

// Swaps the rdbufs of std::cout, std::cerr and std::cin for recorders and the
// given standard input; ends the capture and restores them on destruction.
std::unique_ptr<ConsoleTranscript, void (*)(ConsoleTranscript*)> CaptureConsole(
    const std::string& standardInput = "");

// The transcript so far: standard output as it is, standard error inside
// <err>...</err>, and between them, where they happened, the desktop actions:
// <Sleep N>, <system COMMAND>, <SetCursorPos X,Y>, <click>, <Ctrl+C>, <Ctrl+A>, <Delete>,
// <type TEXT> and <Enter>; <refused> for a batch not fully inserted. Text still held in a stream buffer (written, never
// flushed) is not included: the console would not show it either.
std::string Transcript(const ConsoleTranscript& capture);
// What is left unread of the standard input.
std::string UnreadInput(ConsoleTranscript& capture);
