#include "CaseTrace.h"
#include "Files.h"
#include "SilentListener.h"
#include "UiHarness.h"
#include "settings/SettingsFile.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include <array>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kTurnMs = 1000; // into a connect that takes three times as long

struct Row
{
    const char *name;
    const char *steps;
    const char *settings = "[RTSP]\nrtspIp=\n";
};

constexpr auto kRows = std::to_array<Row>({
    {"pod's state",
     "connect; page 1; click informationButton; set podControlDrawer visible 0; "
     "see recordbutton icon record.png; "
     // Yaw -1234 tenths, zoom step 3, tracking, recording; then the pod falls silent.
     "reply ee01000000000000002efb0301000000000000000000000000010000; "
     "see yawValue text -123.4; see zoomText text 3X; see recordbutton icon pause-solid.svg; "
     "see imageLoader source tingzhigenzong.png; click recordbutton; sent 12 02 00 00; "
     "see yawValue color #ffa500; see zoomText color #ffa500; see recordbutton old true; "
     "reply ee010000000000000000000000000000000000000000000000000000; "
     "see yawValue color #ffffff; cut; see yawValue color #ffa500; see zoomText color #ffa500"},
    {"head-up line",
     "see headUpModeValue text 未知; see headUpLinkValue text 未连接; see headUpVideoValue text "
     "无画面; "
     "see headUpModeValue color #ffa500; connect; "
     // Range 123.4 m, tracking, zoom ratio 2.5, recording, looking down; then silence
     "reply ee0100d2040000000000000301000000000000000000001900010002; "
     "see headUpModeValue text 向下; see headUpZoomValue text 2.5×; see headUpLaserValue text "
     "123.4 m; "
     "see headUpTrackingValue text 已锁定目标; see headUpRecordingValue text 0:01; "
     "see headUpModeValue color #ffffff; "
     "see headUpModeValue color #ffa500; see headUpLinkValue color #ffa500; "
     "tap F3; see headUpLine visible false; kept View/headUpLine 0; page 1; click headUpButton; "
     "see headUpLine visible true"},
    {"what holds until the operator chooses otherwise",
     "see window title KAVROControl; see window width 1080; see window height 720; "
     "see window minimumWidth 800; see window minimumHeight 600; see window zoomspeed 4; "
     "see window movespeed 128; see videoRenderer autoReconnect true; "
     "see videoRenderer reconnectInterval 5000; see videoRenderer maxReconnectAttempts 100; "
     "see recorder secondsBefore 10; see recorder quota 20; "
     "see recorder snapshotFormat png; see headUpLine visible true; see headUpTimer running false; "
     "see podInfo visible false; page 0; see ipInput text 192.168.10.20; see portInput text 2000; "
     "see portslist editText COM1; see baudRateInput text 115200; page 1; "
     "see comboboxlanguage currentIndex 0; see comboboxprotocoltype currentIndex -1; "
     "see comboboxfrequency currentIndex -1; see pitchInput text 0; see yawInput text 0; page 2; "
     "see osdshowrowSwitch checked true; see targetcheckrowSwitch checked true; "
     "see pointtrackrowSwitch checked false; see manualfocusrowSwitch checked false; "
     "see clearfrogrowSwitch checked false; see electroniczoomrowSwitch checked false; "
     "see trackautozoomrowSwitch checked false; see followframesizecombo currentIndex -1; "
     "see kjgrowCombo currentIndex -1; page 5; see zoomLevelChoice displayText 16; page 6; "
     "see updatebaudRateInput text 115200; see updateportslist editText COM1"},
    {"stored settings",
     "see videoRenderer source bad://stream; page 0; see ipInput text 10.1.2.3; "
     "see portInput text 4001; see baudRateInput text 57600; page 1; "
     "see comboboxlanguage currentIndex 1",
     "[RTSP]\nrtspIp=bad://stream\n[TCP]\ndeviceIp=10.1.2.3\ndevicePort=4001\n"
     "[COM]\nbaudRate=57600\n[%General]\nlanguageIndex=1\n"},
    {"a stream that cannot be opened, and its password",
     "see videoTrouble text 连接被拒绝; page 0; see urlInput text rtsp://me:***@127.0.0.1:1/x; "
     "type urlInput rtsp://me:***@127.0.0.1:1/y; click urlButton; "
     "see statusText text URL 已更新: rtsp://me:***@127.0.0.1:1/y; "
     "kept RTSP/rtspIp rtsp://me:secret@127.0.0.1:1/y; see urlInput text "
     "rtsp://me:***@127.0.0.1:1/y; "
     "page 1; pick comboboxlanguage 1; see videoTrouble text Connection refused",
     "[RTSP]\nrtspIp=rtsp://me:secret@127.0.0.1:1/x\n"},
    {"without a link nothing is taken over",
     "click photobutton; see statusText text Error: Not connected, nothing was sent; "
     "page 2; click laserlightrowSwitch; box Not connected, nothing was sent; set customDialog "
     "visible 0; see laserlightrowSwitch checked false; pick followframesizecombo 2; "
     "box Not connected, nothing was sent; see followframesizecombo currentIndex -1",
     "[RTSP]\nrtspIp=\n[%General]\nlanguageIndex=1\n"},
    {"maximised and restored", // by its button, and maximised by the window system
     "click maxButton; see window visibility Maximized; click maxButton; see window visibility "
     "Windowed; maximise; click maxButton; see window visibility Windowed; "
     "click minButton; see window visibility Minimized"},
    {"place and size are kept", // by a double click on the bar, too
     "see window width 900; see window height 640; see window x 20; see window y 30; "
     "doubleclick titleMoveArea; see window visibility Maximized; close; kept Window/maximised 1; "
     "kept Window/width 900",
     "[RTSP]\nrtspIp=\n[Window]\nx=20\ny=30\nwidth=900\nheight=640\n"},
    {"a place that is on no screen any more",
     "see window width 900; set window width 950; close; kept Window/width 950; "
     "kept Window/maximised 0; see window x 0",
     "[RTSP]\nrtspIp=\n[Window]\nx=9000\ny=30\nwidth=900\nheight=640\n"},
    {"what was sent last is marked, and a photo flashes",
     "connect; tap P; see photoFlash visible true; see photoFlash visible false; "
     "set modeMenu visible 1; set modeMenu visible 0; tap 2; see mouselock lastSent true; see "
     "mousefollow lastSent false; cut; see mouselock lastSent "
     "false"},
    {"full screen and back",
     "tap F11; see window visibility FullScreen; tap F11; see window visibility Windowed; "
     "maximise; tap F11; see window visibility FullScreen; tap F11; see window visibility "
     "Maximized"},
    {"keys are changed on their page, but none is taken from another",
     "connect; tap ?; see keyPage opened true; tap P; click key_photo; tap R; "
     "see keyMessage text R 已用于“开始或停止录像”，未更改; tap Ctrl+W; "
     "see keyPage waiting photo; tap Escape; see keyPage opened true; "
     "see key_photo text P; click key_photo; tap Ctrl+K; see key_photo text Ctrl+K; tap F1; "
     "see keyPage visible false; tap P; tap Ctrl+K; tap R; sent 12 00 00 00, 12 01 00 00; "
     "kept Keys/photo Ctrl+K; tap F1; click keyDefaultsButton; tap Escape; tap P; "
     "sent 12 00 00 00; kept Keys/photo P"},
    {"keys kept in the file",
     // One that was taken, one twice, one that steers and one that is none
     "connect; tap R; tap F9; tap C; tap 2; tap X; sent 12 00 00 00, 13 03 00 00, 13 01 00 00, "
     "13 02 00 00",
     "[RTSP]\nrtspIp=\n[Keys]\nphoto=R\ncentre=F9\nyawLock=F9\nlookDown=W\nfpv=Shift+Kkk\n"},
    {"encoder form shows the pod and writes it back",
     "connect; page 0; reply ee09000a0000050402010a000001; see ipaddresstext text 10.00.00.05; "
     "see bitratecombo displayText 1.5Mbit/s; see resolutioncombo displayText 1280x720; "
     "type gatewaytext 10.0.0.254; pick encodetypecombo 1; click b7nSetButton; "
     "sent ee 87 0f 0a 00 00 05 04 02 02 0a 00 00 fe a3"},
    {"channel map is written only as read",
     "connect; page 3; click sbusSetButton; sent 1e 00 00 00; " // queries instead
     "box 尚未读取吊舱的通道分配，未写入。\n正在查询，请核对后再设置。; tap Escape; "
     "box 读取超时; set customDialog visible 0; " // the pod keeps silent
     "reply ee0400000102030405060708090a0b127172737475767778797a7b; "
     // No channel, and kept all the same
     "see sbusChoice11 displayText CH11; see sbusChoice12 displayText 18; "
     "pick sbusChoice12 16; click sbusSetButton; "
     "sent ee 82 1c 00 01 02 03 04 05 06 07 08 09 0a 0b 10 71 72 73 74 75 76 77 78 79 7a 7b f0; "
     // What was sent is still there after a look elsewhere, and forgotten with its link.
     "set customDialog visible 0; page 0; page 3; see sbusChoice12 displayText CH16; "
     "cut; see sbusChoice0 enabled false; connect; click sbusSetButton; sent 1e 00 00 00"},
    {"channels by their names", // in the order of the pod's map
     "page 3; see sbusRow0 label 俯仰控制; see sbusRow1 label 航向控制; see sbusRow2 label "
     "可见光变倍; see sbusRow3 label 手动聚焦; see sbusRow4 label 一键向下; see sbusRow5 label "
     "一键回中; see sbusRow6 label 拍照/录像; see sbusRow7 label 目标检测、跟踪; see sbusRow8 "
     "label 画中画、伪彩切换; see sbusRow9 label 热成像电子变倍; see sbusRow10 label 激光测距; "
     "see sbusRow11 label Light; see sbusRow12 label OSD开关"},
    {"position plan follows the pod",
     "connect; page 5; click mapStartButton; "
     "see planNotice text 吊舱未上报目标位置\n吊舱未上报飞机位置; "
     // 22.5000000 and -1.0000000 degrees in units of 1e-7; the aircraft's are not known.
     "reply ee010000000000000000000000403a690d806967ff00000000000000; "
     "see latitudeField text 22.500000; see longitudeField text -1.000000; "
     "see latValue text 22.500000; see lonValue text -1.000000; "
     "see planView centreLatitude 22.5; see distanceField text -"},
    {"model with thermal camera, range finder, laser and encoder",
     "connect; reply ee060000630102000307; page 0; see b7nsettinglayout visible true; page 2; "
     "see kjgrowCombo count 40; see wcbutton visible true; "
     "see continuousdistancerow visible true; see laserlightrow visible true"},
    {"model with encoder",
     "connect; reply ee0600002d0102000307; page 0; see b7nsettinglayout visible true; page 2; "
     "see kjgrowCombo count 30; see wcbutton visible false; "
     "see continuousdistancerow visible false; see laserlightrow visible false"},
});

} // namespace

