#include "audio/devices/audio_input_device_history_store.h"
#include "audio/devices/audio_input_device_selector.h"

#include "platform/fake/in_memory_user_defaults.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <algorithm>

namespace venkal {
namespace {

using Reason = AudioInputDeviceSelectionReason;
using Transport = AudioInputTransportType;

AudioInputDeviceInfo device(std::uint32_t id, Transport transport, const QString& name, bool isDefaultInput = false)
{
    AudioInputDeviceInfo info;
    info.id = id;
    info.uid = QStringLiteral("uid-%1").arg(id);
    info.name = name;
    info.sampleRateHz = 48000;
    info.inputChannelCount = 1;
    info.transportType = transport;
    info.isDefaultInput = isDefaultInput;
    info.isAlive = true;
    info.isHidden = false;
    return info;
}

AudioInputDeviceInfo builtInDefault()
{
    return device(1, Transport::builtIn, QStringLiteral("MacBook Microphone"), true);
}

AudioInputDeviceInfo usbMic(std::uint32_t id = 2, const QString& name = QStringLiteral("USB Mic"))
{
    return device(id, Transport::usb, name);
}

AudioInputDeviceInfo headsetPlayingOutput(std::uint32_t id = 3)
{
    AudioInputDeviceInfo info = device(id, Transport::bluetooth, QStringLiteral("Headset"));
    info.isDefaultOutput = true;
    return info;
}

AudioInputDeviceQualityHistory historyOf(const AudioInputDeviceInfo& device, int good, int bad)
{
    return AudioInputDeviceQualityHistory {*device.uid, QDateTime::currentDateTimeUtc(), bad, good, {}, {}};
}

AudioInputDeviceSelector selectorWith(std::initializer_list<AudioInputDeviceQualityHistory> histories)
{
    QHash<QString, AudioInputDeviceQualityHistory> map;
    for (const auto& h : histories)
        map.insert(h.uid, h);
    return AudioInputDeviceSelector(map, 20);
}

TEST(AudioInputDeviceSelector, ScoresFollowTransportAndHistory)
{
    const AudioInputDeviceSelector plain;
    EXPECT_EQ(plain.qualityScore(usbMic()), 35);
    EXPECT_EQ(plain.qualityScore(device(9, Transport::thunderbolt, {})), 35);
    EXPECT_EQ(plain.qualityScore(device(9, Transport::bluetoothLE, {})), 18);
    EXPECT_EQ(plain.qualityScore(builtInDefault()), 5);
    EXPECT_EQ(plain.qualityScore(device(9, Transport::continuityCaptureWireless, {})), -10);
    EXPECT_EQ(plain.qualityScore(device(9, Transport::virtual_, {})), 0);
    EXPECT_EQ(plain.qualityScore(headsetPlayingOutput()), -7);

    struct Case {
        int good;
        int bad;
        int score;
    };
    for (const Case c : {Case {2, 1, 65}, Case {1, 0, 45}, Case {1, 1, 35}, Case {0, 1, 23}, Case {0, 2, -25},
                         Case {1, 2, -25}, Case {2, 2, 35}, Case {3, 0, 65}}) {
        const auto selector = selectorWith({historyOf(usbMic(), c.good, c.bad)});
        EXPECT_EQ(selector.qualityScore(usbMic()), c.score) << c.good << "/" << c.bad;
    }
    // History is found by the trimmed UID; a blank UID has none.
    auto padded = usbMic();
    padded.uid = QStringLiteral("  uid-2\n");
    EXPECT_EQ(selectorWith({historyOf(usbMic(), 1, 0)}).qualityScore(padded), 45);
    padded.uid = QStringLiteral("   ");
    EXPECT_EQ(selectorWith({historyOf(usbMic(), 1, 0)}).qualityScore(padded), 35);
}

TEST(AudioInputDeviceSelector, BuiltInDefaultGivesWayOnlyToAClearlyBetterExternal)
{
    struct Case {
        const char* name;
        std::vector<AudioInputDeviceInfo> devices;
        std::vector<AudioInputDeviceQualityHistory> histories;
        bool lidClosed;
        Reason reason;
        std::optional<std::uint32_t> selectedId;
        bool switches;
    };
    const auto headset = headsetPlayingOutput();
    const std::vector<Case> cases {
        {"USB mic without history", {builtInDefault(), usbMic()}, {}, false, Reason::externalOverBuiltIn, 2, true},
        {"USB mic after one bad", {builtInDefault(), usbMic()}, {historyOf(usbMic(), 0, 1)}, false,
         Reason::systemDefault, 1, false},
        {"USB mic after two bad", {builtInDefault(), usbMic()}, {historyOf(usbMic(), 0, 2)}, false,
         Reason::systemDefault, 1, false},
        {"headset playing output", {builtInDefault(), headset}, {}, false, Reason::systemDefault, 1, false},
        {"headset playing output, lid closed", {builtInDefault(), headset}, {}, true, Reason::externalOverBuiltIn, 3,
         true},
        {"reliable headset, lowered threshold", {builtInDefault(), headset}, {historyOf(headset, 3, 0)}, false,
         Reason::externalOverBuiltIn, 3, true},
        {"lid closed takes a weak external", {builtInDefault(), usbMic()}, {historyOf(usbMic(), 0, 2)}, true,
         Reason::externalOverBuiltIn, 2, true},
        {"virtual devices never take over", {builtInDefault(), device(4, Transport::virtual_, QStringLiteral("Loop"))},
         {}, true, Reason::systemDefault, 1, false},
        // A reliable headset is not passed over: 18 + 30 - 25 ties with 35 - 12 and wins by name.
        {"reliable headset beside a USB mic", {builtInDefault(), usbMic(), headset},
         {historyOf(headset, 2, 1), historyOf(usbMic(), 0, 1)}, false, Reason::externalOverBuiltIn, 3, true},
        {"headset passed over, lid closed: USB mic", {builtInDefault(), headset, usbMic()},
         {historyOf(usbMic(), 0, 2)}, true, Reason::externalOverBuiltIn, 2, true},
        {"non-built-in default stays", {device(5, Transport::usb, QStringLiteral("Desk"), true), usbMic(6)}, {}, true,
         Reason::systemDefault, 5, false},
    };
    for (const Case& c : cases) {
        QHash<QString, AudioInputDeviceQualityHistory> map;
        for (const auto& h : c.histories)
            map.insert(h.uid, h);
        const auto selection = AudioInputDeviceSelector(map, 20).select(c.devices, c.lidClosed);
        EXPECT_EQ(selection.reason, c.reason) << c.name;
        ASSERT_TRUE(selection.selectedDevice.has_value()) << c.name;
        EXPECT_EQ(selection.selectedDevice->id, c.selectedId) << c.name;
        EXPECT_EQ(selection.shouldSwitchSystemDefault, c.switches) << c.name;
        ASSERT_TRUE(selection.currentDefaultDevice) << c.name;
        EXPECT_TRUE(selection.currentDefaultDevice->isDefaultInput) << c.name;
    }
}

TEST(AudioInputDeviceSelector, UnusableDefaultFallsToTheBestUsableDevice)
{
    auto slowDefault = builtInDefault();
    slowDefault.sampleRateHz = 8000;
    auto hiddenDefault = builtInDefault();
    hiddenDefault.isHidden = true;
    auto deadDefault = builtInDefault();
    deadDefault.isAlive = false;
    auto justTooSlow = builtInDefault();
    justTooSlow.sampleRateHz = 15999;
    for (const auto& unusable : {slowDefault, hiddenDefault, deadDefault, justTooSlow}) {
        auto unknownRate = device(7, Transport::bluetooth, QStringLiteral("Buds"));
        unknownRate.sampleRateHz.reset();
        unknownRate.isAlive.reset();
        const auto selection = AudioInputDeviceSelector().select({unusable, unknownRate, usbMic()}, false);
        EXPECT_EQ(selection.reason, Reason::defaultUnavailableBestAvailable);
        ASSERT_TRUE(selection.selectedDevice);
        EXPECT_EQ(selection.selectedDevice->id, 2u);
        EXPECT_TRUE(selection.shouldSwitchSystemDefault);
        EXPECT_EQ(selection.currentDefaultDevice, unusable);
        // Scores list the usable devices only.
        EXPECT_EQ(selection.qualityScoresByDeviceUID,
                  (QMap<QString, int> {{QStringLiteral("uid-7"), 18}, {QStringLiteral("uid-2"), 35}}));
    }

    // Only continuity-camera microphones usable: nothing to select and nothing to switch.
    const auto continuity = device(8, Transport::continuityCaptureWireless, QStringLiteral("Phone"));
    const auto selection = AudioInputDeviceSelector().select({continuity}, false);
    EXPECT_EQ(selection.reason, Reason::defaultUnavailableBestAvailable);
    EXPECT_FALSE(selection.selectedDevice);
    EXPECT_FALSE(selection.shouldSwitchSystemDefault);
}

TEST(AudioInputDeviceSelector, NoUsableDeviceStillReportsTheDefault)
{
    auto silentDefault = builtInDefault();
    silentDefault.inputChannelCount = 0;
    for (const auto& devices : {std::vector<AudioInputDeviceInfo> {}, std::vector<AudioInputDeviceInfo> {silentDefault}}) {
        const auto selection = AudioInputDeviceSelector().select(devices, true);
        EXPECT_EQ(selection.reason, Reason::noUsableInputDevice);
        EXPECT_FALSE(selection.selectedDevice);
        EXPECT_FALSE(selection.shouldSwitchSystemDefault);
        EXPECT_TRUE(selection.qualityScoresByDeviceUID.isEmpty());
        EXPECT_EQ(selection.currentDefaultDevice.has_value(), !devices.empty());
    }
}

TEST(AudioInputDeviceSelector, EqualScoresAreOrderedByDefaultThenName)
{
    // Two equal USB microphones: the name that sorts first, ignoring case, whatever the order.
    const auto zeta = usbMic(2, QStringLiteral("zeta mic"));
    const auto alpha = usbMic(3, QStringLiteral("Alpha Mic"));
    const auto beta = usbMic(4, QStringLiteral("beta mic"));
    std::vector<AudioInputDeviceInfo> devices {builtInDefault(), zeta, beta, alpha};
    do {
        std::vector<AudioInputDeviceInfo> list {builtInDefault()};
        list.insert(list.end(), devices.begin() + 1, devices.end());
        const auto selection = AudioInputDeviceSelector().select(list, false);
        ASSERT_TRUE(selection.selectedDevice);
        EXPECT_EQ(selection.selectedDevice->id, 3u);
    } while (std::next_permutation(devices.begin() + 1, devices.end(),
                                   [](const auto& a, const auto& b) { return a.id < b.id; }));

    // With the default missing, the usable default-less list ranks a nameless device by
    // its display name "Input Device <id>".
    auto nameless = usbMic(73, QStringLiteral("  "));
    const auto selection = AudioInputDeviceSelector().select({nameless, usbMic(74, QStringLiteral("Jabra"))}, false);
    ASSERT_TRUE(selection.selectedDevice);
    EXPECT_EQ(selection.selectedDevice->id, 73u);
    // Without a UID the score key is the identifier.
    nameless.uid.reset();
    EXPECT_TRUE(AudioInputDeviceSelector().select({nameless}, false).qualityScoresByDeviceUID.contains(
        QStringLiteral("device-73")));
}

TEST(AudioInputDeviceSelectionReason, RawValuesAreCaseNames)
{
    using namespace AudioInputDeviceSelectionReasons;
    EXPECT_EQ(rawValue(Reason::defaultUnavailableBestAvailable), QStringLiteral("defaultUnavailableBestAvailable"));
    EXPECT_EQ(fromRawValue(QStringLiteral("defaultHadBadHistory")), Reason::defaultHadBadHistory);
    EXPECT_EQ(fromRawValue(QStringLiteral("SystemDefault")), std::nullopt);
}

// A store on in-memory defaults with a clock that advances one second per report.
struct StoreFixture {
    std::shared_ptr<InMemoryUserDefaults> defaults = std::make_shared<InMemoryUserDefaults>();
    std::shared_ptr<qint64> tick = std::make_shared<qint64>(0);
    AudioInputDeviceHistoryStore store {defaults, AudioInputDeviceHistoryStore::kDefaultKey, 48, [tick = tick] {
                                            return QDateTime::fromSecsSinceEpoch(978307200 + 1000 + ++*tick, Qt::UTC);
                                        }};
};

TEST(AudioInputDeviceHistoryStore, CountsMoveAgainstEachOther)
{
    StoreFixture f;
    const auto reason = QStringLiteral("externalOverBuiltIn");
    f.store.update(QStringLiteral(" mic \n"), false, QStringLiteral("silent"), reason);
    f.store.update(QStringLiteral("mic"), false, QStringLiteral("low_signal"), reason);
    f.store.update(QStringLiteral("mic"), true, std::nullopt, std::nullopt);
    auto histories = f.store.load();
    ASSERT_EQ(histories.size(), 1);
    const auto entry = histories.value(QStringLiteral("mic"));
    EXPECT_EQ(entry.uid, QStringLiteral("mic"));
    EXPECT_EQ(entry.badCount, 1);
    EXPECT_EQ(entry.goodCount, 1);
    EXPECT_EQ(entry.lastBadReason, QStringLiteral("low_signal"));
    EXPECT_EQ(entry.lastSelectedBy, std::nullopt);  // the last report had no selection

    f.store.update(QStringLiteral("fresh"), false, QStringLiteral("silent"), std::nullopt);
    EXPECT_EQ(f.store.load().value(QStringLiteral("fresh")).goodCount, 0);

    // Blank UIDs record nothing.
    const QVariant before = f.defaults->object(AudioInputDeviceHistoryStore::kDefaultKey);
    f.store.update(QStringLiteral(" \t"), true, std::nullopt, std::nullopt);
    f.store.update(std::nullopt, true, std::nullopt, std::nullopt);
    EXPECT_EQ(f.defaults->object(AudioInputDeviceHistoryStore::kDefaultKey), before);
}

TEST(AudioInputDeviceHistoryStore, StoresReferenceDateSecondsNewestFirst)
{
    StoreFixture f;
    f.store.update(QStringLiteral("a"), true, std::nullopt, QStringLiteral("systemDefault"));
    f.store.update(QStringLiteral("b"), false, QStringLiteral("silent"), std::nullopt);
    const auto data = f.defaults->dataValue(AudioInputDeviceHistoryStore::kDefaultKey);
    ASSERT_TRUE(data);
    const QJsonArray array = QJsonDocument::fromJson(*data).array();
    ASSERT_EQ(array.size(), 2);
    const QJsonObject newest = array[0].toObject();
    EXPECT_EQ(newest.value(QStringLiteral("uid")).toString(), QStringLiteral("b"));
    EXPECT_EQ(newest.value(QStringLiteral("lastSeenAt")).toDouble(), 1002.0);
    EXPECT_EQ(newest.value(QStringLiteral("lastBadReason")).toString(), QStringLiteral("silent"));
    EXPECT_FALSE(newest.contains(QStringLiteral("lastSelectedBy")));
    EXPECT_EQ(array[1].toObject().value(QStringLiteral("lastSelectedBy")).toString(), QStringLiteral("systemDefault"));
    EXPECT_FALSE(array[1].toObject().contains(QStringLiteral("lastBadReason")));

    // A second store on the same key sees the writes at once.
    AudioInputDeviceHistoryStore other(f.defaults);
    EXPECT_EQ(other.load().size(), 2);
}

TEST(AudioInputDeviceHistoryStore, KeepsTheFortyEightMostRecentDevices)
{
    StoreFixture f;
    for (int i = 0; i < 49; ++i)
        f.store.update(QStringLiteral("device-%1").arg(i), true, std::nullopt, std::nullopt);
    const auto histories = f.store.load();
    EXPECT_EQ(histories.size(), 48);
    EXPECT_FALSE(histories.contains(QStringLiteral("device-0")));
    EXPECT_TRUE(histories.contains(QStringLiteral("device-48")));
    EXPECT_TRUE(histories.contains(QStringLiteral("device-1")));
}

TEST(AudioInputDeviceHistoryStore, UndecodableDataReadsAsEmptyAndIsRewritten)
{
    const QByteArray good = R"([{"uid":"a","lastSeenAt":10,"badCount":0,"goodCount":1}])";
    struct Case {
        const char* name;
        QVariant stored;
        int expected;
    };
    const std::vector<Case> cases {
        {"well formed", good, 1},
        {"not JSON", QByteArray("{{{"), 0},
        {"object, not array", QByteArray(R"({"uid":"a"})"), 0},
        {"a string, not data", QString::fromUtf8(good), 0},
        {"missing count", QByteArray(R"([{"uid":"a","lastSeenAt":10,"badCount":0}])"), 0},
        {"fractional count", QByteArray(R"([{"uid":"a","lastSeenAt":10,"badCount":0.5,"goodCount":1}])"), 0},
        {"date as text", QByteArray(R"([{"uid":"a","lastSeenAt":"yesterday","badCount":0,"goodCount":1}])"), 0},
        {"one bad record spoils the array",
         QByteArray(R"([{"uid":"a","lastSeenAt":10,"badCount":0,"goodCount":1},{"uid":7}])"), 0},
        {"null optional texts", QByteArray(R"([{"uid":"a","lastSeenAt":10,"badCount":0,"goodCount":1,"lastBadReason":null}])"),
         1},
        {"repeated uid keeps the first",
         QByteArray(R"([{"uid":"a","lastSeenAt":20,"badCount":0,"goodCount":5},{"uid":"a","lastSeenAt":10,"badCount":3,"goodCount":0}])"),
         1},
    };
    for (const Case& c : cases) {
        StoreFixture f;
        f.defaults->set(AudioInputDeviceHistoryStore::kDefaultKey, c.stored);
        EXPECT_EQ(f.store.load().size(), c.expected) << c.name;
    }
    StoreFixture f;
    f.defaults->set(AudioInputDeviceHistoryStore::kDefaultKey, QByteArray(R"([{"uid":"a","lastSeenAt":20,"badCount":0,"goodCount":5},{"uid":"a","lastSeenAt":10,"badCount":3,"goodCount":0}])"));
    EXPECT_EQ(f.store.load().value(QStringLiteral("a")).goodCount, 5);
    EXPECT_EQ(f.store.load().value(QStringLiteral("a")).lastSeenAt,
              QDateTime::fromSecsSinceEpoch(978307200 + 20, Qt::UTC));

    f.defaults->set(AudioInputDeviceHistoryStore::kDefaultKey, QByteArray("garbage"));
    f.store.update(QStringLiteral("mic"), true, std::nullopt, std::nullopt);
    EXPECT_EQ(f.store.load().size(), 1);
}

}  // namespace
}  // namespace venkal
