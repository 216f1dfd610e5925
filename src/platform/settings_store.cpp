/*
 * Stores the program's settings in one INI file through QSettings. LoadSettings creates the file
 * with first-run values when it is missing, reads the view state leniently, then reads every other
 * value strictly in a fixed order, stopping at the first bad integer while remembering the
 * starting values and the keys read. After a failed load, SaveSettings uses that memory so only
 * values read or changed reach the file.
 */
#include "platform/settings_store.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QVariant>
#include <utility>

namespace lockmere {

namespace {

const QString kMainWin = QStringLiteral("Settings/MainWin");
const QString kSourceList = QStringLiteral("Settings/ListView/Source");
const QString kCryptedList = QStringLiteral("Settings/ListView/Crypted");
// Ends in "/" because BandGroup appends a 1-based number: band index 0 becomes
// "Settings/CoolBands/1".
const QString kBands = QStringLiteral("Settings/CoolBands/");
const QString kDefaultIcon = QStringLiteral("DefaultIcon");
const QString kOptions = QStringLiteral("Settings/Options");
const QString kMasterPass = QStringLiteral("Settings/MasterPass");
const QString kView = QStringLiteral("Settings/View");

// Key names of each list's five columns; the read and write loops index these by the layout's
// column count, which must therefore stay at most five.
const QString kSourceColumns[5] = {QStringLiteral("Name"), QStringLiteral("Size"),
                                   QStringLiteral("Date"), QStringLiteral("Attributes"),
                                   QStringLiteral("FileType")};
const QString kCryptedColumns[5] = {QStringLiteral("Name"), QStringLiteral("Size"),
                                    QStringLiteral("Date"), QStringLiteral("Attributes"),
                                    QStringLiteral("EncryptedBy")};

// Joins with "/", so "Settings/MainWin" and "Width" give "Settings/MainWin/Width"; reads, writes
// and the recorded keys all go through this, so their keys agree.
QString Key(const QString& group, const QString& name) {
  return group + QLatin1Char('/') + name;
}

QString BandGroup(std::size_t index) {
  return kBands + QString::number(index + 1);
}

// The options and the master password values, in the order they are saved.
void WriteOptions(SettingsWriter& w, const SettingsValues& v) {
  // Used for real saves and, by SaveSettings, to record the values a load started from, so both
  // produce identical keys.
  w.WriteInteger(kOptions, QStringLiteral("Expire"), v.expire);
  w.WriteSwitch(kOptions, QStringLiteral("OnePassword"), v.onePassword);
  w.WriteSwitch(kOptions, QStringLiteral("OnePerList"), v.onePerList);
  w.WriteSwitch(kOptions, QStringLiteral("ShowCry"), v.showCry);
  w.WriteSwitch(kOptions, QStringLiteral("ShowTIP"), v.showTip);
  w.WriteInteger(kOptions, QStringLiteral("Method"), v.method);
  w.WriteSwitch(kMasterPass, QStringLiteral("Store"), v.masterStore);
  w.WriteString(kMasterPass, QStringLiteral("Dir"), v.masterDir);
  w.WriteSwitch(kMasterPass, QStringLiteral("Expires"), v.masterExpires);
  w.WriteInteger(kMasterPass, QStringLiteral("ExpTime"), v.masterExpTime);
}

}  // namespace

bool SettingsReader::ReadInteger(const QString& group, const QString& name, int& value) {
  if (stopped_) return false;
  // Values come back as text from the file, or as numbers when this process
  // wrote them; either way only a whole decimal number in range will do.
  bool ok = false;
  // A missing key gives an empty string and ok false, so it stops reading just as "abc" or a
  // number beyond int range does.
  const int number = settings_.value(Key(group, name)).toString().toInt(&ok, 10);
  if (!ok) {
    // Stopping is sticky: every later read returns false without touching its target, and this key
    // is not recorded as read.
    stopped_ = true;
    return false;
  }
  value = number;
  Took(Key(group, name));
  return true;
}

bool SettingsReader::ReadSwitch(const QString& group, const QString& name, bool& value) {
  int number = 0;
  if (!ReadInteger(group, name, number)) return false;
  // For example 256 has no low bits set and reads as off, while 257 reads as on.
  value = (number & 0xFF) != 0;
  return true;
}

bool SettingsReader::ReadString(const QString& group, const QString& name, QString& value) {
  if (stopped_) return false;
  const QVariant v = settings_.value(Key(group, name));
  // Qt writes a string holding commas in quotes; one edited by hand without
  // them comes back as a list of its comma-separated parts.
  value = v.typeId() == QMetaType::QStringList ? v.toStringList().join(QStringLiteral(", "))
                                               : v.toString();
  // Only a key actually present is recorded; a missing string reads as empty but stays out of
  // readKeys, so after a failed load it is saved only if changed.
  if (v.isValid()) Took(Key(group, name));
  return true;
}

SettingsWriter::SettingsWriter(QSettings& settings)
    : sink_([&settings](const QString& key, const QVariant& value) {
        settings.setValue(key, value);
      }) {}

void SettingsWriter::WriteInteger(const QString& group, const QString& name, int value) {
  sink_(Key(group, name), value);
}

void SettingsWriter::WriteSwitch(const QString& group, const QString& name, bool value) {
  WriteInteger(group, name, value ? 1 : 0);
}

void SettingsWriter::WriteString(const QString& group, const QString& name, const QString& value) {
  sink_(Key(group, name), value);
}

void ReadViewState(QSettings& settings, ViewState& view) {
  // Unlike SettingsReader nothing stops here: a bad value only keeps the field's current value, so
  // a stored SortColumn of 7 (outside 0..4) leaves view.sortColumn unchanged.
  auto read = [&settings](const char* name, int low, int high, int& value) {
    bool ok = false;
    const int number = settings.value(Key(kView, QLatin1String(name))).toString().toInt(&ok, 10);
    if (ok && number >= low && number <= high) value = number;
  };
  read("Divider", 0, 10000, view.divider);
  read("SortColumn", 0, 4, view.sortColumn);
  // The flag goes through an int so the same range check applies; a stored 2 is rejected and the
  // current value kept.
  int descending = view.sortDescending ? 1 : 0;
  read("SortDescending", 0, 1, descending);
  view.sortDescending = descending != 0;
  read("ListStyle", 0, 3, view.listStyle);
}

void WriteViewState(QSettings& settings, const ViewState& view) {
  settings.setValue(Key(kView, QStringLiteral("Divider")), view.divider);
  settings.setValue(Key(kView, QStringLiteral("SortColumn")), view.sortColumn);
  settings.setValue(Key(kView, QStringLiteral("SortDescending")), view.sortDescending ? 1 : 0);
  settings.setValue(Key(kView, QStringLiteral("ListStyle")), view.listStyle);
}

bool ReadWindowLayout(SettingsReader& r, WindowLayout& layout) {
  // Return values are not checked: after a stop every later read is a no-op, and Stopped() reports
  // the outcome once at the end.
  r.ReadInteger(kMainWin, QStringLiteral("Width"), layout.width);
  r.ReadInteger(kMainWin, QStringLiteral("Height"), layout.height);
  for (std::size_t i = 0; i < layout.sourceColumns.size(); ++i) {
    r.ReadInteger(kSourceList, kSourceColumns[i], layout.sourceColumns[i]);
  }
  for (std::size_t i = 0; i < layout.cryptedColumns.size(); ++i) {
    r.ReadInteger(kCryptedList, kCryptedColumns[i], layout.cryptedColumns[i]);
  }
  for (std::size_t i = 0; i < layout.bands.size(); ++i) {
    StatusBand& band = layout.bands[i];
    r.ReadSwitch(BandGroup(i), QStringLiteral("Break"), band.lineBreak);
    r.ReadInteger(BandGroup(i), QStringLiteral("Width"), band.width);
    r.ReadString(BandGroup(i), QStringLiteral("Control"), band.control);
  }
  return !r.Stopped();
}

void WriteWindowLayout(SettingsWriter& w, const WindowLayout& layout) {
  w.WriteInteger(kMainWin, QStringLiteral("Height"), layout.height);
  w.WriteInteger(kMainWin, QStringLiteral("Width"), layout.width);
  for (std::size_t i = 0; i < layout.sourceColumns.size(); ++i) {
    w.WriteInteger(kSourceList, kSourceColumns[i], layout.sourceColumns[i]);
  }
  for (std::size_t i = 0; i < layout.cryptedColumns.size(); ++i) {
    w.WriteInteger(kCryptedList, kCryptedColumns[i], layout.cryptedColumns[i]);
  }
  for (std::size_t i = 0; i < layout.bands.size(); ++i) {
    const StatusBand& band = layout.bands[i];
    w.WriteSwitch(BandGroup(i), QStringLiteral("Break"), band.lineBreak);
    w.WriteInteger(BandGroup(i), QStringLiteral("Width"), band.width);
    w.WriteString(BandGroup(i), QStringLiteral("Control"), band.control);
  }
}

SettingsStore::SettingsStore(QString path, UserPort& port, QString homeDir, QString defaultIconPath)
    : path_(std::move(path)),
      port_(port),
      homeDir_(std::move(homeDir)),
      defaultIconPath_(std::move(defaultIconPath)) {}

QString SettingsStore::DefaultPath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
         QStringLiteral("/Lockmere/crypt file.ini");
}

