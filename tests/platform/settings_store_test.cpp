// The settings file: the first run, the keys and their order, a file that
// stops reading part way, and the file's location.
#include "platform/settings_store.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QFile>
#include <QSettings>
#include <QStringList>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "support/fake_user_port.h"
#include "support/temp_dir.h"

namespace lockmere {
namespace {

// The exact text of the one message the store shows when reading fails. The helper below compares
// against it word for word.
const QString kNotInstalled = QStringLiteral("The program has not been installed correctly!");

// A complete settings file as it lies on disk, and the values it holds.
const char kSampleFile[] = R"([DefaultIcon]
Default=/opt/lockmere/share/lockmere.ico

[Settings]
CoolBands\1\Break=1
CoolBands\1\Control=PanelA
CoolBands\1\Width=301
CoolBands\2\Break=0
CoolBands\2\Control=PanelB
CoolBands\2\Width=302
CoolBands\3\Break=0
CoolBands\3\Control=PanelC
CoolBands\3\Width=303
CoolBands\4\Break=1
CoolBands\4\Control=PanelD
CoolBands\4\Width=304
ListView\Crypted\Attributes=24
ListView\Crypted\Date=23
ListView\Crypted\EncryptedBy=25
ListView\Crypted\Name=21
ListView\Crypted\Size=22
ListView\Source\Attributes=14
ListView\Source\Date=13
ListView\Source\FileType=15
ListView\Source\Name=11
ListView\Source\Size=12
MainWin\Height=602
MainWin\Width=801
MasterPass\Dir="/home/someone/my keys, old"
MasterPass\ExpTime=45
MasterPass\Expires=0
MasterPass\Store=1
Options\Expire=30
Options\Method=4
Options\OnePassword=1
Options\OnePerList=0
Options\ShowCry=1
Options\ShowTIP=0
View\Divider=250
View\ListStyle=1
View\SortColumn=2
View\SortDescending=1
)";

// Mirrors kSampleFile value by value, so a change to one needs the same change in the other. The
// round-trip test compares a loaded store against this function and the saved file against the
// sample's entries.
SettingsValues Sample() {
  SettingsValues v;
  v.window.width = 801;
  v.window.height = 602;
  v.window.sourceColumns = {11, 12, 13, 14, 15};
  v.window.cryptedColumns = {21, 22, 23, 24, 25};
  // Each band is given as {lineBreak, width, control} in that order, as band 1 shows: Break=1,
  // Width=301, Control=PanelA. The extra outer braces initialize the aggregate that holds the four
  // bands.
  v.window.bands = {{{true, 301, "PanelA"},
                     {false, 302, "PanelB"},
                     {false, 303, "PanelC"},
                     {true, 304, "PanelD"}}};
  // The four view values are given by position, so they must follow ViewState's member order.
  v.view = {250, 2, true, 1};
  v.defaultIcon = "/opt/lockmere/share/lockmere.ico";
  v.onePassword = true;
  v.expire = 30;
  v.onePerList = false;
  v.showCry = true;
  v.showTip = false;
  v.method = 4;
  v.masterStore = true;
  v.masterDir = "/home/someone/my keys, old";
  v.masterExpires = false;
  v.masterExpTime = 45;
  return v;
}

// Values that differ from Sample() in every field: what a caller holds before
// reading.
SettingsValues Before() {
  // View is never set here, so it stays at ViewState's default. After a stopped read, a comparison
  // can therefore tell that the view state was read.
  SettingsValues v;
  v.window.width = 1;
  v.window.height = 2;
  v.window.sourceColumns = {3, 4, 5, 6, 7};
  v.window.cryptedColumns = {8, 9, 10, 16, 17};
  v.window.bands = {{{false, 1, "w"}, {true, 2, "x"}, {true, 3, "y"}, {false, 4, "z"}}};
  v.defaultIcon = "before.ico";
  v.onePassword = false;
  v.expire = 7;
  v.onePerList = true;
  v.showCry = false;
  v.showTip = true;
  v.method = 9;
  v.masterStore = false;
  v.masterDir = "before";
  v.masterExpires = true;
  v.masterExpTime = 8;
  return v;
}

// The entries of an INI text as "section/key=value", blank lines dropped.
std::set<std::string> Entries(const std::string& text) {
  // A set drops both the order of lines and duplicates, so the comparisons ignore the order in
  // which keys were written. Values stay raw text, so quoting such as the MasterPass\Dir value
  // must match character for character.
  std::set<std::string> entries;
  std::string section;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(pos, end - pos);
    // Stepping past the newline also ends the loop when the last line has none, since pos then
    // exceeds the size.
    pos = end + 1;
    if (line.empty()) continue;
    if (line.front() == '[') {
      // Strips the first and last character, so "[DefaultIcon]" gives "DefaultIcon" and later
      // lines are filed under it.
      section = line.substr(1, line.size() - 2);
    } else {
      // For example, "MainWin\Width=801" under [Settings] becomes "Settings/MainWin\Width=801".
      entries.insert(section + "/" + line);
    }
  }
  return entries;
}

