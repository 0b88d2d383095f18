/*
 * Checks how a TGuiComponent tree is placed, drawn, ordered, faded and freed, using Probe
 * components that count the calls they get and can run a callback from inside one. Tests on the
 * ComponentPixels fixture hand a real window's renderer to TAppGuiModule, draw a frame and read
 * single pixels back; the plain tests make no window and judge by counters, results, positions and
 * printed text. Children are made with new because a parent deletes those it accepted, while the
 * roots live on the stack. Fades adds a clock set by hand, so the opacity at a given time can be
 * worked out on paper.
 */
#include "TGuiComponent.h"

#include "FakeClock.h"
#include "ProbeComponent.h"
#include "SdlTestWindow.h"
#include "TAppGuiModule.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
const SDL_Color kBlack{0, 0, 0, 255};
const SDL_Color kRed{255, 0, 0, 255};
const SDL_Color kBlue{0, 0, 255, 255};

// A real window whose renderer the components draw with; the frame is read back before it is shown.
class ComponentPixels : public testing::Test
{
protected:
    void SetUp() override
    {
        // A failed ASSERT here makes gtest skip the test body, so no component ever draws without
        // a renderer.
        ASSERT_TRUE(session.ok());
        ASSERT_NE(nullptr, window.renderer());
        kivra_sdl2::TAppGuiModule::SetRendererStatic(window.renderer());
    }
    void TearDown() override
    {
        // The textures go while their renderer still exists, since the window member is destroyed
        // only after TearDown. The components were locals of the test body and are gone by now.
        for (SDL_Texture* texture : textures)
            SDL_DestroyTexture(texture);
        kivra_sdl2::TAppGuiModule::SetRendererStatic(nullptr);
    }

    // The fixture keeps ownership and the component only borrows the texture. The small default
    // size is enough because a single colour looks the same when stretched over the component.
    SDL_Texture* Solid(SDL_Color color, int w = 8, int h = 8)
    {
        textures.push_back(MakeSolidTexture(window.renderer(), w, h, color));
        return textures.back();
    }
    // Clears the frame to opaque black and draws the component tree into it.
    void Frame(TGuiComponent& root)
    {
        // An opaque black start lets a test compare with kBlack to prove that nothing was drawn at
        // a pixel, and makes blended colours predictable.
        SDL_SetRenderDrawColor(window.renderer(), 0, 0, 0, 255);
        SDL_RenderClear(window.renderer());
        root.draw();
    }
    SDL_Color At(int x, int y) { return ReadPixel(window.renderer(), x, y); }

    // Members are built in this order and destroyed in reverse, so SDL is up before the window is
    // made and stays up until the window is gone.
    SdlTestSession session;
    TestWindow window{200, 150};
    std::vector<SDL_Texture*> textures;
};

// Compares the colour channels only, not alpha; the tolerance absorbs the renderer's rounding when
// it blends.
bool Near(const SDL_Color& a, const SDL_Color& b, int tolerance = 1)
{
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}
} // namespace

TEST_F(ComponentPixels, ChildrenAreDrawnRelativeToTheirParentAndFollowIt)
{
    Probe parent(100, 50, 40, 40, "parent");
    parent.SetTargetTexture(Solid(kBlue));
    Probe* child = new Probe(10, 20, 10, 10, "child");
    child->SetTargetTexture(Solid(kRed));
    parent.AddComponent(child);

    Frame(parent);
    // The child covers 110..119 by 70..79 (100 + 10, 50 + 20), so this pixel is the child's, the
    // next one shows the bare parent and the third lies left of both.
    EXPECT_EQ(kRed, At(115, 75)) << ToString(At(115, 75));
    EXPECT_EQ(kBlue, At(105, 55));
    EXPECT_EQ(kBlack, At(95, 55));

    parent.setX(120); // the child follows in the same frame
    Frame(parent);
    EXPECT_EQ(kRed, At(135, 75));
    EXPECT_EQ(kBlue, At(125, 55));
    EXPECT_EQ(kBlack, At(115, 75));
    // Drawing also refreshes the child's own absolute position: 120 + 10 = 130.
    EXPECT_EQ(130, child->getX());
}

