// What the program keeps from one start to the next, in a settings file of
// the test's own (the environment points the user's configuration folder into
// the build, so that no test can reach the real one either).

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "ui/form2.h"
#include "ui/form3.h"
#include "ui/program_settings.h"
#include "ui/stored_settings.h"

using namespace simensayo;
using namespace simensayo::ui;

class SettingsTest : public QObject {
  Q_OBJECT

  QString startFolder_;

 private slots:
  void initTestCase() { startFolder_ = programSettings().workingFolder(); }
  void cleanup() {
    useSettingsFile({});
    programSettings().setWorkingFolder(startFolder_);
    programSettings().chooseSeparator(SeparatorChoice::System);
  }

  // A session stores the folder and the separator as they change; the next
  // one starts from them.
  void theFolderAndTheSeparatorComeBackAtTheNextStart() {
    QTemporaryDir dir, work;
    const QString file = dir.filePath("SimEnsayo.ini");
    useSettingsFile(file);
    QVERIFY(programSettings().setWorkingFolder(work.path()));
    programSettings().chooseSeparator(SeparatorChoice::Point);
    // The next start: the program's own defaults, then the stored ones.
    useSettingsFile({});
    programSettings().setWorkingFolder(startFolder_);
    programSettings().chooseSeparator(SeparatorChoice::System);
    useSettingsFile(file);
    QCOMPARE(programSettings().workingFolder(), QDir(work.path()).absolutePath());
    QCOMPARE(programSettings().separatorChoice(), SeparatorChoice::Point);
    QCOMPARE(QSettings(file, QSettings::IniFormat).value("separadorDecimal").toString(), "punto");
  }

  // Without a file nothing is stored, and a folder that has gone since is
  // not entered.
  void nothingIsStoredWithoutAFileAndAGoneFolderIsLeftAlone() {
    QTemporaryDir dir;
    const QString file = dir.filePath("SimEnsayo.ini");
    useSettingsFile(file);
    programSettings().chooseSeparator(SeparatorChoice::Comma);
    useSettingsFile({});
    programSettings().chooseSeparator(SeparatorChoice::Point);
    QCOMPARE(QSettings(file, QSettings::IniFormat).value("separadorDecimal").toString(), "coma");

    QSettings(file, QSettings::IniFormat).setValue("carpetaTrabajo", dir.filePath("ya/no/existe"));
    useSettingsFile(file);
    QCOMPARE(programSettings().workingFolder(), startFolder_);
    QCOMPARE(programSettings().separatorChoice(), SeparatorChoice::Comma);
  }

  // Each window keeps its own size, within the screen.
  void windowSizesComeBack() {
    QTemporaryDir dir;
    useSettingsFile(dir.filePath("SimEnsayo.ini"));
    {
      Form2 f;
      f.show();
      f.resize(700, 500);
      f.hide();
      Form3 g;
      g.show();
      g.resize(40000, 30000);  // larger than any screen
      g.hide();
    }
    Form2 f;
    QCOMPARE(f.size(), QSize(700, 500));
    Form3 g;
    const QSize screen = QGuiApplication::primaryScreen()->availableGeometry().size();
    QVERIFY(g.width() <= screen.width() && g.height() <= screen.height());
  }

  // The design menu's list: the newest first, each file once, at most eight,
  // and only files that are still there.
  void recentDesignsAreTheLastEightThatStillExist() {
    QTemporaryDir dir;
    QVERIFY(recentDesigns().isEmpty());  // no file: no list
    useSettingsFile(dir.filePath("SimEnsayo.ini"));
    QStringList made;
    for (int i = 0; i < 10; ++i) {
      const QString path = dir.filePath(QString("d%1.diseno").arg(i));
      QFile f(path);
      QVERIFY(f.open(QIODevice::WriteOnly));
      made.append(path);
      addRecentDesign(path);
    }
    QStringList expected;
    for (int i = 9; i >= 2; --i) expected.append(made[i]);
    QCOMPARE(recentDesigns(), expected);
    addRecentDesign(made[4]);
    expected.removeAll(made[4]);
    expected.prepend(made[4]);
    QCOMPARE(recentDesigns(), expected);
    QFile::remove(made[9]);
    expected.removeAll(made[9]);
    QCOMPARE(recentDesigns(), expected);
  }
};

QTEST_MAIN(SettingsTest)
#include "settings_test.moc"