std::string ReadText(const QString& path) {
  // Reads the raw bytes, so the text is seen exactly as it lies on disk rather than as QSettings
  // would parse it.
  const auto bytes = test::ReadBytes(path.toStdString());
  return std::string(bytes.begin(), bytes.end());
}

void WriteText(const QString& path, const std::string& text) {
  test::WriteBytes(path.toStdString(), test::Bytes(text.begin(), text.end()));
}

// Changes one value the way a person editing the file would: writes the text,
// or removes the value when there is none.
void EditValue(const QString& path, const QString& key, const std::optional<QString>& raw) {
  // QSettings takes keys with '/' such as "Settings/Options/Method" and stores them in the file as
  // section Settings with key Options\Method. It rewrites the whole file on sync.
  QSettings settings(path, QSettings::IniFormat);
  if (raw) {
    settings.setValue(key, *raw);
  } else {
    settings.remove(key);
  }
  settings.sync();
  // An ASSERT inside a void helper ends only this helper; the calling test goes on.
  ASSERT_EQ(settings.status(), QSettings::NoError);
}

void ExpectNotInstalledShownOnce(const test::FakeUserPort& port) {
  // Exactly one message is expected: an error with only an OK button.
  ASSERT_EQ(port.messages.size(), 1u);
  EXPECT_EQ(port.messages[0].text, kNotInstalled);
  EXPECT_EQ(port.messages[0].type, MessageType::Error);
  EXPECT_EQ(port.messages[0].buttons, unsigned{mbOK});
}

class SettingsStoreTest : public ::testing::Test {
 protected:
  // The name may contain directories that do not exist yet; nothing here creates them.
  QString PathOf(const std::string& name) const { return QString::fromStdString(dir_.File(name)); }

  // A file holding Sample() at a fresh path.
  QString SampleFile(const std::string& name = "sample.ini") {
    // Writing to the same name again overwrites the earlier file, which resets it to the sample.
    const QString path = PathOf(name);
    WriteText(path, kSampleFile);
    return path;
  }

  // Every store built here shares port_, so messages from all stores in one test add up in the
  // same list.
  SettingsStore StoreAt(const QString& path) { return SettingsStore(path, port_, home_, icon_); }

  test::TempDir dir_;
  test::FakeUserPort port_;
  // These two are the home and icon that FirstRunValues builds its values from when no file
  // exists.
  const QString home_ = "/home/someone";
  const QString icon_ = "/usr/share/lockmere/lockmere.ico";
};

