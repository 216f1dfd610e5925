// A stand-in for the desktop's application launcher: records hand-overs and
// gives processes whose end the test decides.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "platform/app_launcher.h"

namespace lockmere::test {

struct FakeProcessState {
  bool running = true;
  qint64 lifetimeMs = 60000;
  QString name;
  // The instance of the same program that was running before: what
  // EarlierInstances gives after a hand-over (none when null).
  std::shared_ptr<FakeProcessState> instance;
};

class FakeProcess : public AppProcess {
 public:
  explicit FakeProcess(std::shared_ptr<FakeProcessState> s) : s_(std::move(s)) {}
  bool Running() override { return s_->running; }
  qint64 LifetimeMs() override { return s_->lifetimeMs; }
  QString Name() const override { return s_->name; }
  std::unique_ptr<AppProcess> EarlierInstances() override {
    if (!s_->instance) return nullptr;
    return std::make_unique<FakeProcess>(s_->instance);
  }

 private:
  std::shared_ptr<FakeProcessState> s_;
};

class FakeLauncher : public AppLauncher {
 public:
  struct Launch_ {
    QString path, dir, verb;
    std::shared_ptr<FakeProcessState> process;
  };
  std::vector<Launch_> launches;
  bool fail = false;  // no application can be started

  std::unique_ptr<AppProcess> Launch(const QString& path, const QString& dir,
                                     const QString& verb) override {
    if (fail) return nullptr;
    auto state = std::make_shared<FakeProcessState>();
    launches.push_back({path, dir, verb, state});
    return std::make_unique<FakeProcess>(state);
  }
};

}  // namespace lockmere::test
