// The video item against podsim: its painting, its texts, and how it brings a stream back.

#include "CaseTrace.h"
#include "Ffmpeg.h"
#include "LogCatcher.h"
#include "PodSim.h"
#include "SilentListener.h"
#include "UdpStreams.h"
#include "video/FrameConverter.h"
#include "video/PictureWatch.h"
#include "video/VideoRenderer.h"

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

constexpr int kRecoverMs = 20000;
constexpr int kNothingMeanwhileMs = 300; // after the moment at which an attempt would have come
const QString kPlaying = u"播放中"_s;
const QString kGaveUp = u"重连失败，已达最大重试次数"_s;

/// Attempts 0: no automatic ones; fault: while it plays, none: there is no stream; then: while it
/// waits for the next attempt; statuses: from the loss on.
struct Story
{
    int attempts = 0;
    int intervalS = 0;
    QString fault;
    QString then;
    QString statuses;
};

/// Sends two seconds of a file to the address over and over, at their own pace.
class Sender
{
public:
    Sender(const QString &file, const QString &url, const QString &choice)
        : m_process(
            u"ffmpeg"_s,
            u"-nostdin -loglevel error -stream_loop -1 -re -i %1 -c copy %2 -f mpegts %3?pkt_size=1316"_s
                .arg(file, choice, url)
                .split(u' '),
            ChildProcess::End::Anyhow)
    {
    }

private:
    ChildProcess m_process;
};

} // namespace

class TestRenderer : public QObject
{
    Q_OBJECT

private slots:
    void networkErrorsAreNotShown();
    void passwordsAreNotLogged();
    void paintsLetterboxedWithoutSeams();
    void paintsTexts();
    void bringsStreamsBack_data();
    void bringsStreamsBack();
    void onlyNewPicturesCount();
};

void TestRenderer::networkErrorsAreNotShown()
{
    QList<std::pair<QString, QString>> cases = {
        {u"未找到视频流"_s, u"错误: 未找到视频流"_s},
        {QString(50, u'x'), u"错误: "_s + QString(50, u'x')},
        {QString(60, u'x'), u"错误: "_s + QString(47, u'x') + u"..."_s},
        {u"a Socket"_s, u"错误: a Socket"_s},
    };
    const QString network =
        u"读取帧失败|超时|断开|中断|流结束|连接|无法打开|打开视频流|网络|socket|"_s;
    for (const QString &error : network.split(u'|'))
        cases.append({error, u"就绪"_s});
    for (const auto &[error, status] : std::as_const(cases)) {
        const CaseTrace trace(error);
        VideoRenderer item;
        const QSignalSpy errors(&item, &VideoRenderer::errorOccurred);
        QMetaObject::invokeMethod(&item, "onErrorOccurred", Q_ARG(QString, error));
        QCOMPARE(item.status(), status);
        QCOMPARE(errors.value(0).value(0).toString(), status == u"就绪"_s ? QString() : error);
        item.play();
        QCOMPARE(item.status(), u"错误: 未设置视频源"_s);
    }
}

void TestRenderer::passwordsAreNotLogged()
{
    const QList<std::pair<QString, QString>> addresses = {
        {u" rtsp://me:se@cret@127.0.0.1:1/x@y"_s, u" rtsp://me:***@127.0.0.1:1/x@y"_s},
        {u"rtsp://127.0.0.1:1/x?password=secret&b=c"_s, u"rtsp://127.0.0.1:1/x?password=***&b=c"_s},
    };
    for (const auto &[address, masked] : addresses) {
        const CaseTrace trace(address);
        const LogCatcher log;
        VideoRenderer item;
        item.setSource(address);
        QCOMPARE(item.masked(address), masked);
        item.play();
        item.reconnect();
        QTRY_VERIFY(log.contains(u"打开结果"_s));
        QCOMPARE(log.count(masked), 3); // set, played, tried again
        QVERIFY(!log.contains(u"cret@"_s) && !log.contains(u"secret"_s));
    }
}