TEST_F(ComponentPixels, SetXBeforeAndAfterTheParent)
{
    Probe parent(100, 50, 40, 40);
    Probe* early = new Probe(10, 0, 5, 5, "early");
    early->SetTargetTexture(Solid(kRed));
    early->setX(30); // no parent yet: only the absolute position changes
    parent.AddComponent(early);
    Frame(parent);
    // Still drawn from the 10 given to the constructor, at 100 + 10 = 110..114. The earlier
    // setX(30) is overwritten once the position is worked out from the parent.
    EXPECT_EQ(kRed, At(112, 52));
    EXPECT_EQ(kBlack, At(132, 52));

    early->setX(30); // with a parent it becomes the relative position
    Frame(parent);
    // Now 100 + 30 = 130..134, and the old place is black again.
    EXPECT_EQ(kRed, At(132, 52));
    EXPECT_EQ(kBlack, At(112, 52));
}

TEST_F(ComponentPixels, OpacityMultipliesDownTheTreeAndIsRestoredAfterTheFrame)
{
    struct Case
    {
        int parentAlpha, childAlpha, drawnWith;
    };
    // The product is cut, not rounded: 254 * 100 / 255 = 99.6 gives 99, and 100 * 200 / 255 = 78.4
    // gives 78.
    const Case cases[] = {{100, 200, 78}, {254, 100, 99}, {0, 255, 0}, {255, 255, 255}, {255, 128, 128}};
    for (const Case& c : cases)
    {
        Probe parent(0, 0, 50, 50); // no texture: only the child is drawn
        Probe* child = new Probe(10, 10, 20, 20, "child");
        child->SetTargetTexture(Solid(kRed));
        child->setAlpha(c.childAlpha);
        parent.AddComponent(child);
        parent.setAlpha(c.parentAlpha);

        Frame(parent);
        EXPECT_EQ(c.drawnWith, child->alphaWhenDrawn) << c.parentAlpha << " x " << c.childAlpha;
        // Pure red blended over black leaves a red channel equal to the opacity used, so the pixel
        // shows directly what the child was drawn with.
        const SDL_Color drawn{static_cast<Uint8>(c.drawnWith), 0, 0, 255};
        EXPECT_TRUE(Near(drawn, At(20, 20))) << c.parentAlpha << " x " << c.childAlpha << " gave "
                                             << ToString(At(20, 20));
        // The child's own value must come back after the frame; if the product stayed in place,
        // the child would grow fainter with each frame.
        EXPECT_EQ(c.childAlpha, child->alpha());
    }
}

TEST_F(ComponentPixels, GrandchildrenGetTheProductOfEveryAncestor)
{
    Probe root(0, 0, 60, 60);
    Probe* middle = new Probe(0, 0, 60, 60, "middle");
    Probe* leaf = new Probe(5, 5, 10, 10, "leaf");
    root.AddComponent(middle);
    middle->AddComponent(leaf);
    leaf->SetTargetTexture(Solid(kRed));
    root.setAlpha(128);
    middle->setAlpha(128);
    Frame(root);
    EXPECT_EQ(64, leaf->alphaWhenDrawn); // 255 * 128/255 = 128, then 128 * 128/255 = 64
    EXPECT_EQ(255, leaf->alpha());
    EXPECT_EQ(128, middle->alpha());
}

TEST_F(ComponentPixels, OnlyAPositiveAngleTurnsTheTexture)
{
    struct Case
    {
        double angle;
        bool upright;
    };
    // A horizontal bar 60 x 10 centred at (100, 75); turned by a quarter it stands upright.
    const Case cases[] = {{0.0, false}, {-90.0, false}, {90.0, true}, {270.0, true}, {180.0, false}};
    for (const Case& c : cases)
    {
        Probe bar(70, 70, 60, 10);
        bar.SetTargetTexture(Solid(kRed, 60, 10));
        bar.setAngle(c.angle);
        Frame(bar);
        // This point is covered only while the bar lies flat and the next only while it stands;
        // the centre at (100, 75) is covered either way.
        const SDL_Color across = At(75, 75);
        const SDL_Color along = At(100, 50);
        EXPECT_EQ(c.upright ? kBlack : kRed, across) << c.angle << ": " << ToString(across);
        EXPECT_EQ(c.upright ? kRed : kBlack, along) << c.angle << ": " << ToString(along);
        EXPECT_EQ(kRed, At(100, 75));
    }
}

