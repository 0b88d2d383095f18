/*
 * Checks how gcn::Image shares loaded images by name and counts their references, and what
 * gcn::Exception carries. A loader that records its requests hands out images that count their own
 * deletion, so a test can tell a load from a cache hit and see when an image dies. The loader, the
 * cache and the image folder are shared by the whole process, so each test has to leave them as
 * the next one expects: no loader, no images and an empty folder name.
 */
#include "GcnException.h"
#include "GcnImage.h"
#include "MyUtilsImages.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace
{
// An image of one pixel whose only effect is to add one to an outside counter when it is deleted.
// The counter is not owned and must outlive the image.
class CountedImage : public gcn::Image
{
public:
    explicit CountedImage(int* deleted) : mDeleted(deleted) {}
    ~CountedImage() override { ++*mDeleted; }
    void free() override {}
    int getWidth() const override { return 1; }
    int getHeight() const override { return 1; }
    gcn::Color getPixel(int, int) override { return gcn::Color(); }
    void putPixel(int, int, const gcn::Color&) override {}
    void convertToDisplayFormat() override {}
    void setBlendMode(int) override {}
    int getBlendMode() override { return 0; }

private:
    int* mDeleted;
};

// Makes an image for every file name except those in `missing`; records every request.
class RecordingLoader : public gcn::ImageLoader
{
public:
    gcn::Image* load(const std::string& filename, bool convert, int blendMode) override
    {
        // Recorded before the throw, so failed requests count too.
        requests.push_back({filename, convert, blendMode});
        // The file name arrives with the image folder in front, so entries of `missing` need the
        // full form, such as "/art/gone.png". Only the presence of the key counts, not its bool.
        if (missing.count(filename))
            throw gcn::Exception("no such file", "load", "loader.cpp", 7);
        return new CountedImage(&deleted);
    }

    struct Request
    {
        std::string filename;
        bool convert;
        int blendMode;
    };
    std::vector<Request> requests;
    std::map<std::string, bool> missing;
    // Shared by all images this loader made, each of which holds its address.
    int deleted = 0;
};

// Installs the loader and the image folder for one test and empties the cache afterwards.
class WithLoader : public testing::Test
{
protected:
    void SetUp() override
    {
        MyUtils::SetImageDir("/art/");
        gcn::Image::setImageLoader(&loader);
    }
    void TearDown() override
    {
        // Must run while the loader still exists, since deleted images write to its counter. It
        // gives back one reference of each image, so a test that leaves an image with two would
        // pass it on to the next test.
        gcn::Image::DestroyImages();
        gcn::Image::setImageLoader(nullptr);
        MyUtils::SetImageDir("");
    }
    RecordingLoader loader;
};
} // namespace

TEST(GcnException, FieldsOfEachConstructor)
{
    const gcn::Exception empty;
    EXPECT_EQ("?", empty.getFunction());
    EXPECT_EQ("", empty.getMessage());
    EXPECT_EQ("?", empty.getFilename());
    EXPECT_EQ(0, empty.getLine());

    const gcn::Exception message("broken");
    EXPECT_EQ("?", message.getFunction());
    EXPECT_EQ("broken", message.getMessage());
    EXPECT_EQ("?", message.getFilename());
    EXPECT_EQ(0, message.getLine());

    // The arguments are message, function, file and line; the copy must carry all four.
    const gcn::Exception full("broken", "draw", "panel.cpp", 42);
    const gcn::Exception copy(full);
    EXPECT_EQ("draw", copy.getFunction());
    EXPECT_EQ("broken", copy.getMessage());
    EXPECT_EQ("panel.cpp", copy.getFilename());
    EXPECT_EQ(42, copy.getLine());
}

TEST(GcnImage, WithoutALoaderEveryRequestFailsAndPrintsAgain)
{
    MyUtils::SetImageDir("/art/");
    // Holds only because the fixture takes its loader away again after each test.
    ASSERT_EQ(nullptr, gcn::Image::getImageLoader());
    // The second round shows that a failure is not remembered: the same message is printed again.
    // Capturing restarts each time because fetching the text ends it.
    for (int attempt = 0; attempt < 2; ++attempt)
    {
        testing::internal::CaptureStdout();
        EXPECT_EQ(nullptr, gcn::Image::GetImage("msg/11_5.png", false, 1));
        EXPECT_EQ("IMAGE LOAD ERROR! File /art/msg/11_5.png failed to load due to: Trying to load an image but no "
                  "image loader is set.\n",
                  testing::internal::GetCapturedStdout());
    }
    MyUtils::SetImageDir("");
}

