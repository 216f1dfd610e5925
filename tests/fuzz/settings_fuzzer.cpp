// The reader of the settings file: the input is the whole file. It is read
// into the program's values and saved again, unchanged. Nothing may crash; a
// value that was never read (those after the first broken one, and keys the
// program does not know) survives the save as the file held it; and reading
// the saved file gives the same values, with the same result, again.
#include <QCoreApplication>
#include <QSettings>
#include <QStringList>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/settings_store.h"
#include "quiet_port.h"

namespace {

using namespace lockmere;
using namespace lockmere::fuzz;

constexpr char kHarness[] = "settings";

enum class Kind { Integer, String };
struct Value {
  const char* key;
  Kind kind;
};

// Every value of the file in the order it is read; reading stops at the
// first integer (or switch) that is missing or is not a whole number.
std::vector<Value> ReadOrder() {
  std::vector<Value> order = {{"Settings/MainWin/Width", Kind::Integer},
                              {"Settings/MainWin/Height", Kind::Integer}};
  static const std::vector<std::string> kStrings = [] {
    std::vector<std::string> keys;
    for (const char* c : {"Name", "Size", "Date", "Attributes", "FileType"}) {
      keys.push_back(std::string("Settings/ListView/Source/") + c);
    }
    for (const char* c : {"Name", "Size", "Date", "Attributes", "EncryptedBy"}) {
      keys.push_back(std::string("Settings/ListView/Crypted/") + c);
    }
    for (int band = 1; band <= 4; ++band) {
      const std::string group = "Settings/CoolBands/" + std::to_string(band) + "/";
      keys.push_back(group + "Break");
      keys.push_back(group + "Width");
      keys.push_back(group + "Control");
    }
    return keys;
  }();
  for (const std::string& k : kStrings) {
    const bool text = k.size() >= 7 && k.compare(k.size() - 7, 7, "Control") == 0;
    order.push_back({k.c_str(), text ? Kind::String : Kind::Integer});
  }
  const Value rest[] = {{"DefaultIcon/Default", Kind::String},
                        {"Settings/Options/OnePassword", Kind::Integer},
                        {"Settings/Options/Expire", Kind::Integer},
                        {"Settings/Options/OnePerList", Kind::Integer},
                        {"Settings/Options/ShowCry", Kind::Integer},
                        {"Settings/Options/ShowTIP", Kind::Integer},
                        {"Settings/Options/Method", Kind::Integer},
                        {"Settings/MasterPass/Store", Kind::Integer},
                        {"Settings/MasterPass/Dir", Kind::String},
                        {"Settings/MasterPass/Expires", Kind::Integer},
                        {"Settings/MasterPass/ExpTime", Kind::Integer}};
  order.insert(order.end(), std::begin(rest), std::end(rest));
  return order;
}

// Every value that a program can reach through QSettings. A line whose key
// has an empty step ("\\a" inside a section gives "Settings//a") is listed by
// allKeys but answers to no key, so no program can read or keep it.
std::map<QString, QVariant> AllValues(const QString& path) {
  QSettings settings(path, QSettings::IniFormat);
  std::map<QString, QVariant> values;
  for (const QString& key : settings.allKeys()) {
    if (key.startsWith(QLatin1Char('/')) || key.endsWith(QLatin1Char('/')) ||
        key.contains(QLatin1String("//"))) {
      continue;
    }
    values[key] = settings.value(key);
  }
  return values;
}

std::string Show(const QString& key, const QVariant& v) {
  return key.toStdString() + "=" + v.toString().toStdString();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  SilenceProgramOutput();
  static QCoreApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  // QSettings turns "@Variant(...)" into a value with QDataStream, which
  // allocates whatever length the bytes claim (gigabytes) before it fails:
  // a limit of Qt's, not of the reader, and no value Lockmere writes.
  static const std::string kVariant = "@Variant(";
  if (std::search(data, data + size, kVariant.begin(), kVariant.end()) != data + size) return 0;
  Sandbox box;
  const QString path = QString::fromStdString(box.File("crypt file.ini"));
  WriteFile(path.toStdString(), Bytes(data, data + size));
  const std::map<QString, QVariant> before = AllValues(path);

  Terminal terminal;
  QuietPort port(terminal);
  const QString home = QString::fromStdString(box.path());
  SettingsValues values;
  bool loaded = false;
  {
    SettingsStore store(path, port, home, home + QStringLiteral("/icon.svg"));
    loaded = store.LoadSettings(values);
    FUZZ_CHECK(kHarness, loaded == (port.messages == 0), "a failed read was not reported once");
    store.SaveSettings(values);
  }
  const std::map<QString, QVariant> after = AllValues(path);

  // The values the program read, and where it stopped.
  std::map<QString, bool> known;
  bool stopped = false;
  for (const Value& v : ReadOrder()) {
    const QString key = QString::fromLatin1(v.key);
    const auto it = before.find(key);
    if (!stopped && v.kind == Kind::Integer) {
      bool ok = false;
      if (it != before.end()) it->second.toString().toInt(&ok, 10);
      stopped = !ok;
    }
    known[key] = !stopped;
  }
  // The view state is read whatever stopped the rest: a broken value of it
  // keeps its first value, and the save writes what the window holds.
  for (const char* v : {"Divider", "SortColumn", "SortDescending", "ListStyle"}) {
    known[QStringLiteral("Settings/View/") + QLatin1String(v)] = true;
  }
  FUZZ_CHECK(kHarness, loaded == !stopped, "the read stopped elsewhere than at a broken value");

  for (const auto& [key, value] : before) {
    const auto k = known.find(key);
    if (k != known.end() && k->second) continue;  // read, and written back as read
    const auto a = after.find(key);
    FUZZ_CHECK(kHarness, a != after.end() && a->second == value,
               "a value that was never read did not survive: " + Show(key, value));
  }
  for (const auto& [key, value] : after) {
    const auto k = known.find(key);
    FUZZ_CHECK(kHarness, before.count(key) || (k != known.end() && k->second),
               "the save wrote a value that was never read: " + Show(key, value));
  }

  SettingsValues again;
  SettingsStore store(path, port, home, home + QStringLiteral("/icon.svg"));
  FUZZ_CHECK(kHarness, store.LoadSettings(again) == loaded, "the saved file reads differently");
  FUZZ_CHECK(kHarness, again == values, "the saved file gives other values");
  return 0;
}