TEST_F(ComponentPixels, HiddenChildrenAreNotDrawnAndTheLastChildIsOnTop)
{
    Probe parent(0, 0, 100, 100);
    Probe* red = new Probe(10, 10, 30, 30, "red");
    Probe* blue = new Probe(20, 20, 30, 30, "blue");
    red->SetTargetTexture(Solid(kRed));
    blue->SetTargetTexture(Solid(kBlue));
    parent.AddComponent(red);
    parent.AddComponent(blue);

    Frame(parent);
    // Red covers 10..39 and blue 20..49 on both axes, so (25, 25) belongs to both and shows
    // whichever was drawn last.
    EXPECT_EQ(kBlue, At(25, 25));
    EXPECT_TRUE(parent.BringComponentToFront(red));
    Frame(parent);
    EXPECT_EQ(kRed, At(25, 25));
    EXPECT_TRUE(parent.SendComponentToBack(red));
    Frame(parent);
    EXPECT_EQ(kBlue, At(25, 25));

    blue->Hide();
    Frame(parent);
    EXPECT_EQ(kRed, At(25, 25));
    // Only blue reaches (45, 45), so black here proves it is gone and not merely covered.
    EXPECT_EQ(kBlack, At(45, 45));
    EXPECT_EQ(3, blue->draws); // three frames while shown, none while hidden
}

TEST_F(ComponentPixels, AChildWhoseDrawThrowsKeepsItsAlphaAndStopsOnlyItsSubtree)
{
    Probe root(0, 0, 100, 100);
    root.setAlpha(100);
    Probe* before = new Probe(0, 0, 10, 10, "before");
    Probe* thrower = new Probe(20, 0, 10, 10, "thrower");
    Probe* after = new Probe(40, 0, 10, 10, "after");
    before->SetTargetTexture(Solid(kRed));
    after->SetTargetTexture(Solid(kRed));
    thrower->setAlpha(200);
    // Throws from inside the child's draw, at a moment when its alpha is the reduced one, 200 *
    // 100 / 255 = 78.
    thrower->onDraw = [] { throw std::runtime_error("broken artwork"); };
    root.AddComponent(before);
    root.AddComponent(thrower);
    root.AddComponent(after);

    // The exception is caught inside the tree, so the caller of the root's draw never sees it.
    EXPECT_NO_THROW(Frame(root));
    EXPECT_EQ(200, thrower->alpha());
    EXPECT_EQ(1, before->draws);
    EXPECT_EQ(0, after->draws); // the rest of this parent's drawing is abandoned for the frame
    // The root's opacity of 100 darkens this red, so the check asks only for something other than
    // black.
    EXPECT_FALSE(kBlack == At(5, 5));
    EXPECT_EQ(kBlack, At(45, 5));
}

TEST(TGuiComponent, ChildWalksSurviveAChildRemovingItselfOrASibling)
{
    // A short list and one longer than the walk's snapshot kept on the stack.
    for (int fillers : {0, 80})
    {
        SCOPED_TRACE(fillers);
        int deleted = 0;
        Probe parent(0, 0, 10, 10);
        for (int i = 0; i < fillers; ++i)
            parent.AddComponent(new Probe(0, 0, 1, 1, "filler" + std::to_string(i)));
        Probe* first = new Probe(0, 0, 1, 1, "first");
        Probe* leaving = new Probe(0, 0, 1, 1, "leaving");
        Probe* victim = new Probe(0, 0, 1, 1, "victim");
        Probe* last = new Probe(0, 0, 1, 1, "last");
        // Only these four report their deletion, so the fillers do not disturb the count.
        for (Probe* p : {first, leaving, victim, last})
        {
            p->deleted = &deleted;
            parent.AddComponent(p);
        }

        // mainLogic: one child deletes itself and then a later sibling.
        leaving->onMainLogic = [&] {
            // The victim's turn has not come yet, so the walk must notice that it is gone instead
            // of calling into freed memory.
            parent.RemoveComponent(victim, true);
            // This has to be the last statement: the callback belongs to the component that is
            // deleted here.
            parent.RemoveComponent(leaving, true);
        };
        // Each removal prints a line; capturing it keeps the test's output quiet.
        testing::internal::CaptureStdout();
        parent.mainLogic();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(2, deleted);
        EXPECT_EQ(1, first->mainLogics);
        // Two entries before it left the list during the walk, yet the last child is neither
        // skipped nor called twice.
        EXPECT_EQ(1, last->mainLogics);
        EXPECT_FALSE(parent.FindComponentByName("leaving"));

        // drawLogic and draw: a child that removes itself (kept alive) while the walk goes on.
        first->onDrawLogic = [&] { parent.RemoveComponent(first, false); };
        last->onDraw = [&] { parent.RemoveComponent(last, false); };
        testing::internal::CaptureStdout();
        parent.drawLogic();
        parent.draw();
        testing::internal::GetCapturedStdout();
        // The first child's removal moved the others up one place in the list, and the last one
        // still got its call.
        EXPECT_EQ(1, last->drawLogics);
        EXPECT_EQ(1, last->draws);
        EXPECT_FALSE(parent.FindComponent(first));
        EXPECT_FALSE(parent.FindComponent(last));
        // Removed with false, both belong to the test again, and the parent's destructor no longer
        // reaches them.
        delete first;
        delete last;
    }
}