/// What the window and its drawer make of the pod's replies, of the link and of the operator's
/// settings.
class TestWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { UiHarness::prepare(); }
    void init() { UiHarness::failOnAnyWarning(); }
    void showsWhatIsSo_data();
    void showsWhatIsSo()
    {
        QFETCH(QString, steps);
        QFETCH(QByteArray, settings);
        UiHarness(settings, false).play(steps);
    }
    void anyStreamAddressIsKept();
    void linkFormsConnectStoreAndTell();
    void chosenFileIsFound();
    void tipsCoverNoNeighbour();
    void unknownCommandIsWarnedOf();
    void pageTurnedWhileConnecting();
    void languageChangesEverythingAndIsKept();
    void joystickIsAssigned();
    void manualIsOpened();
    void takeUrl(const QUrl &url) { m_opened = url; }

private:
    QUrl m_opened;
};

void TestWindow::showsWhatIsSo_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QByteArray>("settings");
    for (const Row &row : kRows)
        QTest::newRow(row.name) << QString::fromUtf8(row.steps) << QByteArray(row.settings);
}

void TestWindow::anyStreamAddressIsKept()
{
    const QString printable = u"@=\\\",;%?&#:/[]{}()'` +~$*|<>^!吊\u00e9\U0001F600xX01a"_s;
    QRandomGenerator random(18);
    const auto some = [&] {
        QString text;
        for (int length = random.bounded(1, 12); length > 0; --length)
            text += printable.at(random.bounded(printable.size()));
        return text;
    };
    const auto ui = std::make_unique<UiHarness>(UiHarness::kNoStream, false);
    ui->play(u"page 0"_s);
    QString address;
    for (int run = 0; run < 1000; ++run) {
        address = (u"rtsp://me:%1@127.0.0.1:1/"_s.arg(some()) + some() + u'?' + some()).trimmed();
        ui->object(u"urlInput"_s)->setProperty("text", address);
        // Then once more as it is shown, without its password.
        for (int time = 0; time < 2; ++time)
            QMetaObject::invokeMethod(ui->object(u"urlButton"_s), "clicked");
        SettingsFile file; // no address makes it look damaged
        file.setPath(u"device_config.ini"_s);
        QVERIFY2(file.state() == SettingsFile::Sound, qPrintable(address));
        const QSettings kept(u"device_config.ini"_s, QSettings::IniFormat);
        QCOMPARE(kept.value(u"RTSP/rtspIp"_s).toString(), address);
    }
    const UiHarness next(contentOf(u"device_config.ini"_s), false);
    QCOMPARE(next.property(u"window"_s, "rtspUrl").toString(), address);
}