TEST_F(SettingsStoreTest, FirstRunWritesTheFirstValuesAndReadsThemBack) {
  // The directory does not exist yet either.
  const QString path = PathOf("config/Lockmere/crypt file.ini");
  SettingsValues values;
  // Neither the file nor its directories exist. Loading still succeeds, creates both and shows no
  // message.
  ASSERT_TRUE(StoreAt(path).LoadSettings(values));

  EXPECT_EQ(values, FirstRunValues(home_, icon_));
  EXPECT_TRUE(port_.messages.empty());
  // The help page sits in the first-run icon's directory.
  EXPECT_EQ(HelpFile(values), "/usr/share/lockmere/Lockmere.html");

  ASSERT_TRUE(QFile::exists(path));
  const auto entries = Entries(ReadText(path));
  for (const char* expected :
       {"Settings/Options\\Method=1", "Settings/Options\\ShowTIP=1", "Settings/Options\\ShowCry=0",
        "Settings/MasterPass\\Dir=/home/someone/xppcij.460", "Settings/MainWin\\Width=583",
        "Settings/CoolBands\\3\\Control=Method_Panel", "Settings/CoolBands\\4\\Break=0",
        "DefaultIcon/Default=/usr/share/lockmere/lockmere.ico"}) {
    EXPECT_EQ(entries.count(expected), 1u) << expected;
  }
  // 35 matches the count of FieldsInReadingOrder. The sample's four View entries are not among the
  // first-run entries.
  EXPECT_EQ(entries.size(), 35u);

  // The next start reads the file and does not install again.
  EditValue(path, "Settings/Options/Method", "3");
  SettingsStore later(path, port_, "/elsewhere", "/elsewhere/other.ico");
  SettingsValues again;
  ASSERT_TRUE(later.LoadSettings(again));
  EXPECT_EQ(again.method, 3);
  EXPECT_EQ(again.defaultIcon, icon_);
  EXPECT_EQ(again.masterDir, "/home/someone/xppcij.460");
}

TEST_F(SettingsStoreTest, ReadsEveryValueFromTheFileAndWritesBackWhatItRead) {
  const QString path = SampleFile();
  SettingsStore store = StoreAt(path);
  SettingsValues values = Before();
  ASSERT_TRUE(store.LoadSettings(values));
  EXPECT_EQ(values, Sample());
  EXPECT_TRUE(port_.messages.empty());

  ASSERT_TRUE(store.SaveSettings(values));
  // Saving what was loaded gives back the sample's entries exactly, including the View ones.
  EXPECT_EQ(Entries(ReadText(path)), Entries(kSampleFile));
}

TEST_F(SettingsStoreTest, TheViewStateIsOptionalAndKeepsItsFirstValuesWhenBroken) {
  // Empty, non-numeric, negative, too large and hex text are each tried. All four view values are
  // broken together, and the whole ViewState is expected at its default with loading still
  // succeeding.
  for (const char* broken : {"", "x", "-1", "99999", "0x10"}) {
    SCOPED_TRACE(broken);
    const QString path = SampleFile();
    for (const char* key : {"Settings/View/Divider", "Settings/View/ListStyle",
                            "Settings/View/SortColumn", "Settings/View/SortDescending"}) {
      // A null pointer would not be passed here; each literal becomes a QString value that is
      // written, never a removal.
      EditValue(path, key, broken);
    }
    SettingsValues values = Before();
    ASSERT_TRUE(StoreAt(path).LoadSettings(values));
    EXPECT_EQ(values.view, ViewState{});
    EXPECT_TRUE(port_.messages.empty());
  }
  // A file written before the view state was kept has none of it.
  const QString path = PathOf("old.ini");
  QString text = kSampleFile;
  // The View lines come last in kSampleFile, so cutting at the first of them removes all four and
  // keeps everything before them.
  text.truncate(text.indexOf("View\\Divider"));
  WriteText(path, text.toStdString());
  SettingsValues values = Before();
  ASSERT_TRUE(StoreAt(path).LoadSettings(values));
  EXPECT_EQ(values.view, ViewState{});
  // The method, read before the cut, shows that the rest of the file was still read.
  EXPECT_EQ(values.method, 4);
  EXPECT_TRUE(port_.messages.empty());
}

