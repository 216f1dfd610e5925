// The settings file: one INI file, read once when the program starts and
// written once when it ends normally. Qt Core only, so the window and the
// terminal front end both use it.
#pragma once

#include <QSet>
#include <QString>
#include <QVariant>
#include <functional>

#include "platform/settings_values.h"
#include "platform/user_port.h"

class QSettings;

namespace lockmere {

// Reads values from an open settings file. Reading stops at the first integer
// or switch that is missing or is not an integer; from then on every read
// fails and leaves its target as it was.
class SettingsReader {
 public:
  // readKeys, when given, collects the keys of the values read.
  explicit SettingsReader(QSettings& settings, QSet<QString>* readKeys = nullptr)
      : settings_(settings), readKeys_(readKeys) {}

  // Each returns false, leaving the target unchanged, once reading has stopped.
  bool ReadInteger(const QString& group, const QString& name, int& value);
  // A switch is an integer of which only the low 8 bits count: any of them set is on.
  bool ReadSwitch(const QString& group, const QString& name, bool& value);
  // A missing string reads as empty and does not stop reading.
  bool ReadString(const QString& group, const QString& name, QString& value);

  bool Stopped() const { return stopped_; }

 private:
  void Took(const QString& key) {
    if (readKeys_) readKeys_->insert(key);
  }

  QSettings& settings_;
  QSet<QString>* readKeys_;
  bool stopped_ = false;
};

// Writes values to an open settings file: integers and switches (0 or 1) as
// plain numbers.
class SettingsWriter {
 public:
  using Sink = std::function<void(const QString& key, const QVariant& value)>;
  explicit SettingsWriter(QSettings& settings);
  // Hands every value to sink instead of a file.
  explicit SettingsWriter(Sink sink) : sink_(std::move(sink)) {}

  void WriteInteger(const QString& group, const QString& name, int value);
  void WriteSwitch(const QString& group, const QString& name, bool value);
  void WriteString(const QString& group, const QString& name, const QString& value);

 private:
  Sink sink_;
};

// The window's values in the settings file: "Settings/MainWin", the two lists'
// column widths and the four status bands, in that order.
bool ReadWindowLayout(SettingsReader& reader, WindowLayout& layout);
void WriteWindowLayout(SettingsWriter& writer, const WindowLayout& layout);

// The view state in the settings file, "Settings/View". Reading never fails:
// a value that is missing, not a number or out of range keeps its first value.
void ReadViewState(QSettings& settings, ViewState& view);
void WriteViewState(QSettings& settings, const ViewState& view);

class SettingsStore {
 public:
  // path: the settings file. homeDir and defaultIconPath give the values a
  // first run writes. port shows the message when the file cannot be read.
  SettingsStore(QString path, UserPort& port, QString homeDir, QString defaultIconPath);

  // $XDG_CONFIG_HOME/Lockmere/crypt file.ini, with ~/.config when it is not set.
  static QString DefaultPath();

  const QString& Path() const { return path_; }

  // The window reads and writes its own values through these when it sets
  // them; otherwise the store uses values.window. The read hook returns false
  // to stop reading.
  std::function<bool(SettingsReader&)> ReadInterfaceSettings;
  std::function<void(SettingsWriter&)> WriteInterfaceSettings;

  // Writes the first-run values when the file does not exist, then reads the
  // file into values. When a value cannot be read, shows "The program has not
  // been installed correctly!" once, keeps what was read so far, leaves the
  // rest of values as they were and returns false.
  bool LoadSettings(SettingsValues& values);

  // Writes every value except the default icon. False when the file could not
  // be written.
  bool SaveSettings(const SettingsValues& values);

 private:
  bool WriteFirstRun();

  QString path_;
  UserPort& port_;
  QString homeDir_;
  QString defaultIconPath_;
  // What the last load found: the values it started from, the keys it read,
  // and whether it stopped at a value it could not read.
  SettingsValues initial_;
  QSet<QString> readKeys_;
  bool loadFailed_ = false;
};

}  // namespace lockmere
