#pragma once
// Small helpers of the X11 tests: a command's output, and the standard
// streams of the process captured around a call.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

inline std::string CommandOutput(const std::string& command) {
    std::string output;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return output;
    char buffer[4096];
    std::size_t count = 0;
    while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
    pclose(pipe);
    return output;
}

// Redirects file descriptors 1 and 2 to files until finish().
class CapturedOutput {
public:
    CapturedOutput() {
        std::cout << std::flush;
        std::cerr << std::flush;
        std::fflush(nullptr);
        savedOut_ = dup(1);
        savedErr_ = dup(2);
        outFile_ = std::tmpfile();
        errFile_ = std::tmpfile();
        dup2(fileno(outFile_), 1);
        dup2(fileno(errFile_), 2);
    }
    ~CapturedOutput() { finish(); }

    void finish() {
        if (savedOut_ < 0) return;
        std::cout << std::flush;
        std::cerr << std::flush;
        std::fflush(nullptr);
        dup2(savedOut_, 1);
        dup2(savedErr_, 2);
        close(savedOut_);
        close(savedErr_);
        savedOut_ = savedErr_ = -1;
        out = contents(outFile_);
        err = contents(errFile_);
    }

    std::string out;
    std::string err;

private:
    static std::string contents(std::FILE* file) {
        std::string text;
        std::rewind(file);
        char buffer[4096];
        std::size_t count = 0;
        while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, count);
        std::fclose(file);
        return text;
    }

    int savedOut_ = -1;
    int savedErr_ = -1;
    std::FILE* outFile_ = nullptr;
    std::FILE* errFile_ = nullptr;
};