bool SettingsStore::LoadSettings(SettingsValues& values) {
  // A first run that cannot write the file finds nothing to read either.
  bool ok = QFileInfo::exists(path_) || WriteFirstRun();
  // Taken before any read so a later save can tell values read or changed from values never
  // reached.
  initial_ = values;
  // Keys from an earlier load must not let SaveSettings write values this load did not read.
  readKeys_.clear();
  if (ok) {
    QSettings settings(path_, QSettings::IniFormat);
    // The view state is read leniently and before the strict chain, so it applies even when a
    // later value fails.
    ReadViewState(settings, values.view);
    SettingsReader r(settings, &readKeys_);
    // && stops at the first false and a stopped reader fails every later read, so values after a
    // bad one keep what they held on entry.
    ok = (ReadInterfaceSettings ? ReadInterfaceSettings(r) : ReadWindowLayout(r, values.window)) &&
         r.ReadString(kDefaultIcon, QStringLiteral("Default"), values.defaultIcon) &&
         r.ReadSwitch(kOptions, QStringLiteral("OnePassword"), values.onePassword) &&
         r.ReadInteger(kOptions, QStringLiteral("Expire"), values.expire) &&
         r.ReadSwitch(kOptions, QStringLiteral("OnePerList"), values.onePerList) &&
         r.ReadSwitch(kOptions, QStringLiteral("ShowCry"), values.showCry) &&
         r.ReadSwitch(kOptions, QStringLiteral("ShowTIP"), values.showTip) &&
         r.ReadInteger(kOptions, QStringLiteral("Method"), values.method) &&
         r.ReadSwitch(kMasterPass, QStringLiteral("Store"), values.masterStore) &&
         r.ReadString(kMasterPass, QStringLiteral("Dir"), values.masterDir) &&
         r.ReadSwitch(kMasterPass, QStringLiteral("Expires"), values.masterExpires) &&
         r.ReadInteger(kMasterPass, QStringLiteral("ExpTime"), values.masterExpTime);
  }
  if (!ok) {
    port_.ShowMessage(QStringLiteral("The program has not been installed correctly!"),
                      MessageType::Error, mbOK);
  }
  loadFailed_ = !ok;
  return ok;
}