void TestWindow::linkFormsConnectStoreAndTell()
{
    UiHarness ui(UiHarness::kNoStream, false);
    ui.play(
        u"page 0; type ipInput 127.0.0.01; type portInput %1; click tcpButton; "
        "see statusText text TCP 连接成功; kept TCP/deviceIp 127.0.0.1; kept TCP/devicePort %1; "
        "page 1"_s // which the greeting survives
            .arg(ui.pod().port()));
    const QString greeting = ui.pod().next(2);
    QVERIFY2(greeting.startsWith(u"ee 83 0a "_s) && greeting.endsWith(u", 1e 02 00 00"_s),
             qPrintable(greeting));
    ui.play(u"cut; see linkBanner visible true; see statusText color #ff0000; "
            "see linkBannerText text 控制链路已中断，已 0:01; click reconnectButton; "
            "see linkBanner visible false; see statusText text TCP 连接成功; "
            // Closed on purpose it is no loss.
            "page 0; click tcpButton; see statusText text TCP 连接已断开; "
            "see linkBanner visible false; type portslist /dev/null; click comButton; kept "
            "COM/baudRate 115200; "
            "box 串口连接失败"_s);
    QVERIFY(!ui.backend().isConnected());
}

void TestWindow::chosenFileIsFound()
{
    UiHarness ui(UiHarness::kNoStream, false);
    ui.play(u"page 6"_s);
    QObject *form = ui.object(u"filedirectionInput"_s);
    while (form && form->metaObject()->indexOfMethod("localPath(QString)") < 0)
        form = form->parent();
    constexpr std::array kUrls = {
        std::pair{"file:///home/a%20b/%E5%90%8A.bin", "/home/a b/吊.bin"},
        std::pair{"file:///C:/a/b.bin", "C:/a/b.bin"},
        std::pair{"file://server/share/b.bin", "//server/share/b.bin"},
    };
    for (const auto &[url, expected] : kUrls) {
        QString path;
        QMetaObject::invokeMethod(form, "localPath", Q_RETURN_ARG(QString, path),
                                  Q_ARG(QString, QString::fromLatin1(url)));
        QCOMPARE(path, QString::fromUtf8(expected));
    }
}