TEST(TGuiComponent, RemovingAChildClearsItsParentOrDeletesIt)
{
    int deleted = 0;
    Probe parent(0, 0, 10, 10, "panel");
    Probe* kept = new Probe(0, 0, 1, 1, "kept");
    Probe* gone = new Probe(0, 0, 1, 1, "gone");
    gone->deleted = &deleted;
    parent.AddComponent(kept);
    parent.AddComponent(gone);

    testing::internal::CaptureStdout();
    EXPECT_TRUE(parent.RemoveComponent(kept, false));
    // The explicit std::string selects the removal by name instead of by pointer.
    EXPECT_TRUE(parent.RemoveComponent(std::string("gone"), true));
    EXPECT_EQ("application::Dropping component kept from panel\napplication::Dropping component gone from panel\n",
              testing::internal::GetCapturedStdout());
    EXPECT_EQ(nullptr, kept->getParent());
    EXPECT_EQ(1, deleted);

    // Not a child, an empty name or an unknown one: false and nothing printed.
    Probe stranger(0, 0, 1, 1, "stranger");
    testing::internal::CaptureStdout();
    EXPECT_FALSE(parent.RemoveComponent(kept, false));
    // The stranger lives on the stack, so deleting it despite the refusal would corrupt memory;
    // the delete flag must count only for real children.
    EXPECT_FALSE(parent.RemoveComponent(&stranger, true));
    EXPECT_FALSE(parent.RemoveComponent(nullptr, true));
    EXPECT_FALSE(parent.RemoveComponent(std::string(), true));
    EXPECT_FALSE(parent.RemoveComponent(std::string("nobody"), true));
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    // No longer a child, so the parent will not free it.
    delete kept;
}

TEST(TGuiComponent, AddingChecksNamesLoadsAndOwns)
{
    // Declared outside the block so that it outlives the parent and can be read after the parent's
    // destructor has run.
    int deleted = 0;
    {
        Probe parent(0, 0, 10, 10, "panel");
        Probe* a = new Probe(0, 0, 1, 1, "a");
        // Two children without a name are both accepted; the check for duplicates applies to names
        // that are not empty.
        Probe* unnamed1 = new Probe(0, 0, 1, 1);
        Probe* unnamed2 = new Probe(0, 0, 1, 1);
        Probe* failing = new Probe(0, 0, 1, 1, "failing");
        failing->loadResult = -1;
        for (Probe* p : {a, unnamed1, unnamed2, failing})
            p->deleted = &deleted;

        EXPECT_EQ(nullptr, parent.AddComponent(nullptr));
        EXPECT_EQ(a, parent.AddComponent(a));
        EXPECT_EQ(&parent, a->getParent());
        EXPECT_EQ(unnamed1, parent.AddComponent(unnamed1));
        EXPECT_EQ(unnamed2, parent.AddComponent(unnamed2));

        // Refused for its name, so it stays without a parent and may live on the stack; an
        // accepted child there would be deleted by the parent.
        Probe twin(0, 0, 1, 1, "a");
        testing::internal::CaptureStdout();
        EXPECT_EQ(nullptr, parent.AddComponent(&twin));
        EXPECT_EQ(failing, parent.AddComponent(failing));
        EXPECT_EQ("application::Component \"a\" already exists in module \"panel\".\n"
                  "application::load() error for failing while adding on \"panel\".\n",
                  testing::internal::GetCapturedStdout());
        EXPECT_EQ(nullptr, twin.getParent());
        EXPECT_TRUE(parent.FindComponent(failing)); // a load error keeps the child
        EXPECT_EQ(a, parent.FindComponentByName("a"));
        // Unnamed children exist, but an empty name matches none of them.
        EXPECT_EQ(nullptr, parent.FindComponentByName(""));

        // Grandchildren are not searched.
        Probe* grandchild = new Probe(0, 0, 1, 1, "grandchild");
        grandchild->deleted = &deleted;
        a->AddComponent(grandchild);
        EXPECT_EQ(nullptr, parent.FindComponentByName("grandchild"));
        EXPECT_FALSE(parent.FindComponent(grandchild));
    }
    // Four accepted children (a, the two unnamed ones and failing) plus the grandchild, which is
    // freed through a.
    EXPECT_EQ(5, deleted); // the parent deleted every child it accepted, and the grandchild with its parent
}