// The picture is drawn in bands and must look as if drawn at once, and nothing but the picture.
void TestRenderer::paintsLetterboxedWithoutSeams()
{
    const QList<std::tuple<QSize, QSize, double, QRectF, QSize>> cases = {
        {{1920, 1080}, {960, 801}, 1.0, {0, 130.5, 960, 540}, {1, 1}},
        {{1920, 1080}, {960, 801}, 1.25, {0, 130.5, 960, 540}, {1, 1}}, // a fractional screen
        {{320, 240}, {1000, 600}, 1.7, {100, 0, 800, 600}, {1, 1}},     // enlarged
        {{720, 576}, {600, 480}, 1.0, {0, 71.25, 600, 337.5}, {64, 45}},
        {{720, 576}, {600, 480}, 1.0, {0, 0, 600, 480}, {0, 1}},   // of unknown shape
        {{720, 576}, {600, 480}, 1.0, {0, 0, 600, 480}, {999, 1}}, // of no shape
    };
    for (const auto &[pictureSize, size, scale, rect, pixel] : cases) {
        const CaseTrace trace(pictureSize, size, scale);
        // What the converter makes of it, filled with noise.
        const ffmpeg::FramePtr frame(av_frame_alloc());
        frame->width = pictureSize.width();
        frame->height = pictureSize.height();
        frame->format = AV_PIX_FMT_YUV420P;
        frame->sample_aspect_ratio = {pixel.width(), pixel.height()};
        av_frame_get_buffer(frame.get(), 0);
        QImage noise = FrameConverter().convert(frame.get()).convertedTo(QImage::Format_RGBX8888);
        QRandomGenerator random(7);
        random.generate(noise.bits(), noise.bits() + noise.sizeInBytes());
        VideoRenderer item;
        item.setSize(size);
        QMetaObject::invokeMethod(&item, "onFrameReady", Q_ARG(QImage, noise));
        QCOMPARE(item.contentRect(), rect);
        QImage canvas((QSizeF(size) * scale).toSize(), QImage::Format_RGB32);
        canvas.fill(Qt::magenta);
        QImage expected = canvas;
        QPainter painter(&canvas);
        painter.scale(scale, scale);
        item.paint(&painter);
        QPainter reference(&expected);
        reference.scale(scale, scale);
        reference.fillRect(QRectF({}, size), Qt::black);
        reference.drawImage(rect, noise, QRectF(noise.rect()));
        QVERIFY(canvas == expected);
    }
}

void TestRenderer::paintsTexts()
{
    VideoRenderer item;
    item.setSize({400, 300});
    QImage canvas(400, 300, QImage::Format_RGB32);
    QPainter painter(&canvas);
    const auto band = [&](int top) { return canvas.copy(100, top, 200, 40); };
    item.paint(&painter);
    QVERIFY(band(10) == band(250) && band(130) != band(10)); // "就绪" in the middle
    QCOMPARE(qGray(canvas.pixel(5, 5)), 0);
    QImage white(40, 30, QImage::Format_RGBA8888);
    white.fill(Qt::white);
    QMetaObject::invokeMethod(&item, "onFrameReady", Q_ARG(QImage, white));
    QMetaObject::invokeMethod(&item, "onErrorOccurred", Q_ARG(QString, u"xxxx"_s));
    item.paint(&painter); // the picture shaded, the text over it
    QVERIFY(qGray(canvas.pixel(5, 5)) > 60 && qGray(canvas.pixel(5, 5)) < 128);
    QVERIFY(band(10) == band(250) && band(130) != band(10));
}

