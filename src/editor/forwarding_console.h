/*
 * Hands each console call unchanged to another ConsoleServices, so that a derived class overrides
 * just the calls it alters, as TypedAheadInput does to serve its queued bytes before those of the
 * real input.
 */
#pragma once

#include "platform/console_services.h"

namespace tindre {

// Console services that pass every call on; a decorator overrides what it adds to.
class ForwardingConsole : public platform::ConsoleServices {
 public:
  explicit ForwardingConsole(platform::ConsoleServices& inner) : inner_(inner) {}

  bool standardInputIsConsole() const override { return inner_.standardInputIsConsole(); }
  bool standardOutputIsConsole() const override { return inner_.standardOutputIsConsole(); }
  std::optional<std::uint8_t> readStandardInput() override { return inner_.readStandardInput(); }
  void writeStandardOutput(std::string_view bytes) override { inner_.writeStandardOutput(bytes); }
  void flushStandardOutput() override { inner_.flushStandardOutput(); }
  void switchBreakOff() override { inner_.switchBreakOff(); }
  void restoreBreak() override { inner_.restoreBreak(); }
  std::optional<std::string> environmentValue(std::string_view name) const override {
    return inner_.environmentValue(name);
  }
  void pause(std::chrono::milliseconds duration) override { inner_.pause(duration); }

 protected:
  // Not owned: the wrapped console must outlive this object. It is protected so that an override
  // can fall back on it once its own answer runs out.
  platform::ConsoleServices& inner_;
};

}  // namespace tindre
