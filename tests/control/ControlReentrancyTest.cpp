// Changes that arrive while a rebuild runs: a mapping handler that changes the control, and
// the automatic size step that resizes before the turned picture is rebuilt.

#include "ControlTestSupport.h"

#include "Mapping.h"
#include "PixelBuffer.h"
#include "Scaling.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace Vorlane;
using namespace VorlaneControlTest;

namespace {

// The mapped buffer as the control's present settings ask for it, worked out directly.
PixelBuffer MappedAsNowAsked(TVorlane& v, const TMappingEvent& handler)
{
    return Vorlane::MapBuffer(v.SourceBuffer(), v.ClientWidth(), v.ClientHeight(), v.BlendPixel(),
                              [&](uint16_t au, uint16_t av, float& ax, float& ay) { handler(&v, au, av, ax, ay); });
}

bool SameWords(const PixelBuffer& a, const PixelBuffer& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    for (size_t i = 0; i < a.WordCount(); ++i)
        if (a.Words()[i] != b.Words()[i])
            return false;
    return true;
}

TEST(TVorlaneMapping, AHandlerThatChangesTheControlMidRebuildLeavesTheBuffersAsTheLastSettingsAsk)
{
    // A mirror that reads from the right.
    const TMappingEvent mirror = [](TObject*, uint16_t, uint16_t, float& ax, float&) { ax = 9.0f - ax; };
    struct TCase {
        const char* Name;
        std::function<void(TVorlane&)> Change;
        bool MapsAfterwards;
    };
    auto other = MarkedBitmap(7, 13);
    const std::vector<TCase> cases = {
        {"a new angle", [](TVorlane& v) { v.SetRotationAngle(30); }, true},
        {"a new size", [](TVorlane& v) { v.SetBounds(v.Left(), v.Top(), 17, 9); }, true},
        {"a new blend colour", [](TVorlane& v) { v.SetBlendColor(clRed); }, true},
        {"another picture", [&](TVorlane& v) { GivePicture(v, other.get()); }, true},
        {"no picture", [](TVorlane& v) { v.SetPicture(nullptr); }, false},
        {"mapping off", [](TVorlane& v) { v.SetCustomMapping(false); }, false},
        {"another handler", [&](TVorlane& v) { v.OnCustomMapping = mirror; }, true},
        {"no handler", [](TVorlane& v) { v.OnCustomMapping = nullptr; }, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        QWidget parent;
        TVorlane v(&parent);
        v.SetBounds(0, 0, 12, 8);
        auto bitmap = MarkedBitmap(10, 6);
        GivePicture(v, bitmap.get());

        bool changed = false;
        const TMappingEvent once = [&](TObject* sender, uint16_t, uint16_t, float& ax, float& ay) {
            ax *= 0.5f;
            ay *= 0.75f;
            if (!changed) {
                changed = true; // the first call changes the control, from inside the rebuild
                c.Change(*static_cast<TVorlane*>(sender));
            }
        };
        v.OnCustomMapping = once;
        v.SetCustomMapping(true);
        ASSERT_TRUE(changed);

        // A handler reassigned from inside takes over at the next rebuild; the one the run
        // started with finishes it.
        if (!c.MapsAfterwards || !v.CustomMapping() || v.SourceBuffer().IsEmpty()) {
            EXPECT_TRUE(v.MappedBuffer().IsEmpty());
            continue;
        }
        const PixelBuffer want = MappedAsNowAsked(v, once);
        EXPECT_TRUE(SameWords(v.MappedBuffer(), want));
        EXPECT_EQ(v.MappedBuffer().Width(), v.ClientWidth());
        EXPECT_EQ(v.MappedBuffer().Height(), v.ClientHeight());
        EXPECT_EQ(v.SourceBuffer().Width(), v.Picture()->Width());
        EXPECT_EQ(v.SourceBuffer().Height(), v.Picture()->Height());
    }
}

TEST(TVorlaneMapping, AHandlerThatNeverLetsTheMappingSettleIsGivenUp)
{
    QWidget parent;
    TVorlane v(&parent);
    v.SetBounds(0, 0, 4, 3);
    auto bitmap = MarkedBitmap(4, 3);
    GivePicture(v, bitmap.get());
    int calls = 0;
    bool restless = true;
    v.OnCustomMapping = [&](TObject* sender, uint16_t, uint16_t, float&, float&) {
        ++calls;
        if (restless) {
            auto* self = static_cast<TVorlane*>(sender);
            self->SetRotationAngle(self->RotationAngle() + 1);
        }
    };
    v.SetCustomMapping(true);
    EXPECT_TRUE(v.MappedBuffer().IsEmpty());
    EXPECT_EQ(calls, 8 * 12); // eight whole passes, then no more

    // Still usable: a calm handler maps at the next change.
    restless = false;
    calls = 0;
    v.SetCenter(true);
    EXPECT_EQ(calls, 12);
    EXPECT_EQ(v.MappedBuffer().Width(), 4);
}

TEST(TVorlaneMapping, AHandlerExceptionPassesThroughAndTheControlStaysUsable)
{
    QWidget parent;
    TVorlane v(&parent);
    v.SetBounds(0, 0, 5, 5);
    auto bitmap = MarkedBitmap(5, 5);
    GivePicture(v, bitmap.get());
    bool fail = true;
    v.OnCustomMapping = [&](TObject*, uint16_t, uint16_t, float&, float&) {
        if (fail)
            throw std::runtime_error("handler failed");
    };
    EXPECT_THROW(v.SetCustomMapping(true), std::runtime_error);
    EXPECT_TRUE(v.MappedBuffer().IsEmpty());
    fail = false;
    v.SetBounds(0, 0, 6, 5);
    EXPECT_EQ(v.MappedBuffer().Width(), 6);
}

TEST(TVorlaneAutoSize, AStretchDuringTheSizeStepNeverScalesAStaleBuffer)
{
    QWidget parent;
    parent.resize(400, 400);
    TRecordingVorlane v(&parent);
    auto wide = MarkedBitmap(100, 50);
    GivePicture(v, wide.get());
    v.SetRotationAngle(30); // 112 x 94
    v.SetStretch(true);
    v.SetAutoSize(true);
    ASSERT_EQ(v.size(), QSize(112, 94));

    // At every resize a scaled buffer, if any, comes from a source of the turned size that
    // holds at that moment.
    int resizes = 0;
    v.AfterResize = [&](TRecordingVorlane& c) {
        ++resizes;
        if (c.ScaledBuffer().IsEmpty())
            return;
        const PixelBuffer& from = c.RotatedBuffer().IsEmpty() ? c.SourceBuffer() : c.RotatedBuffer();
        EXPECT_EQ(from.Width(), c.RotatedWidth());
        EXPECT_EQ(from.Height(), c.RotatedHeight());
        EXPECT_EQ(c.ScaledBuffer().Width(), c.DisplayWidth());
        EXPECT_EQ(c.ScaledBuffer().Height(), c.DisplayHeight());
    };

    v.SetRotationAngle(45); // the size step resizes to 107 x 107 before the new turn exists
    EXPECT_EQ(resizes, 1);
    v.SetRotationAngle(0); // back to the source, 100 x 50
    auto tall = MarkedBitmap(30, 70);
    GivePicture(v, tall.get()); // at angle 0 the stale source itself is 100 x 50
    EXPECT_EQ(resizes, 3);
    EXPECT_EQ(v.size(), QSize(30, 70));

    // The run's own rebuild then leaves everything in step.
    const PixelBuffer want = Vorlane::ScaleBuffer(v.SourceBuffer(), 30, 70, v.BlendPixel());
    EXPECT_TRUE(SameWords(v.ScaledBuffer(), want));
}

} // namespace