TEST_F(SettingsStoreTest, SaveWritesEveryValueButTheDefaultIcon) {
  // The directories below the temp dir do not exist; saving creates them.
  const QString path = PathOf("new/dir/crypt file.ini");
  SettingsValues values = Sample();
  values.defaultIcon = "/not/written.ico";
  ASSERT_TRUE(StoreAt(path).SaveSettings(values));

  auto expected = Entries(kSampleFile);
  // DefaultIcon holds only this entry, so its whole section is absent from the saved text.
  expected.erase("DefaultIcon/Default=/opt/lockmere/share/lockmere.ico");
  EXPECT_EQ(Entries(ReadText(path)), expected);
}

// The values in the order they are read, each with the way to take it from
// one set of values into another.
struct Field {
  QString key;
  // True for string values. A missing string reads as empty and does not stop reading, so the
  // missing-number test skips these.
  bool isString;
  // Copies one member from one set of values into the other, so a test can build the expected
  // result field by field.
  std::function<void(SettingsValues& to, const SettingsValues& from)> take;
};

// The member expression is pasted into both sides of the assignment, so an indexed path such as
// window.bands[0].width works. The lambda captures nothing.
#define FIELD(key, isString, member)                                                       \
  Field {                                                                                  \
    key, isString, [](SettingsValues& t, const SettingsValues& f) { t.member = f.member; } \
  }

// The order must be the order in which the store reads. ExpectStopsAt takes the first i entries as
// read, so one entry out of place shifts every expected result after it.
std::vector<Field> FieldsInReadingOrder() {
  std::vector<Field> fields = {
      FIELD("Settings/MainWin/Width", false, window.width),
      FIELD("Settings/MainWin/Height", false, window.height),
      FIELD("Settings/ListView/Source/Name", false, window.sourceColumns[0]),
      FIELD("Settings/ListView/Source/Size", false, window.sourceColumns[1]),
      FIELD("Settings/ListView/Source/Date", false, window.sourceColumns[2]),
      FIELD("Settings/ListView/Source/Attributes", false, window.sourceColumns[3]),
      FIELD("Settings/ListView/Source/FileType", false, window.sourceColumns[4]),
      FIELD("Settings/ListView/Crypted/Name", false, window.cryptedColumns[0]),
      FIELD("Settings/ListView/Crypted/Size", false, window.cryptedColumns[1]),
      FIELD("Settings/ListView/Crypted/Date", false, window.cryptedColumns[2]),
      FIELD("Settings/ListView/Crypted/Attributes", false, window.cryptedColumns[3]),
      FIELD("Settings/ListView/Crypted/EncryptedBy", false, window.cryptedColumns[4]),
  };
  const std::vector<Field> bands = {
      FIELD("Settings/CoolBands/1/Break", false, window.bands[0].lineBreak),
      FIELD("Settings/CoolBands/1/Width", false, window.bands[0].width),
      FIELD("Settings/CoolBands/1/Control", true, window.bands[0].control),
      FIELD("Settings/CoolBands/2/Break", false, window.bands[1].lineBreak),
      FIELD("Settings/CoolBands/2/Width", false, window.bands[1].width),
      FIELD("Settings/CoolBands/2/Control", true, window.bands[1].control),
      FIELD("Settings/CoolBands/3/Break", false, window.bands[2].lineBreak),
      FIELD("Settings/CoolBands/3/Width", false, window.bands[2].width),
      FIELD("Settings/CoolBands/3/Control", true, window.bands[2].control),
      FIELD("Settings/CoolBands/4/Break", false, window.bands[3].lineBreak),
      FIELD("Settings/CoolBands/4/Width", false, window.bands[3].width),
      FIELD("Settings/CoolBands/4/Control", true, window.bands[3].control),
      FIELD("DefaultIcon/Default", true, defaultIcon),
      FIELD("Settings/Options/OnePassword", false, onePassword),
      FIELD("Settings/Options/Expire", false, expire),
      FIELD("Settings/Options/OnePerList", false, onePerList),
      FIELD("Settings/Options/ShowCry", false, showCry),
      FIELD("Settings/Options/ShowTIP", false, showTip),
      FIELD("Settings/Options/Method", false, method),
      FIELD("Settings/MasterPass/Store", false, masterStore),
      FIELD("Settings/MasterPass/Dir", true, masterDir),
      FIELD("Settings/MasterPass/Expires", false, masterExpires),
      FIELD("Settings/MasterPass/ExpTime", false, masterExpTime),
  };
  // The bands and the remaining values follow the columns, giving 35 entries.
  fields.insert(fields.end(), bands.begin(), bands.end());
  return fields;
}

