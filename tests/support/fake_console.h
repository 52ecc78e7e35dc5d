/*
 * Answers the program's console calls from memory: a test sets the public fields before a run and
 * reads afterwards what the calls left there. Input is consumed from the front, and a pause is
 * recorded without any real sleeping.
 */
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/console_services.h"

namespace tindre::testing {

class FakeConsole : public platform::ConsoleServices {
 public:
  bool standardInputIsConsole() const override { return inputIsConsole; }
  bool standardOutputIsConsole() const override { return outputIsConsole; }
  std::optional<std::uint8_t> readStandardInput() override;
  void writeStandardOutput(std::string_view bytes) override { output.append(bytes); }
  void flushStandardOutput() override {}
  void switchBreakOff() override { breakOff = true; }
  void restoreBreak() override {
    // Stays set from then on. breakOff alone could not tell a restored break from one that was
    // never switched off.
    breakOff = false;
    breakRestored = true;
  }
  std::optional<std::string> environmentValue(std::string_view name) const override;
  void pause(std::chrono::milliseconds duration) override;

  // Feeds a redirected standard input.
  void feed(std::string_view bytes) { input.insert(input.end(), bytes.begin(), bytes.end()); }

  bool inputIsConsole = true;
  bool outputIsConsole = true;
  std::deque<char> input;
  std::string output;
  bool breakOff = false;
  bool breakRestored = false;
  // The transparent comparison lets environmentValue look up a string_view without building a
  // string first.
  std::map<std::string, std::string, std::less<>> environment;
  std::vector<std::chrono::milliseconds> pauses;
  std::function<void()> onPause;  // runs during a pause, to type keys while the program sleeps
};

}  // namespace tindre::testing