bool SettingsStore::SaveSettings(const SettingsValues& values) {
  QDir().mkpath(QFileInfo(path_).absolutePath());
  QSettings settings(path_, QSettings::IniFormat);
  SettingsWriter::Sink sink = [&settings](const QString& key, const QVariant& value) {
    settings.setValue(key, value);
  };
  QMap<QString, QVariant> initial;
  if (loadFailed_) {
    // The values after a broken one were never read: their defaults must not
    // overwrite what the file holds. A value is written when it was read, or
    // when it was changed since the start.
    SettingsWriter record(
        [&initial](const QString& key, const QVariant& value) { initial.insert(key, value); });
    WriteWindowLayout(record, initial_.window);
    WriteOptions(record, initial_);
    // A key is written when the load read it or its value differs from the record; keys absent
    // from the record, such as hook-only ones, compare unequal and are written.
    sink = [&](const QString& key, const QVariant& value) {
      if (readKeys_.contains(key) || initial.value(key) != value) settings.setValue(key, value);
    };
  }
  SettingsWriter w(sink);
  if (WriteInterfaceSettings) {
    WriteInterfaceSettings(w);
  } else {
    WriteWindowLayout(w, values.window);
  }
  WriteOptions(w, values);
  // The view state goes straight to settings, past the filtering sink, so it is written even after
  // a failed load.
  WriteViewState(settings, values.view);
  // sync flushes now, so status() reports a failed write.
  settings.sync();
  return settings.status() == QSettings::NoError;
}

bool SettingsStore::WriteFirstRun() {
  // Writes layout, default icon and options but no view state; the default icon is written only
  // here, never by SaveSettings.
  const SettingsValues first = FirstRunValues(homeDir_, defaultIconPath_);
  QDir().mkpath(QFileInfo(path_).absolutePath());
  QSettings settings(path_, QSettings::IniFormat);
  SettingsWriter w(settings);
  WriteWindowLayout(w, first.window);
  w.WriteString(kDefaultIcon, QStringLiteral("Default"), first.defaultIcon);
  WriteOptions(w, first);
  settings.sync();
  return settings.status() == QSettings::NoError;
}

}  // namespace lockmere