#undef FIELD

// Reading stops at the broken value: what was read before it is in force, it
// and everything after it keep the caller's values, and the message is shown
// once.
void ExpectStopsAt(size_t broken, SettingsStore& store, test::FakeUserPort& port) {
  const auto fields = FieldsInReadingOrder();
  SettingsValues expected = Before();
  // For example, broken = 1 (MainWin Height) copies only the width from Sample(). Every other
  // field keeps its value from Before().
  for (size_t i = 0; i < broken; ++i) fields[i].take(expected, Sample());
  // The view state keeps being read even when the rest stops, so it is expected from the sample at
  // any stop point.
  expected.view = Sample().view;  // read on its own, whatever stops the rest

  SettingsValues values = Before();
  EXPECT_FALSE(store.LoadSettings(values));
  EXPECT_EQ(values, expected);
  ExpectNotInstalledShownOnce(port);
}

size_t IndexOf(const std::vector<Field>& fields, const QString& key) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].key == key) return i;
  }
  // ADD_FAILURE records the error but lets the test go on. Index 0 is returned so the caller never
  // indexes out of range.
  ADD_FAILURE() << "no field " << key.toStdString();
  return 0;
}

TEST_F(SettingsStoreTest, AMissingNumberStopsReadingWhereverItIs) {
  const auto fields = FieldsInReadingOrder();
  // Guards the list against drifting from the store's field count.
  ASSERT_EQ(fields.size(), 35u);
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].isString) continue;
    SCOPED_TRACE(fields[i].key.toStdString());
    // Each field gets its own file, and its own port below, so "shown once" is counted per store.
    const QString path = SampleFile("missing" + std::to_string(i) + ".ini");
    EditValue(path, fields[i].key, std::nullopt);
    test::FakeUserPort port;
    SettingsStore store(path, port, home_, icon_);
    ExpectStopsAt(i, store, port);
  }
}

TEST_F(SettingsStoreTest, AValueThatIsNotAnIntegerStopsReading) {
  const auto fields = FieldsInReadingOrder();
  // The keys cover the first field, a band width, an option switch and the last field, so a stop
  // is checked at both ends and in between.
  const char* keys[] = {"Settings/MainWin/Width", "Settings/CoolBands/2/Width",
                        "Settings/Options/ShowTIP", "Settings/MasterPass/ExpTime"};
  // An empty value counts as broken for integers, unlike for strings. "99999999999" is larger than
  // a 32-bit int's limit of 2147483647, and "7 days" has trailing text.
  const char* notIntegers[] = {"abc", "1.5", "", "true", "7 days", "99999999999"};
  int n = 0;
  for (const char* key : keys) {
    for (const char* raw : notIntegers) {
      SCOPED_TRACE(std::string(key) + " = \"" + raw + "\"");
      const QString path = SampleFile("bad" + std::to_string(++n) + ".ini");
      EditValue(path, key, QString(raw));
      test::FakeUserPort port;
      SettingsStore store(path, port, home_, icon_);
      ExpectStopsAt(IndexOf(fields, key), store, port);
    }
  }
}