TEST(TGuiComponent, ReorderingOnlyMovesDirectChildren)
{
    Probe parent(0, 0, 10, 10);
    Probe other(0, 0, 10, 10);
    Probe* first = new Probe(0, 0, 1, 1, "first");
    Probe* second = new Probe(0, 0, 1, 1, "second");
    Probe* foreign = new Probe(0, 0, 1, 1, "foreign");
    parent.AddComponent(first);
    parent.AddComponent(second);
    other.AddComponent(foreign);

    // The result says whether the component is a direct child, not whether the order changed.
    EXPECT_TRUE(parent.SendComponentToBack(first)); // already first: unchanged
    EXPECT_FALSE(parent.SendComponentToBack(foreign));
    EXPECT_FALSE(parent.BringComponentToFront(foreign));
    EXPECT_FALSE(parent.BringComponentToFront(nullptr));
    EXPECT_FALSE(parent.SendComponentToBack(nullptr));

    std::vector<std::string> order;
    // The order of the children cannot be read directly, so it is recorded from the order in which
    // mainLogic reaches them.
    first->onMainLogic = [&] { order.push_back("first"); };
    second->onMainLogic = [&] { order.push_back("second"); };
    parent.mainLogic();
    EXPECT_EQ((std::vector<std::string>{"first", "second"}), order);
    order.clear();
    EXPECT_TRUE(parent.BringComponentToFront(first));
    parent.mainLogic();
    EXPECT_EQ((std::vector<std::string>{"second", "first"}), order);
}

TEST(TGuiComponent, HiddenChildrenGetMainLogicButNoDrawLogic)
{
    Probe parent(0, 0, 10, 10);
    Probe* hidden = new Probe(0, 0, 1, 1, "hidden");
    parent.AddComponent(hidden);
    hidden->Hide();
    parent.mainLogic();
    parent.drawLogic();
    // Being hidden stops only the drawing side, so code in a component's mainLogic must expect to
    // run while it is not shown.
    EXPECT_EQ(1, hidden->mainLogics);
    EXPECT_EQ(0, hidden->drawLogics);
}

TEST(TGuiComponent, ShowAndHideHooksRunOnlyOnAChange)
{
    Probe p(0, 0, 1, 1);
    // A component starts visible, so this changes nothing and the hook stays silent.
    p.Show();
    EXPECT_EQ(0, p.shows);
    p.Hide();
    p.Hide();
    EXPECT_EQ(1, p.hides);
    EXPECT_FALSE(p.isVisible());
    // Sets the flag without running the hook, which is why the count of shows is still 0 below.
    p._setVisible(true);
    EXPECT_TRUE(p.isVisible());
    EXPECT_EQ(0, p.shows);
    p.Hide();
    p.Show();
    EXPECT_EQ(2, p.hides);
    EXPECT_EQ(1, p.shows);
}