void TestWindow::tipsCoverNoNeighbour()
{
    UiHarness ui(UiHarness::kNoStream, false);
    // A control, and beside what its tip stands at the left.
    const std::initializer_list<std::pair<QString, QString>> rows = {
        {u"photobutton"_s, u"podControlsTools"_s},
        {u"pageButton1"_s, u"podControlDrawer"_s},
        {u"urlButton"_s, u"podControlDrawer"_s},
        {u"portslist"_s, u"podControlDrawer"_s},
    };
    const auto sceneX = [&](const QString &name) { return ui.item(name)->mapToScene({}).x(); };
    for (const auto &[control, group] : rows) {
        const CaseTrace trace(control);
        if (control != u"photobutton")
            ui.play(u"page 0"_s);
        ui.play(u"move videoRenderer; see tipBubble visible false; move %1; "
                "see tipBubble visible true"_s.arg(control));
        QTRY_VERIFY(sceneX(u"tipBubble"_s) + ui.item(u"tipBubble"_s)->width() < sceneX(group));
    }
}

void TestWindow::unknownCommandIsWarnedOf()
{
    UiHarness ui;
    QTest::ignoreMessage(QtWarningMsg, "未知的PTZ指令: upp");
    QMetaObject::invokeMethod(ui.window(), "sendPtzCommand", Q_ARG(QVariant, u"upp"_s),
                              Q_ARG(QVariant, {}), Q_ARG(QVariant, {}));
    ui.play(u"tap W; sent 00 08 00 80, 00 00 00 00"_s);
}