// After a value that cannot be read, the values after it were never read: a
// normal end must not write their defaults over what the file holds, but
// writes what was read and what changed since.
TEST_F(SettingsStoreTest, SavingAfterABrokenValueKeepsTheUnreadValues) {
  const QString path = SampleFile();
  // Reading stops at Height, the second field. Only the width is read before it.
  EditValue(path, "Settings/MainWin/Height", "tall");
  SettingsStore store = StoreAt(path);
  SettingsValues values = Before();
  EXPECT_FALSE(store.LoadSettings(values));
  EXPECT_EQ(values.masterDir, Before().masterDir);  // not read
  values.showTip = !Before().showTip;               // changed during the run
  values.window.width = 700;                        // read, then changed
  ASSERT_TRUE(store.SaveSettings(values));

  QSettings file(path, QSettings::IniFormat);
  // Dir and Method were never read. The file must still hold the sample's values, not the ones
  // from Before().
  EXPECT_EQ(file.value("Settings/MasterPass/Dir").toString(), Sample().masterDir);
  EXPECT_EQ(file.value("Settings/Options/Method").toInt(), Sample().method);
  EXPECT_EQ(file.value("Settings/Options/ShowTIP").toInt(), values.showTip ? 1 : 0);
  // The width was read and then changed, so the new value is written.
  EXPECT_EQ(file.value("Settings/MainWin/Width").toInt(), 700);
}

TEST_F(SettingsStoreTest, OnlyTheLowEightBitsOfASwitchCount) {
  const struct {
    const char* raw;
    bool on;
  } cases[] = {{"0", false},   {"1", true},   {"2", true},  {"255", true},
               {"256", false}, {"257", true}, {"-1", true}, {"512", false}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.raw);
    const QString path = SampleFile("switch" + std::to_string(++n) + ".ini");
    EditValue(path, "Settings/Options/ShowCry", QString(c.raw));
    EditValue(path, "Settings/CoolBands/3/Break", QString(c.raw));
    SettingsValues values = Before();
    // Each value starts opposite to the expected one, so a read that changed nothing would fail
    // the checks.
    values.showCry = !c.on;
    values.window.bands[2].lineBreak = !c.on;
    EXPECT_TRUE(StoreAt(path).LoadSettings(values));
    EXPECT_EQ(values.showCry, c.on);
    EXPECT_EQ(values.window.bands[2].lineBreak, c.on);
  }
  EXPECT_TRUE(port_.messages.empty());
}

TEST_F(SettingsStoreTest, AMissingStringReadsAsEmptyAndReadingGoesOn) {
  const QString path = SampleFile();
  EditValue(path, "DefaultIcon/Default", std::nullopt);
  EditValue(path, "Settings/CoolBands/2/Control", std::nullopt);
  EditValue(path, "Settings/MasterPass/Dir", std::nullopt);

  SettingsValues values = Before();
  // Loading still succeeds, with the three strings read as empty and every other value from the
  // file.
  EXPECT_TRUE(StoreAt(path).LoadSettings(values));
  SettingsValues expected = Sample();
  expected.defaultIcon.clear();
  expected.window.bands[1].control.clear();
  expected.masterDir.clear();
  EXPECT_EQ(values, expected);
  // With an empty icon there is no directory, so the help page name stands alone.
  EXPECT_EQ(HelpFile(values), "Lockmere.html");
  EXPECT_TRUE(port_.messages.empty());
}

TEST_F(SettingsStoreTest, AFileThatCannotBeWrittenFailsWithoutChangingTheValues) {
  // A regular file where the directory should be: no one, root included, can
  // create the settings file below it.
  WriteText(PathOf("blocker"), "x");
  const QString path = PathOf("blocker/Lockmere/crypt file.ini");
  SettingsStore store = StoreAt(path);

  SettingsValues values = Before();
  // Nothing can be read or created, so every value stays as it was and the message is shown once.
  EXPECT_FALSE(store.LoadSettings(values));
  EXPECT_EQ(values, Before());
  ExpectNotInstalledShownOnce(port_);

  EXPECT_FALSE(store.SaveSettings(Sample()));
}