TEST(GcnImage, LoadWithoutALoaderThrowsWithItsOrigin)
{
    try
    {
        // Called directly, load lets the exception out, while GetImage turns it into a printed
        // line and a null pointer.
        gcn::Image::load("x.png", false, 0);
        FAIL() << "no exception";
    }
    catch (const gcn::Exception& e)
    {
        EXPECT_EQ("load", e.getFunction());
        EXPECT_EQ("Trying to load an image but no image loader is set.", e.getMessage());
        // The folder part of the path and the exact line may change with the build or an edit, so
        // only the file name and a positive line are checked.
        EXPECT_NE(std::string::npos, e.getFilename().find("GcnImage.cpp"));
        EXPECT_GT(e.getLine(), 0);
    }
}

TEST_F(WithLoader, SharedByNameAndDeletedWithTheLastReference)
{
    gcn::Image* first = gcn::Image::GetImage("a.png", true, 2);
    gcn::Image* second = gcn::Image::GetImage("a.png", false, 0);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, second);
    ASSERT_EQ(1u, loader.requests.size());
    EXPECT_EQ("/art/a.png", loader.requests[0].filename);
    EXPECT_TRUE(loader.requests[0].convert); // the options of the request that made it
    EXPECT_EQ(2, loader.requests[0].blendMode);

    // The two GetImage calls hold two references, so this makes three. The three decRef calls
    // below take it to 2, 1 and 0, and the image is deleted at 0. decRef returns -1 in each case,
    // so its result does not tell whether the image still lives; `first` must not be used after
    // the last one.
    EXPECT_EQ(3, gcn::Image::incRef(first));
    EXPECT_EQ(-1, gcn::Image::decRef(first));
    EXPECT_EQ(-1, gcn::Image::decRef(first));
    EXPECT_EQ(0, loader.deleted);
    EXPECT_EQ(-1, gcn::Image::decRef(first));
    EXPECT_EQ(1, loader.deleted);

    gcn::Image* again = gcn::Image::GetImage("a.png", false, 0);
    ASSERT_NE(nullptr, again);
    EXPECT_EQ(2u, loader.requests.size()); // made anew
    gcn::Image::decRef(again);
    EXPECT_EQ(2, loader.deleted);
}

TEST_F(WithLoader, NullAndFailedImages)
{
    // Null is accepted by both calls and answered with -1.
    EXPECT_EQ(-1, gcn::Image::incRef(nullptr));
    EXPECT_EQ(-1, gcn::Image::decRef(nullptr));

    loader.missing["/art/gone.png"] = true;
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, gcn::Image::GetImage("gone.png", false, 0));
    EXPECT_EQ(nullptr, gcn::Image::GetImage("gone.png", false, 0));
    EXPECT_EQ("IMAGE LOAD ERROR! File /art/gone.png failed to load due to: no such file\n"
              "IMAGE LOAD ERROR! File /art/gone.png failed to load due to: no such file\n",
              testing::internal::GetCapturedStdout());
    EXPECT_EQ(2u, loader.requests.size()); // nothing cached for a failure
}

TEST_F(WithLoader, DestroyGivesBackOneReferenceOfEach)
{
    // The counts start at 1 for "once" and 2 for "twice". DestroyImages lowers them to 0 and 1,
    // the next GetImage raises "twice" to 2 without a third request, and the two decRef calls
    // bring it to 0, the second deletion.
    gcn::Image* once = gcn::Image::GetImage("once.png", false, 0);
    gcn::Image* twice = gcn::Image::GetImage("twice.png", false, 0);
    gcn::Image::GetImage("twice.png", false, 0);
    ASSERT_NE(nullptr, once);
    ASSERT_NE(nullptr, twice);

    gcn::Image::DestroyImages();
    EXPECT_EQ(1, loader.deleted); // "once" is gone, "twice" keeps one reference and stays cached
    EXPECT_EQ(twice, gcn::Image::GetImage("twice.png", false, 0));
    EXPECT_EQ(2u, loader.requests.size());
    gcn::Image::decRef(twice);
    gcn::Image::decRef(twice);
    EXPECT_EQ(2, loader.deleted);
}