void TestRenderer::bringsStreamsBack_data()
{
    QTest::addColumn<Story>("told");
    const auto row = [](const char *name, const Story &story) { QTest::newRow(name) << story; };
    const QString lost = u"连接中断，1秒后重连...|"_s;
    const QString failed = u"连接失败|连接失败，1秒后重试...|"_s;
    const QString secondTry = lost + u"重连中... (2/10)|重连成功|播放中"_s;
    const QString twoTries = u"重连中... (2/3)|重连失败，1秒后重试... (2/3)|重连中... (3/3)|"_s;
    row("stream ends", {10, 1, u"video end"_s, {}, secondTry});
    row("server dies, returns", {10, 1, u"video kill"_s, u"video restart"_s, secondTry});
    row("server dies for good", {3, 1, u"video kill"_s, {}, lost + twoTries + kGaveUp});
    row("no attempt left", {1, 1, u"video kill"_s, {}, lost + kGaveUp});
    row("by hand",
        {10, 1, u"video end"_s, u"reconnect"_s, lost + u"重连中... (1/10)|重连成功|播放中"_s});
    row("returns by itself",
        {10, 2, u"video stall"_s, u"video resume"_s, u"连接中断，2秒后重连...|播放中"_s});
    row("no retries", {0, 1, u"video kill"_s, {}, u"连接中断"_s});
    row("never there", {2, 1, {}, {}, failed + u"重连中... (2/2)|"_s + kGaveUp});
    row("stopped", {10, 1, {}, u"stop"_s, failed + u"已停止"_s});
    row("retries off", {10, 1, {}, u"off"_s, failed.chopped(1)});
}

void TestRenderer::bringsStreamsBack()
{
    QFETCH(Story, told);
    const auto &[attempts, intervalS, fault, then, statuses] = told;
    PodSim sim({u"--size"_s, u"320x240"_s});
    VideoRenderer item;
    QStringList seen;
    QSet<QString> seenReconnecting;
    connect(&item, &VideoRenderer::statusChanged, this, [&] {
        seen.append(item.status());
        if (item.isReconnecting())
            seenReconnecting.insert(item.status());
    });
    const QSignalSpy lost(&item, &VideoRenderer::connectionLost);
    const QSignalSpy errors(&item, &VideoRenderer::errorOccurred);
    QSignalSpy restored(&item, &VideoRenderer::connectionRestored);
    item.setSize({320, 240});
    item.setAutoReconnect(attempts > 0);
    item.setMaxReconnectAttempts(attempts);
    item.setReconnectInterval(intervalS * 1000);
    item.setReconnectInterval(999); // too short, is ignored
    item.setSource(fault.isEmpty() ? u"/no/such/file.ts"_s : sim.rtspUrl());
    item.play();
    if (!fault.isEmpty()) {
        QTRY_VERIFY_WITH_TIMEOUT(!item.contentRect().isNull() && !restored.isEmpty(), kRecoverMs);
        QCOMPARE(seen.takeLast(), kPlaying);
        restored.clear();
        sim.fault(fault);
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), 1, kRecoverMs);
        QVERIFY(item.contentRect().isNull()); // no old picture that looks like a live one
    }
    QCOMPARE(item.isReconnecting(), attempts > 0);
    QCOMPARE(seen.takeFirst(), u"正在连接..."_s);
    if (then.startsWith("video"_L1))
        sim.fault(then);
    else if (then == "off"_L1)
        item.setAutoReconnect(false);
    else if (!then.isEmpty())
        QMetaObject::invokeMethod(&item, qPrintable(then));
    // On a busy machine an attempt at a live server may take longer than its half second.
    static const QRegularExpression failure(
        uR"(重连失败，1秒后重试... \(\d+/10\)\|重连中... \(\d+/10\)\|)"_s);
    const auto story = [&] { return seen.join(u'|').remove(failure); };
    const bool plays = statuses.endsWith(kPlaying);
    QTRY_COMPARE_WITH_TIMEOUT(story(), statuses, kRecoverMs);
    QTRY_COMPARE_WITH_TIMEOUT(!item.contentRect().isNull(), plays, kRecoverMs);
    if (!then.isEmpty() || attempts == 0)
        QTest::qWait(intervalS * 1000 + kNothingMeanwhileMs);
    QCOMPARE(story(), statuses);
    QCOMPARE(!restored.isEmpty(), plays);
    QVERIFY(!item.isReconnecting());
    QCOMPARE(item.trouble().isEmpty(), plays || then == "stop"_L1 || attempts <= 1);
    const bool gaveUpAfterAnAttempt = attempts > 1 && statuses.endsWith(kGaveUp);
    QCOMPARE(errors.value(0).value(0).toString(), gaveUpAfterAnAttempt ? kGaveUp : QString());
    // The end of reconnecting is told after the last status where nothing was tried, else before.
    QCOMPARE(seenReconnecting.contains(kGaveUp), attempts == 1);
    QVERIFY(!seenReconnecting.contains(u"重连成功"_s));
    if (!plays || then != "reconnect"_L1)
        return;
    // The short time-out of an attempt does not outlive it.
    const SilentListener silent;
    item.setAutoReconnect(false);
    item.stop();
    item.setSource(u"rtsp://127.0.0.1:%1/"_s.arg(silent.port()));
    QElapsedTimer timer;
    timer.start();
    item.play();
    QVERIFY(timer.elapsed() > 2000);
}