TEST(TGuiComponent, SlideSteps)
{
    struct Case
    {
        int fromX, fromY, toX, toY;
        std::vector<std::pair<int, int>> steps; // position after each moveToDestPos
    };
    // Each call moves an axis by 5 towards its target, and the axes are independent: from (20, 40)
    // to (5, 50), y arrives after two calls and holds while x takes a third.
    const Case cases[] = {
        {0, 0, 15, 0, {{5, 0}, {10, 0}, {15, 0}, {15, 0}}},                  // reaches 15 and stops
        {0, 0, 12, 0, {{5, 0}, {10, 0}, {15, 0}, {20, 0}}},                  // passes 12 and never stops
        {20, 40, 5, 50, {{15, 45}, {10, 50}, {5, 50}, {5, 50}}},             // both axes in one call
        {0, 0, 0, -10, {{0, -5}, {0, -10}, {0, -10}}},
    };
    for (const Case& c : cases)
    {
        Probe p(c.fromX, c.fromY, 10, 10);
        p.setDestPos(c.toX, c.toY);
        for (size_t i = 0; i < c.steps.size(); ++i)
        {
            p.moveToDestPos();
            EXPECT_EQ(c.steps[i].first, p.getX()) << "from " << c.fromX << "," << c.fromY << " step " << i;
            EXPECT_EQ(c.steps[i].second, p.getY()) << "from " << c.fromX << "," << c.fromY << " step " << i;
        }
    }

    // And back home, the same way.
    Probe p(0, 0, 10, 10);
    p.setDestPos(15, 10);
    for (int i = 0; i < 3; ++i)
        p.moveToDestPos();
    EXPECT_EQ(15, p.getX());
    EXPECT_EQ(10, p.getY());
    // Walks back to the position from before the slide, which setDestPos left untouched. From (15,
    // 10), y is home after two calls and stays at 0 during the third, which brings x home.
    p.moveFromDestPos();
    EXPECT_EQ(10, p.getX());
    EXPECT_EQ(5, p.getY());
    p.moveFromDestPos();
    p.moveFromDestPos();
    EXPECT_EQ(0, p.getX());
    EXPECT_EQ(0, p.getY());
}

TEST(TGuiComponent, GettersCutTo16BitsAndSetDestRectGoesThroughTheSetters)
{
    // Cutting to 16 bits drops multiples of 65536: 70000 reads as 4464, -70000 as -4464 and 65536
    // + 12 as 12.
    Probe p(70000, -70000, 65536 + 12, 3);
    EXPECT_EQ(static_cast<int16_t>(70000), p.getX());
    EXPECT_EQ(static_cast<int16_t>(-70000), p.getY());
    EXPECT_EQ(12, p.getWidth());

    Probe parent(0, 0, 10, 10);
    Probe* child = new Probe(1, 2, 3, 4, "child");
    parent.AddComponent(child);
    // With a parent, the x and y of the rectangle are taken as relative to it, as setX and setY
    // do, so they land in the stored relative position.
    child->setDestRect(SDL_Rect{7, 8, 9, 10});
    EXPECT_EQ(7, child->mOrigPosX);
    EXPECT_EQ(8, child->mOrigPosY);
    EXPECT_EQ(9, child->getWidth());
    EXPECT_EQ(10, child->getHeight());
}

// Fades run on the tick seam; each drawLogic is one frame.
class Fades : public ComponentPixels
{
protected:
    // Time stands still between calls to Set, so a fade begun at once starts at 1000.
    FakeClock clock{1000};
};

TEST_F(Fades, FadeOutEndsHiddenAtZeroAndRestoresTheBlendMode)
{
    Probe p(0, 0, 10, 10);
    p.SetTargetTexture(Solid(kRed));
    // Any mode other than the fade's own would do; it has to differ so that its return at the end
    // can be seen.
    p.setBlendMode(2);
    p.fadeOut();
    EXPECT_TRUE(p.mFadingOut);
    EXPECT_EQ(1, p.getBlendMode()); // blended for the duration of the fade

    struct Step
    {
        Uint32 at;
        int alpha;
        bool visible;
    };
    // Opacity falls in a line over 500 ms and is cut to a whole number: after 250 ms, 255 * 0.5 =
    // 127.5 gives 127.
    const Step steps[] = {{1000, 255, true}, {1100, 204, true}, {1250, 127, true},
                          {1500, 0, true},   {1501, 0, false}}; // completes in the first frame after 500 ms
    for (const Step& s : steps)
    {
        clock.Set(s.at);
        p.drawLogic();
        EXPECT_EQ(s.alpha, p.alpha()) << s.at;
        EXPECT_EQ(s.visible, p.isVisible()) << s.at;
    }
    EXPECT_FALSE(p.mFadingOut);
    EXPECT_EQ(2, p.getBlendMode());
    // The fade's end hides the component in the way that runs the hook, and does so once.
    EXPECT_EQ(1, p.hides);
}

