#pragma once

#include <string>

// Sends the standard output to a temporary file while the object lives;
// Text() gives what was printed so far.
class StdoutCapture {
  public:
    StdoutCapture();
    ~StdoutCapture();
    StdoutCapture(const StdoutCapture&) = delete;
    StdoutCapture& operator=(const StdoutCapture&) = delete;

    std::string Text();

  private:
    int saved_ = -1;
    int file_ = -1;
};