TEST_F(SettingsStoreTest, TheWindowReadsAndWritesItsOwnValuesThroughTheHooks) {
  const QString path = SampleFile();
  SettingsStore store = StoreAt(path);
  int width = 0;
  QString control;
  // The reader takes a section and a key apart. This hook takes over reading the window's values,
  // while the store reads everything else.
  store.ReadInterfaceSettings = [&](SettingsReader& r) {
    return r.ReadInteger("Settings/MainWin", "Width", width) &&
           r.ReadString("Settings/CoolBands/3", "Control", control);
  };
  // Only this width is written by the hook. The remaining window entries in the saved file keep
  // what the file held, even though values.window holds Before()'s values.
  store.WriteInterfaceSettings = [](SettingsWriter& w) {
    w.WriteInteger("Settings/MainWin", "Width", 1234);
  };

  SettingsValues values = Before();
  ASSERT_TRUE(store.LoadSettings(values));
  EXPECT_EQ(width, 801);
  EXPECT_EQ(control, "PanelC");
  SettingsValues expected = Sample();
  // The hook stores into its own variables, not into values.window.
  expected.window = Before().window;  // the store leaves the window's values alone
  EXPECT_EQ(values, expected);

  ASSERT_TRUE(store.SaveSettings(values));
  auto entries = Entries(kSampleFile);
  entries.erase("Settings/MainWin\\Width=801");
  entries.insert("Settings/MainWin\\Width=1234");
  EXPECT_EQ(Entries(ReadText(path)), entries);
}

TEST_F(SettingsStoreTest, AReadHookThatStopsEndsTheReading) {
  const QString path = SampleFile();
  SettingsStore store = StoreAt(path);
  QString control = "untouched";
  store.ReadInterfaceSettings = [&](SettingsReader& r) {
    int unused = 0;
    // The return value is ignored. The missing value stops the reader, and Stopped() reports it
    // afterwards.
    r.ReadInteger("Settings/MainWin", "NoSuchValue", unused);
    r.ReadString("Settings/CoolBands/3", "Control", control);  // refused once stopped
    // Returning false makes LoadSettings fail, and the message is shown once.
    return !r.Stopped();
  };

  SettingsValues values = Before();
  EXPECT_FALSE(store.LoadSettings(values));
  EXPECT_EQ(control, "untouched");
  SettingsValues expected = Before();
  expected.view = Sample().view;  // read on its own, whatever stops the rest
  EXPECT_EQ(values, expected);
  ExpectNotInstalledShownOnce(port_);
}

TEST(HelpFileTest, IsTheHelpPageBesideTheDefaultIcon) {
  const struct {
    const char* icon;
    const char* help;
  } cases[] = {{"/usr/share/lockmere/lockmere.ico", "/usr/share/lockmere/Lockmere.html"},
               {"/icon.ico", "/Lockmere.html"},
               {"/usr/share/lockmere/", "/usr/share/lockmere/Lockmere.html"},
               {"lockmere.ico", "Lockmere.html"},
               {"", "Lockmere.html"}};
  for (const auto& c : cases) {
    SettingsValues v;
    v.defaultIcon = c.icon;
    EXPECT_EQ(HelpFile(v), c.help) << c.icon;
  }
}

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
 public:
  // name_ keeps the caller's pointer rather than a copy, so the name must outlive the object; the
  // tests pass literals. The old value is copied into a string, because the pointer from getenv
  // may not stay valid after setenv.
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  // Puts back the old value, or unsets the variable if it had none before.
  ~ScopedEnv() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

// Each block restores the environment at its closing brace. In the second block, HOME is restored
// before XDG_CONFIG_HOME because objects are destroyed in reverse order.
TEST(SettingsPathTest, FollowsXdgConfigHomeAndFallsBackToDotConfig) {
  {
    ScopedEnv config("XDG_CONFIG_HOME", "/tmp/lockmere-conf");
    EXPECT_EQ(SettingsStore::DefaultPath(), "/tmp/lockmere-conf/Lockmere/crypt file.ini");
  }
  {
    // Unsetting the variable forces the fallback under HOME's .config directory.
    ScopedEnv config("XDG_CONFIG_HOME", nullptr);
    ScopedEnv home("HOME", "/tmp/lockmere-home");
    EXPECT_EQ(SettingsStore::DefaultPath(), "/tmp/lockmere-home/.config/Lockmere/crypt file.ini");
  }
}

}  // namespace
}  // namespace lockmere
