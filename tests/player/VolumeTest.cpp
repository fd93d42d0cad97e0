// The volume control: the bar's levels over the program's output volume, mute and
// unmute, and the volume saved when the player opens and restored when it closes.
#include "app/PreviewFlashUnit.h"
#include "app/unitVolume.h"
#include "control/MyFlash.h"
#include "control/kvImgBtn.h"
#include "shared/Share.h"

#include <QSlider>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A movie control that does nothing, so the player window opens with no movie behind it; these
// tests only use its sound controls.
class NoMovie : public MovieControl {
public:
    void setMovie(const QString&) override {}
    void play() override {}
    void stop() override {}
    void zoom(int) override {}
    void gotoFrame(int) override {}
    int currentFrame() override { return 0; }
    int totalFrames() override { return 0; }
};

class VolumeTest : public ::testing::Test {
protected:
    // Saves the program's output volume before each test and points the settings at a temporary
    // config.ini, so the tests touch neither the real settings nor, for long, the real volume.
    void SetUp() override
    {
        saved = GetOutputVolume();
        SetConfigPathForTesting(dir.filePath("config.ini"));
    }
    // Writes the saved volume back and clears the settings path override, undoing SetUp.
    void TearDown() override
    {
        SetOutputVolume(saved);
        SetConfigPathForTesting({});
    }
    // Builds the preview window through a factory that gives it a TMyFlash widget parented to the
    // window and the fixture's NoMovie as its control. The player must be reset before the fixture
    // ends, because it holds a pointer to that member.
    std::unique_ptr<TFrmPreviewFlash> openPlayer()
    {
        return std::make_unique<TFrmPreviewFlash>([this](QWidget* parent) {
            PlayerMovie m;
            m.widget = new TMyFlash(TMyFlashHost::PreviewFlash, parent);
            m.control = &movie;
            return m;
        });
    }

    std::uint32_t saved = 0;
    QTemporaryDir dir;
    NoMovie movie;
};

TEST_F(VolumeTest, BarStartsAtTheLevelOfTheVolumeFound)
{
    struct Case {
        std::uint32_t found;
        int bar;
        std::uint32_t after;
    };
    // Each case lists the volume present before opening, the bar level expected, and the volume
    // written for that level. The level is the larger high byte of the two 16-bit halves, raised
    // to at least 1. The written volume puts level × 256 in each half. For example, 0xC0FF8000 has
    // halves 0xC0FF and 0x8000, high bytes 0xC0 and 0x80, so the level is 192 and the written
    // volume is 0xC000C000.
    const Case cases[] = {
        {0xC0FF8000u, 192, 0xC000C000u}, // left 0x8000, right 0xC0FF: the larger high byte
        {0x00000000u, 1, 0x01000100u},   // silent: the lowest level
        {0xFFFFFFFFu, 255, 0xFF00FF00u}, // the loudest is 255 × 256 on each channel
        {0x000000FFu, 1, 0x01000100u},   // only low bytes: level 0, so 1
        {0x0000FF00u, 255, 0xFF00FF00u},
    };
    for (const Case& c : cases) {
        SetOutputVolume(c.found);
        auto player = openPlayer();
        EXPECT_EQ(player->RzTrackBarSound->minimum(), 1);
        EXPECT_EQ(player->RzTrackBarSound->maximum(), 255);
        EXPECT_EQ(player->RzTrackBarSound->value(), c.bar) << std::hex << c.found;
        EXPECT_EQ(GetOutputVolume(), c.after) << std::hex << c.found;
        // The player records the volume it found before writing the bar's level, and destroying it
        // writes that found value back.
        EXPECT_EQ(player->volume()->SavedVolume(), c.found);
        player.reset();
        EXPECT_EQ(GetOutputVolume(), c.found) << "restored on closing";
    }
}

TEST_F(VolumeTest, BarSetsBothChannels)
{
    SetOutputVolume(0xC0FF8000u);
    auto player = openPlayer();
    // The bar value goes into both halves shifted left by 8: 100 is 0x64, so each half becomes
    // 0x6400.
    for (const auto& [bar, volume] : {std::pair{100, 0x64006400u}, {1, 0x01000100u}, {255, 0xFF00FF00u}}) {
        player->RzTrackBarSound->setValue(bar);
        EXPECT_EQ(GetOutputVolume(), volume) << bar;
    }
}

TEST_F(VolumeTest, MuteMoveUnmuteBringsBackTheSavedVolume)
{
    SetOutputVolume(0xC0FF8000u);
    auto player = openPlayer();
    EXPECT_FALSE(player->BtnSoundOpen->isHidden());
    EXPECT_TRUE(player->BtnSoundClose->isHidden());
    EXPECT_EQ(player->BtnSoundOpen->toolTip(), QStringLiteral("Sound Open"));
    EXPECT_EQ(player->BtnSoundClose->toolTip(), QStringLiteral("Sound Mute"));

    // Clicking the visible open-sound button mutes: the volume becomes 0 and the two buttons swap
    // visibility.
    emit player->BtnSoundOpen->OnClick();
    EXPECT_EQ(GetOutputVolume(), 0u);
    EXPECT_TRUE(player->volume()->Muted());
    EXPECT_TRUE(player->BtnSoundOpen->isHidden());
    EXPECT_FALSE(player->BtnSoundClose->isHidden());

    player->RzTrackBarSound->setValue(50); // muted: nothing is heard
    EXPECT_EQ(GetOutputVolume(), 0u);

    // Unmuting writes back the volume saved at opening. The bar keeps the 50 set while muted, even
    // though nothing was written then.
    emit player->BtnSoundClose->OnClick();
    EXPECT_EQ(GetOutputVolume(), 0xC0FF8000u) << "the volume found at opening, not the bar's";
    EXPECT_EQ(player->RzTrackBarSound->value(), 50);
    EXPECT_FALSE(player->BtnSoundOpen->isHidden());
    EXPECT_TRUE(player->BtnSoundClose->isHidden());

    player->RzTrackBarSound->setValue(60); // the next move writes the bar's level again
    // 60 is 0x3C, so each half holds 0x3C00.
    EXPECT_EQ(GetOutputVolume(), 0x3C003C00u);
}

TEST_F(VolumeTest, ClosingWhileMutedRestoresTheVolume)
{
    SetOutputVolume(0x12345678u);
    auto player = openPlayer();
    player->RzTrackBarSound->setValue(10);
    emit player->BtnSoundOpen->OnClick();
    // Destroying the player while muted, after the bar has also moved, still restores the volume
    // found at opening.
    player.reset();
    EXPECT_EQ(GetOutputVolume(), 0x12345678u);
}

// Only the high byte of each 16-bit half is looked at. With 0x00FF00FF both high bytes are zero,
// so the level is 0, which the bar raises to its minimum of 1.
TEST(VolumeLevel, LargerHighByte)
{
    EXPECT_EQ(VolumeLevel(0xC0FF8000u), 0xC0);
    EXPECT_EQ(VolumeLevel(0x1000FF00u), 0xFF);
    EXPECT_EQ(VolumeLevel(0x00FF00FFu), 0);
}

} // namespace
