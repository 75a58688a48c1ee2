#include "app/design/hud/venkal_hud_presentation_arbiter.h"

#include "platform/fake/scripted_screen_environment.h"

#include <QCoreApplication>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace venkal {
namespace {

// A HUD controller as the arbiter sees it: a visibility flag, and a shared log of what the
// arbiter asked of it, in order.
class FakeHUD final : public QObject {
public:
    FakeHUD(QString name, QStringList& log)
        : m_name(std::move(name))
        , m_log(log)
    {
    }

    void registerWith(VenkalHUDPresentationArbiter& arbiter, bool counts, const QString& hideTag = QString())
    {
        const QString tag = hideTag.isEmpty() ? m_name : hideTag;
        arbiter.registerHUD<FakeHUD>(
            this, counts,
            [tag](FakeHUD& hud) {
                hud.m_log << QStringLiteral("hide ") + tag;
                hud.visible = false;
            },
            [](FakeHUD& hud) {
                hud.m_log << QStringLiteral("isVisible ") + hud.m_name;
                return hud.visible;
            },
            [](FakeHUD& hud) { hud.m_log << QStringLiteral("reposition ") + hud.m_name; });
    }

    bool visible = false;

private:
    QString m_name;
    QStringList& m_log;
};

// The geometry turns of the arbiter run from the event queue.
void runLaterTurns()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
}

class HUDArbiterTest : public ::testing::Test {
protected:
    QStringList log;
    ScriptedScreenEnvironment screens;
    VenkalHUDPresentationArbiter arbiter{&screens};
    FakeHUD status{QStringLiteral("status"), log};
    FakeHUD card{QStringLiteral("card"), log};
    FakeHUD reply{QStringLiteral("reply"), log};

    // The status HUD, the learning card (which does not count) and the smart-reply panel, in
    // that order.
    void registerAll()
    {
        status.registerWith(arbiter, true);
        card.registerWith(arbiter, false);
        reply.registerWith(arbiter, true);
    }
};

TEST_F(HUDArbiterTest, RegisteringAgainReplacesTheEntryAndMovesItToTheEnd)
{
    status.registerWith(arbiter, true, QStringLiteral("status-first"));
    reply.registerWith(arbiter, true);
    status.registerWith(arbiter, false, QStringLiteral("status-second"));
    EXPECT_EQ(arbiter.entryCount(), 2);

    arbiter.willPresent(nullptr);
    EXPECT_EQ(log, (QStringList{QStringLiteral("hide reply"), QStringLiteral("hide status-second")}));

    // The second registration's flag holds: the status HUD no longer counts.
    status.visible = true;
    EXPECT_FALSE(arbiter.hasVisiblePresentation());
}

TEST_F(HUDArbiterTest, WillPresentHidesEveryOtherHUDVisibleOrNot)
{
    registerAll();
    card.visible = true;

    const struct {
        const QObject* presenter;
        QStringList hidden;
    } cases[] = {
        // The presenter's own entry stays untouched; hidden HUDs and the non-counting card are
        // hidden all the same.
        {&reply, {QStringLiteral("hide status"), QStringLiteral("hide card")}},
        {&status, {QStringLiteral("hide card"), QStringLiteral("hide reply")}},
        // A presenter that never registered hides them all.
        {&screens, {QStringLiteral("hide status"), QStringLiteral("hide card"), QStringLiteral("hide reply")}},
    };
    for (const auto& c : cases) {
        log.clear();
        arbiter.willPresent(c.presenter);
        EXPECT_EQ(log, c.hidden) << log.join(QStringLiteral(", ")).toStdString();
    }
    EXPECT_FALSE(card.visible);
}

TEST_F(HUDArbiterTest, OnlyCountingHUDsMakeAVisiblePresentation)
{
    registerAll();

    card.visible = true;
    EXPECT_FALSE(arbiter.hasVisiblePresentation());
    // The card's own test is never asked.
    EXPECT_EQ(log, (QStringList{QStringLiteral("isVisible status"), QStringLiteral("isVisible reply")}));

    log.clear();
    status.visible = true;
    EXPECT_TRUE(arbiter.hasVisiblePresentation());
    // The first visible counting HUD answers.
    EXPECT_EQ(log, QStringList{QStringLiteral("isVisible status")});
}

