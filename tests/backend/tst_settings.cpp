// The settings type that QML gets where Qt does not bring one, and its file.

#include "LogCatcher.h"
#include "compat/QtCompat.h"
#include "compat/Settings.h"
#include "settings/SettingsText.h"

#include <QDir>
#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

class TestSettings : public QObject
{
    Q_OBJECT

private slots:
    void groupsOfOneFile();
    void badFile();
    void typedValuesAreNotPlain();
    void qmlUsesIt();

private:
    static std::unique_ptr<compat::Settings> open(const QString &path, const QString &category)
    {
        auto settings = std::make_unique<compat::Settings>();
        settings->setLocation(QUrl::fromLocalFile(path));
        settings->setCategory(category);
        return settings;
    }
};

void TestSettings::groupsOfOneFile()
{
    const QTemporaryDir folder;
    const QString path = folder.filePath(u"device_config.ini"_s);
    const auto tcp = open(path, u"TCP"_s);
    QCOMPARE(tcp->value(u"devicePort"_s, 2000).toInt(), 2000);
    QVERIFY(!tcp->value(u"devicePort"_s).isValid());
    QVERIFY2(!QFile::exists(path), "reading created the file");

    const auto general = open(path, u"General"_s);
    tcp->setValue(u"deviceIp"_s, u"192.168.1.7"_s);
    tcp->setValue(u"devicePort"_s, 2001);
    general->setValue(u"languageIndex"_s, 1);
    // Others see it while both are still open, and two writers of one file undo nothing.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("[TCP]\ndeviceIp=192.168.1.7\ndevicePort=2001"));
    tcp->setValue(u"devicePort"_s, 2002);
    QCOMPARE(open(path, u"General"_s)->value(u"languageIndex"_s, 0).toInt(), 1);
    // The same object turns to another group.
    general->setCategory(u"TCP"_s);
    QCOMPARE(general->value(u"devicePort"_s, 0).toInt(), 2002);
}

void TestSettings::badFile()
{
    const QTemporaryDir folder;
    const QString path = folder.filePath(u"device_config.ini"_s);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("[TCP\ndevicePort\n=\x01\xFF\n[[]]\n\0\0garbage");
    file.close();
    // Unwritable also for root, whom no permission stops: a folder in the file's place, a file in
    // the folder's. What is merely corrupt is written over.
    for (const QString &place : {folder.path(), path + u"/below.ini"_s, path}) {
        const auto settings = open(place, u"TCP"_s);
        QCOMPARE(settings->value(u"devicePort"_s, 2000).toInt(), 2000);
        const LogCatcher log;
        settings->setValue(u"devicePort"_s, 2005);
        QCOMPARE(log.contains(u"cannot write settings file"_s), place != path);
    }
    QCOMPARE(open(path, u"TCP"_s)->value(u"devicePort"_s).toInt(), 2005);
}

void TestSettings::typedValuesAreNotPlain()
{
    // Each of the first would have QSettings make something out of bytes that the file holds.
    const std::pair<QByteArrayList, bool> rows[] = {
        {{R"(a=@Variant(\0\0\0\t\xff\xff\xff\xfe))", "a = @Size(1 2)", "a=\"\"@Point(1 2)",
          "a=b, \"@Size(1 2)\"", "a=\\x40Size(1 2)", "a=\\z@Size(1 2)", "a=\\\n@Size(1 2)",
          QByteArray(512, '\0'), "\x7F\x45LF\x02"},
         false},
        {{"", "[RTSP]\r\nrtspIp=rtsp://user:p\\x41@192.168.1.7:554/live0?a=b\r\n", "[TCP",
          "deviceIp=\"10.0.0.5, x\"\tdevicePort=2000", "a=\xE5\x90\x8A@b\n@c=d"},
         true},
    };
    for (const auto &[texts, plain] : rows) {
        for (const QByteArray &text : texts)
            QVERIFY2(settings_text::isPlain(text) == plain, text.constData());
    }
}

void TestSettings::qmlUsesIt()
{
    compat::provideSettingsType();
    QQmlEngine engine;
    QQmlComponent component(&engine);
    component.setData(R"(
        import QtQml
        import QtCore
        Settings {
            category: "COM"
            location: "file:device_config.ini"
            property int before: value("baudRate", 115200)
            Component.onCompleted: setValue("baudRate", 57600)
        })",
                      QUrl(u"qrc:/qt/qml/podconsole/Main.qml"_s));
    // The file lies in the working directory, wherever the QML comes from.
    const QTemporaryDir folder;
    const QString before = QDir::currentPath();
    const auto goBack = qScopeGuard([&] { QDir::setCurrent(before); });
    QVERIFY(QDir::setCurrent(folder.path()));
    const std::unique_ptr<QObject> settings(component.create());
    QVERIFY2(settings, qPrintable(component.errorString()));
    QCOMPARE(settings->property("before").toInt(), 115200);
    const auto file = open(folder.filePath(u"device_config.ini"_s), u"COM"_s);
    QCOMPARE(file->value(u"baudRate"_s).toInt(), 57600);
}

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