// A picture that stands still is marked, then lost, whatever else arrives; no old picture counts as
// recovery; and a sender that comes back on another PID is played.
void TestRenderer::onlyNewPicturesCount()
{
    if (!kUdpStreamsCanRun)
        QSKIP("no UDP input here");
    const QTemporaryDir folder;
    const QString h264 = folder.filePath(u"h264.ts"_s);
    const QString wide = folder.filePath(u"wide.ts"_s);
    const QString made = u"-f lavfi -i testsrc=size=320x%1:rate=25:duration=2 -f lavfi -i "
                         "sine=duration=2 -g 12 -c:v libx264"_s;
    QVERIFY(runFfmpeg(made.arg(u"240"_s), h264));
    QVERIFY(runFfmpeg(made.arg(u"180"_s), wide));
    const QString url = freeUdpUrl();
    std::optional<Sender> sender;
    const auto sendAll = [&] { sender.emplace(h264, url, u"-map 0"_s); };
    const auto sendSoundAlone = [&] {
        sender.emplace(h264, url, u"-map 0:a -mpegts_start_pid 257"_s);
    };
    VideoRenderer item;
    const QSignalSpy lost(&item, &VideoRenderer::connectionLost);
    item.setSize({320, 240});
    item.setReconnectInterval(60000); // no attempt comes between
    item.setSource(url);
    sendAll();
    item.play();
    // The heartbeat loses the stream, then packets come that are no picture; or they come at once.
    for (const bool soundGoesOn : {false, true}) {
        const CaseTrace trace(soundGoesOn);
        QTRY_VERIFY_WITH_TIMEOUT(!item.contentRect().isNull(), kRecoverMs);
        QVERIFY(!item.pictureOld() && item.pictureAge() < PictureWatch::kOldMs);
        const auto losses = lost.size();
        sender.reset();
        if (soundGoesOn)
            sendSoundAlone();
        QTRY_VERIFY_WITH_TIMEOUT(item.pictureOld(), kRecoverMs);
        QVERIFY(item.pictureAge() >= PictureWatch::kOldMs && lost.size() == losses);
        QTRY_COMPARE_WITH_TIMEOUT(lost.size(), losses + 1, kRecoverMs);
        QCOMPARE(item.trouble(), soundGoesOn ? u"noNewPicture"_s : u"nothingArrives"_s);
        QVERIFY(!item.pictureOld());
        sendSoundAlone();
        QTest::qWait(kNothingMeanwhileMs);
        QVERIFY(item.contentRect().isNull() && item.isReconnecting());
        sendAll();
    }
    QTRY_COMPARE_WITH_TIMEOUT(item.status(), kPlaying, kRecoverMs);
    item.setReconnectInterval(1000);
    sender.emplace(wide, url, u"-map 0 -mpegts_start_pid 300"_s);
    QTRY_COMPARE_WITH_TIMEOUT(item.contentRect().height(), 180, kRecoverMs);
}

QTEST_MAIN(TestRenderer)
#include "tst_renderer.moc"