TEST_F(Fades, FadeInEndsVisibleAtFullOpacity)
{
    Probe p(0, 0, 10, 10);
    p.Hide();
    p.fadeIn();
    EXPECT_TRUE(p.isVisible());
    // Shown at once but fully transparent, so the component does not flash before the first step.
    EXPECT_EQ(0, p.alpha());
    clock.Set(1250);
    p.drawLogic();
    EXPECT_EQ(127, p.alpha());
    // Had the fade restarted here at 1250, the opacity at 1501 would be about 128 instead of 255.
    p.fadeIn(); // refused while fading in: the fade keeps its start
    clock.Set(1501);
    p.drawLogic();
    EXPECT_EQ(255, p.alpha());
    EXPECT_FALSE(p.mFadingIn);
}

TEST_F(Fades, AFadeTheOtherWayResumesFromTheCurrentOpacity)
{
    Probe p(0, 0, 10, 10);
    p.fadeOut();
    clock.Set(1200);
    p.drawLogic();
    EXPECT_EQ(153, p.alpha()); // 255 * (1 - 200/500)

    // At 1200 the opacity is 0.6 of full, so the fade acts as if begun 300 ms earlier, at 900: at
    // 1300 it is at 400/500, or 204, and it ends just after 1400.
    p.fadeIn(); // continues from 153 instead of jumping to 0
    EXPECT_TRUE(p.mFadingIn);
    EXPECT_FALSE(p.mFadingOut);
    p.drawLogic();
    EXPECT_EQ(153, p.alpha());
    clock.Set(1300);
    p.drawLogic();
    EXPECT_EQ(204, p.alpha());
    clock.Set(1400);
    p.drawLogic();
    EXPECT_EQ(255, p.alpha());
    clock.Set(1401);
    p.drawLogic();
    EXPECT_FALSE(p.mFadingIn);
    EXPECT_TRUE(p.isVisible());

    // And the other way round: a fade-out during a fade-in.
    clock.Set(2000);
    // No fade is running now, so there is nothing to resume and this one starts from 0 although
    // the component is fully opaque.
    p.fadeIn();
    clock.Set(2100);
    p.drawLogic();
    EXPECT_EQ(51, p.alpha());
    // At 0.2 of full opacity, the fade-out counts as 400 ms old, so only 100 ms remain and it
    // reaches 0 at 2200.
    p.fadeOut();
    p.drawLogic();
    EXPECT_NEAR(51, p.alpha(), 1); // 1 - 0.8 in single precision may fall just below 0.2
    clock.Set(2200);
    p.drawLogic();
    EXPECT_EQ(0, p.alpha());
    clock.Set(2201);
    p.drawLogic();
    EXPECT_FALSE(p.isVisible());
}

TEST_F(Fades, AHiddenComponentsFadeWaitsUntilItIsShown)
{
    Probe parent(0, 0, 10, 10);
    Probe* child = new Probe(0, 0, 5, 5, "child");
    parent.AddComponent(child);
    child->Hide();
    // The start time is taken now, at 1000, and is not moved while the component is hidden.
    child->fadeOut();
    clock.Set(3000);
    parent.drawLogic(); // hidden: no fade step
    EXPECT_TRUE(child->mFadingOut);

    child->Show();
    parent.drawLogic(); // shown and more than 500 ms later: the fade completes at once
    EXPECT_FALSE(child->isVisible());
    EXPECT_EQ(0, child->alpha());
    EXPECT_FALSE(child->mFadingOut);
}

TEST_F(ComponentPixels, BlendModeNumbers)
{
    Probe none(0, 0, 1, 1);
    EXPECT_EQ(0, none.getBlendMode()); // no texture
    none.setBlendMode(2);              // nothing to apply it to
    Probe p(0, 0, 1, 1);
    p.SetTargetTexture(Solid(kRed));
    for (int mode = 0; mode < 4; ++mode)
    {
        p.setBlendMode(mode);
        EXPECT_EQ(mode, p.getBlendMode());
    }
    p.setBlendMode(7); // ignored
    // Still the last mode set by the loop.
    EXPECT_EQ(3, p.getBlendMode());
    // Set on the texture itself, past the component: the getter reads the texture's current mode
    // and gives -1 for one that has no number here.
    SDL_SetTextureBlendMode(p.GetTargetTexture(), SDL_BLENDMODE_MUL);
    EXPECT_EQ(-1, p.getBlendMode());
}
