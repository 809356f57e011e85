// The program's start: Qt's own texts in Spanish, and no display said in one
// line with exit status 1 (the program run as a process).

#include "ui/startup.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTest>

// Checks start-up from two sides. One test loads the Spanish texts into the running application
// and reads them back from Qt's own buttons and file dialog. The other launches the real program
// twice through one QProcess, so both runs share an environment stripped of display settings.
class Startup : public QObject {
  Q_OBJECT
 private slots:
  void qtSpeaksSpanish() {
    QVERIFY(simensayo::ui::loadQtSpanish(*QCoreApplication::instance()));
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text().remove(u'&'), QStringLiteral("Cancelar"));
    QCOMPARE(buttons.button(QDialogButtonBox::Save)->text().remove(u'&'), QStringLiteral("Guardar"));
    QFileDialog dialog(nullptr, QString(), QString(), QStringLiteral("Imágenes PNG (*.png)"));
    // Only Qt's widget dialog has labels that findChildren can reach; a platform dialog keeps its
    // texts outside the widget tree.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QStringList labels;
    for (QLabel* l : dialog.findChildren<QLabel*>()) labels << l->text();
    QVERIFY2(labels.contains(QStringLiteral("&Nombre de fichero:")), qPrintable(labels.join(u'|')));
  }

  void withoutADisplayItSaysSoInOneLine() {
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // An inherited QT_QPA_PLATFORM such as offscreen would let the child start without a display,
    // so it goes too.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) env.remove(name);
    program.setProcessEnvironment(env);
    program.start(QStringLiteral(SIMENSAYO_PROGRAM), {});
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 1);
    const QString err = QString::fromUtf8(program.readAllStandardError());
    // One newline in all: an extra warning line from Qt would fail here.
    QCOMPARE(err.count(u'\n'), 1);
    QVERIFY2(err.startsWith(QStringLiteral("simensayo: ")) && err.contains(QStringLiteral("pantalla")) &&
                 err.contains(QStringLiteral("simensayo-lote")),
             qPrintable(err));
    QVERIFY(program.readAllStandardOutput().isEmpty());

    // The stripped environment still applies, so the version must be printed without a display.
    program.start(QStringLiteral(SIMENSAYO_PROGRAM), {QStringLiteral("--version")});
    QVERIFY(program.waitForFinished(30000));
    QCOMPARE(program.exitCode(), 0);
    QVERIFY(program.readAllStandardOutput().startsWith("simensayo 1."));
  }
};

QTEST_MAIN(Startup)
#include "startup_test.moc"