void TestWindow::pageTurnedWhileConnecting()
{
    const SilentListener silent;
    UiHarness ui("[RTSP]\nrtspIp=\n[TCP]\ndeviceIp=127.0.0.1\ndevicePort="
                     + QByteArray::number(silent.port()),
                 false);
    // Within the wait for the silent pod, which serves events.
    bool turned = false;
    QTimer::singleShot(kTurnMs, ui.window(), [&] {
        turned = ui.backend().connectionType() == u"TCP"_s && !ui.backend().isConnected();
        ui.play(u"page 1"_s);
    });
    QElapsedTimer timer;
    timer.start();
    ui.play(u"page 0; click tcpButton; box TCP 连接失败"_s);
    QVERIFY(turned && timer.elapsed() > 2500 && timer.elapsed() < 5500);
}

void TestWindow::languageChangesEverythingAndIsKept()
{
    UiHarness ui;
    ui.play(u"page 2; pick followframesizecombo 0; page 1; pick comboboxlanguage 1; "
            "see photobutton tip Take photo; see controlconnectstate text Connected; "
            "kept General/languageIndex 1"_s);
    static const QRegularExpression chinese(u"[\\x{4e00}-\\x{9fff}]"_s);
    for (int page = 0; page <= 6; ++page) {
        ui.play(u"page %1"_s.arg(page));
        for (const auto *item : ui.item(u"podControlDrawer"_s)->findChildren<QQuickItem *>()) {
            for (const char *name : {"text", "label", "tip", "displayText", "hint"}) {
                const QString text = item->property(name).toString();
                QVERIFY2(text == u"中文" || !text.contains(chinese), qPrintable(text));
            }
        }
    }
}

void TestWindow::joystickIsAssigned()
{
    UiHarness ui;
    ui.play(u"page 4; pick axisFunction_y 2; click axisInverted_y; pick btn2_1 3; "
            "pick combo2_2 10; set podControlDrawer visible 0; "
            "kept Joystick/axisYFunction pitch; kept Joystick/axisYInverted true; "
            "kept Joystick/button2Short photo; kept Joystick/button2Long stopTrack"_s);
    const auto *joystick = ui.property(u"podControlDrawer"_s, "joystick").value<QObject *>();
    QCOMPARE(joystick->property("backend").value<QObject *>(), &ui.backend());
}

void TestWindow::manualIsOpened()
{
    UiHarness ui("[RTSP]\nrtspIp=\n[%General]\nlanguageIndex=1\n", false);
    QDesktopServices::setUrlHandler(u"file"_s, this, "takeUrl");
    ui.play(u"tap F1; see keyPage opened true; click manualButton"_s);
    QDesktopServices::unsetUrlHandler(u"file"_s);
    QVERIFY(contentOf(m_opened.toLocalFile()).contains("Operator's manual"));
}

QTEST_MAIN(TestWindow)
#include "tst_window.moc"
