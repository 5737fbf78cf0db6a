// The small UI tools: typed texts, the frame counter, the random pick, the link button and the render
// capture.

#include "frontend/auto_type.hpp"
#include "frontend/fps_display.hpp"
#include "frontend/game_link.hpp"
#include "frontend/random_activate.hpp"
#include "frontend/take_render.hpp"
#include "platform/core/engine.hpp"
#include "platform/core/input.hpp"
#include "platform/graphics/png.hpp"
#include "platform/io/application.hpp"
#include "platform/ui/rect_transform.hpp"
#include "support/test_world.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>

namespace tolva {
namespace {

using test::TestWorld;

// `types` is the expected outcome: text grows on the scaled clock only while time runs, and on the
// unscaled clock even at time scale 0.
struct TypingCase {
    const char* name;
    bool unscaled;
    float timeScale;
    bool types; // does the text grow on the headless clock at this time scale
};

class AutoTypeTest : public ::testing::TestWithParam<TypingCase> {};

// With three characters and 0.1 s per step, "G" appears in the first frame, "GØ" after one wait
// and "GØ!" after two, and the sound stops after the third. "Ø" takes two bytes in UTF-8, so
// typing byte by byte would show a broken letter.
TEST_P(AutoTypeTest, TypesOneCharacterPerStepAndStopsTheSoundAfterTheLast) {
    const TypingCase& c = GetParam();
    TestWorld world;
    AutoType* typing = nullptr;
    world.BuildScene("Typing", [&typing, &c] {
        GameObject* go = GameObject::Create<RectTransform>("Instruction");
        auto* text = go->AddComponent<Text>();
        text->text = "old";
        auto* sound = go->AddComponent<AudioSource>();
        sound->playOnAwake = false;
        sound->loop = true;
        sound->clip = std::make_shared<AudioClip>("typing", 8000, 1, std::vector<float>(8000, 0.1f));
        typing = go->AddComponent<AutoType>();
        typing->instructionText = text;
        typing->typingSFX = sound;
        typing->typingInfo = "GØ!";
        typing->typingSpeed = 0.1f;
        typing->unscaleTime = c.unscaled;
    });
    // Set before the first step, so the paused cases never get a frame at normal speed. The first
    // character needs no wait and appears even then.
    Time::SetTimeScale(c.timeScale);
    world.Step();
    EXPECT_EQ(typing->instructionText->text, "G") << "the first character at once";
    EXPECT_TRUE(typing->typingSFX->isPlaying());
    // Each step lands in the first frame whose clock has reached it.
    const auto nextStep = [&world] { world.StepSeconds(0.1 - TestWorld::kFrame / 2); world.Step(); };
    nextStep();
    EXPECT_EQ(typing->instructionText->text, c.types ? "GØ" : "G") << "a letter is never cut in half";
    nextStep();
    EXPECT_EQ(typing->instructionText->text, c.types ? "GØ!" : "G");
    EXPECT_TRUE(typing->typingSFX->isPlaying()) << "the wait after the last character runs first";
    nextStep();
    // In the paused case the typing is still held in its first wait, so the end is never reached
    // and the looping sound goes on.
    EXPECT_EQ(typing->typingSFX->isPlaying(), !c.types);
    // The time scale is global, so it is put back before the next case runs.
    Time::SetTimeScale(1.0f);
}

INSTANTIATE_TEST_SUITE_P(Cases, AutoTypeTest,
                         ::testing::Values(TypingCase{"Scaled", false, 1.0f, true},
                                           TypingCase{"ScaledWhilePaused", false, 0.0f, false},
                                           TypingCase{"RealTimeWhilePaused", true, 0.0f, true}),
                         [](const auto& tested) { return std::string(tested.param.name); });

TEST(AutoType, OnEnableTypesAgainOnEveryShowingAndWithoutATextDoesNothing) {
    TestWorld world;
    AutoType* typing = nullptr;
    AutoType* orphan = nullptr;
    world.BuildScene("Typing", [&typing, &orphan] {
        GameObject* go = GameObject::Create<RectTransform>("Help");
        typing = go->AddComponent<AutoType>();
        typing->isOnEnable = true;
        typing->instructionText = go->AddComponent<Text>();
        typing->typingInfo = "AB";
        // This one has no text assigned and carries no check of its own: the steps below only have
        // to get past it without failing.
        orphan = GameObject::Create("NoText")->AddComponent<AutoType>();
        orphan->typingInfo = "ignored";
    });
    world.StepSeconds(0.5);
    EXPECT_EQ(typing->instructionText->text, "AB");
    typing->gameObject()->SetActive(false);
    // Switching off and on again must restart the typing from the first character. One step later
    // the finished "AB" has to be back to "A", not left standing or continued.
    typing->gameObject()->SetActive(true);
    world.Step();
    EXPECT_EQ(typing->instructionText->text, "A") << "typed afresh";
    world.StepSeconds(0.3);
    EXPECT_EQ(typing->instructionText->text, "AB");
}

TEST(FPSDisplay, ShowsTheFrameRateAtNormalSpeedAndPauseOtherwiseAndSurvivesSceneLoads) {
    TestWorld world;
    SceneManager::Register("NextScreen", [] { GameObject::Create("next"); });
    FPSDisplay* display = nullptr;
    world.BuildScene("Counter", [&display] {
        GameObject* go = GameObject::Create<RectTransform>("Counter");
        display = go->AddComponent<FPSDisplay>();
        display->_text = go->AddComponent<Text>();
    });
    world.StepSeconds(0.7);
    EXPECT_EQ(display->_text->text, "FPS :60");
    EXPECT_EQ(Application::targetFrameRate(), 60);
    // Slow motion counts as a pause here as well: 0.5 and 0.2 show the same word as a full stop.
    // Each change is followed by 1.5 s because the text is not expected to follow within the same
    // frame.
    for (float scale : {0.5f, 0.2f, 0.0f}) {
        Time::SetTimeScale(scale);
        world.StepSeconds(1.5);
        EXPECT_EQ(display->_text->text, "Pause") << scale;
    }
    Time::SetTimeScale(1.0f);
    world.StepSeconds(1.5);
    EXPECT_EQ(display->_text->text, "FPS :60");
    // A raw pointer would not reveal that the counter was destroyed. The Ref turns false in that
    // case, so it can be tested after the scene change.
    const Ref<FPSDisplay> kept(display);
    SceneManager::LoadScene("NextScreen");
    world.Step(2);
    EXPECT_TRUE(kept) << "it lives for the whole process";
}

TEST(RandomActivate, ShowsOneObjectOfTheListAndDrawsAgainOnEachEnable) {
    TestWorld world;
    RandomActivate* pick = nullptr;
    RandomActivate* empty = nullptr;
    world.BuildScene("Pick", [&pick, &empty] {
        GameObject* root = GameObject::Create("Tips");
        pick = root->AddComponent<RandomActivate>();
        for (int i = 0; i < 4; ++i) {
            pick->btnsList.emplace_back(GameObject::Create("Tip" + std::to_string(i), root->transform()));
        }
        pick->btnsList.emplace_back(); // an unassigned entry is skipped
        empty = GameObject::Create("Nothing")->AddComponent<RandomActivate>();
    });
    world.Step();
    // Collects the objects seen over all visits. Even if the empty fifth entry took an equal share
    // of the draws, 40 visits would miss a given object with a chance of 0.8^40, about 1 in 7,500.
    std::set<int> seen;
    for (int visit = 0; visit < 40; ++visit) {
        pick->gameObject()->SetActive(false);
        // The draw happens inside this call, as part of enabling, so the result is read straight
        // away without stepping the world.
        pick->gameObject()->SetActive(true);
        int shown = 0;
        for (int i = 0; i < 4; ++i) {
            if (pick->btnsList[static_cast<std::size_t>(i)]->activeSelf()) {
                ++shown;
                seen.insert(i);
            }
        }
        // At most one, not exactly one: the list also holds an empty entry, so a visit may show
        // nothing.
        EXPECT_LE(shown, 1);
    }
    EXPECT_EQ(seen.size(), 4u) << "every object gets its turn over many visits";
    EXPECT_TRUE(empty->btnsList.empty());
}

TEST(GameLink, HandsOnlyWebAndStoreLinksToTheOpener) {
    TestWorld world;
    // An opener that is not there: starting it is a warning that names it, so the test sees which
    // links got as far as the opener without starting anything.
    Application::SetUrlOpenerForTests((world.dataDir() / "no-such-opener").string());
    GameLink* link = nullptr;
    world.BuildScene("Link", [&link] { link = GameObject::Create("Link")->AddComponent<GameLink>(); });
    link->gameLink = "file:///etc/passwd";
    link->OpenLink();
    // The log keeps earlier messages, so the refused link has to be checked first. After the web
    // link below, the opener's warning would be found whichever link had caused it.
    EXPECT_FALSE(world.LogContains("no-such-opener", LogLevel::Warning)) << "refused before the opener";
    link->gameLink = "https://tolvastunts.example.com/games";
    link->OpenLink();
    EXPECT_TRUE(world.LogContains("no-such-opener", LogLevel::Warning));
}

class TakeRenderTest : public ::testing::Test {
protected:
    // The step after building gives the component its start, and only then do the tests rely on
    // the camera having a target texture. The returned pointer belongs to the scene and is valid
    // only while that scene lives.
    TakeRender* Build() {
        TakeRender* render = nullptr;
        world.BuildScene("Capture", [&render] {
            GameObject* go = GameObject::Create("PhotoCamera");
            auto* camera = go->AddComponent<Camera>();
            // The picture is kept between renders, so the test can draw into it.
            camera->clearFlags = ClearFlags::Nothing;
            render = go->AddComponent<TakeRender>();
            render->_Cam = camera;
            render->_Image = GameObject::Create<RectTransform>("Shown")->AddComponent<Image>();
        });
        world.Step();
        return render;
    }
    // Press and release are queued in separate frames. The component thus sees one full key press,
    // and a later call starts again from a released key.
    void PressSpace() {
        Input::QueueKey(KeyCode::Space, true);
        world.Step();
        Input::QueueKey(KeyCode::Space, false);
        world.Step();
    }
    TestWorld world;
};

TEST_F(TakeRenderTest, SpaceSavesTheCameraPictureTopRowFirstAndShowsIt) {
    TakeRender* render = Build();
    // Must hold before the next line, which dereferences the target texture to draw into the live
    // picture.
    ASSERT_TRUE(render->_Cam->targetTexture);
    Texture2D& picture = *render->_Cam->targetTexture->texture();
    ASSERT_EQ(picture.width(), 512);
    ASSERT_EQ(picture.height(), 512);
    // Row 511 is the top and row 0 the bottom, since texture rows count upwards while PNG stores
    // the top row first. Different colours at the two ends make a picture saved upside down show
    // up as swapped red and blue.
    for (int x = 0; x < 512; ++x) {
        picture.SetPixel(x, 511, Color::red());
        picture.SetPixel(x, 0, Color::blue());
    }
    PressSpace();
    const auto path = world.dataDir() / "SavedImage.png";
    EXPECT_EQ(render->savedPath(), path);
    ASSERT_TRUE(std::filesystem::exists(path));
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function instead of reading the file.
    const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::optional<Texture2D> saved = DecodePNG(bytes);
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->width(), 512);
    EXPECT_EQ(saved->height(), 512);
    EXPECT_EQ(saved->GetPixel(10, 511), Color::red()) << "the picture's top row is the file's first";
    EXPECT_EQ(saved->GetPixel(10, 0), Color::blue());
    ASSERT_TRUE(render->_Image->sprite);
    // The picture shown on screen must be the right way up too, so the same top pixel is checked
    // in the sprite as well as in the file.
    EXPECT_EQ(render->_Image->sprite->GetPixel(10, 511), Color::red());
    EXPECT_TRUE(world.LogContains("fffff " + path.string()));
}

// The folder in the way has a folder inside it, because an empty one could still be removed or
// replaced by some ways of writing. It has to be in place before the key press, and the last check
// confirms that the failed write left it alone.
TEST_F(TakeRenderTest, AFailedWriteIsLoggedAndThePictureStillShows) {
    TakeRender* render = Build();
    // A folder where the picture should go: the write cannot replace it.
    std::filesystem::create_directories(world.dataDir() / "SavedImage.png" / "taken");
    PressSpace();
    EXPECT_TRUE(world.LogContains("TakeRender: the snapshot was not saved", LogLevel::Warning));
    EXPECT_TRUE(render->_Image->sprite);
    EXPECT_TRUE(std::filesystem::is_directory(world.dataDir() / "SavedImage.png"));
}

} // namespace
} // namespace tolva