TEST_F(HUDArbiterTest, AReleasedHUDIsDroppedByEveryWalkButNotByRegistration)
{
    FakeHUD late(QStringLiteral("late"), log);
    const struct {
        const char* operation;
        std::function<void(VenkalHUDPresentationArbiter&)> run;
        int entriesAfter;
    } cases[] = {
        {"register", [&](VenkalHUDPresentationArbiter& a) { late.registerWith(a, true); }, 3},
        {"willPresent", [](VenkalHUDPresentationArbiter& a) { a.willPresent(nullptr); }, 1},
        {"hasVisiblePresentation", [](VenkalHUDPresentationArbiter& a) { a.hasVisiblePresentation(); }, 1},
        {"screen change", [&](VenkalHUDPresentationArbiter&) {
             screens.setScreens({});
             runLaterTurns();
         }, 1},
        {"window resize", [&](VenkalHUDPresentationArbiter&) {
             screens.postWindowResized();
             runLaterTurns();
         }, 1},
    };
    for (const auto& c : cases) {
        VenkalHUDPresentationArbiter fresh(&screens);
        log.clear();
        FakeHUD kept(QStringLiteral("kept"), log);
        auto released = std::make_unique<FakeHUD>(QStringLiteral("released"), log);
        released->registerWith(fresh, true);
        kept.registerWith(fresh, true);
        released->visible = true;
        released.reset();

        c.run(fresh);
        EXPECT_EQ(fresh.entryCount(), c.entriesAfter) << c.operation;
        // Nothing reached the released HUD.
        EXPECT_FALSE(log.join(QLatin1Char(',')).contains(QLatin1String("released"))) << c.operation;
    }
}

TEST_F(HUDArbiterTest, EachGeometryNoticeRepositionsTheVisibleHUDsInALaterTurn)
{
    registerAll();
    status.visible = true;
    card.visible = true;

    screens.setScreens({ScreenDescription{QStringLiteral("DP-1"), QRect(0, 0, 800, 600), QRect(0, 0, 800, 560)}});
    screens.postWindowResized();
    // Nothing inside the notices themselves.
    EXPECT_TRUE(log.isEmpty()) << log.join(QStringLiteral(", ")).toStdString();

    runLaterTurns();
    // One turn per notice, none folded; the non-counting card moves too, the hidden reply not.
    const QStringList turn{QStringLiteral("isVisible status"), QStringLiteral("reposition status"),
                           QStringLiteral("isVisible card"), QStringLiteral("reposition card"),
                           QStringLiteral("isVisible reply")};
    EXPECT_EQ(log, turn + turn);
}

TEST_F(HUDArbiterTest, ATurnStillQueuedWhenTheArbiterGoesAwayDoesNothing)
{
    status.visible = true;
    {
        VenkalHUDPresentationArbiter shortLived(&screens);
        status.registerWith(shortLived, true);
        screens.postWindowResized();
    }
    runLaterTurns();
    EXPECT_TRUE(log.isEmpty()) << log.join(QStringLiteral(", ")).toStdString();
}

TEST_F(HUDArbiterTest, AHideThatReleasesOrRegistersAnotherHUDLeavesTheWalkSound)
{
    auto doomed = std::make_unique<FakeHUD>(QStringLiteral("doomed"), log);
    FakeHUD killer(QStringLiteral("killer"), log);
    FakeHUD newcomer(QStringLiteral("newcomer"), log);
    arbiter.registerHUD<FakeHUD>(
        &killer, true,
        [&](FakeHUD&) {
            log << QStringLiteral("hide killer");
            doomed.reset();
            newcomer.registerWith(arbiter, true);
        },
        [](FakeHUD&) { return false; }, [](FakeHUD&) {});
    doomed->registerWith(arbiter, true);

    arbiter.willPresent(nullptr);
    // The released HUD is skipped; the newcomer joined after the walk began.
    EXPECT_EQ(log, QStringList{QStringLiteral("hide killer")});

    log.clear();
    arbiter.willPresent(nullptr);
    EXPECT_EQ(log, (QStringList{QStringLiteral("hide killer"), QStringLiteral("hide newcomer")}));
    EXPECT_EQ(arbiter.entryCount(), 2);
}

} // namespace
} // namespace venkal
