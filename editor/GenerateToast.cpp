/*
 * Shows a self-deleting notice whose whole life is driven by one timer. show creates the card,
 * starts the timer and registers the card as a listener on the parent. Each tick derives the
 * opacity from the remaining time, and a click merely shortens that time. Deletion comes either
 * from the last tick, through a posted message, or from the parent's own destruction.
 */
#include "editor/GenerateToast.h"

#include "editor/EditorFonts.h"

namespace veltrane::ui
{
namespace
{
struct KindColours
{
    juce::uint32 accent;
    juce::uint32 title;
};

KindColours coloursFor(int kind)
{
    switch (kind)
    {
    case GenerateToast::amber: return { 0xdcc878, 0xe6d282 };
    case GenerateToast::red: return { 0xdc5a5a, 0xf07878 };
    default: return { 0x6ea0dc, 0x96bee6 };
    }
}

// An RGB colour at a float opacity: alpha byte round(255 a), 0 and 255 at the ends.
juce::Colour at(juce::uint32 rgb, float a)
{
    const auto byte = (juce::uint8) juce::jlimit(0, 255, juce::roundToInt(255.0f * a));
    return juce::Colour((juce::uint32) (rgb & 0xffffffu)).withAlpha(byte);
}

float clamp01(float v) { return juce::jlimit(0.0f, 1.0f, v); }
} // namespace

GenerateToast::GenerateToast(const juce::String& titleText, const juce::String& messageText, int toastKind)
    : title(titleText), message(messageText), kind(toastKind)
{
}

GenerateToast::~GenerateToast()
{
    stopTimer();
    // The pointer is null once the parent has gone, so the listener is removed only from a living
    // parent.
    if (auto* parent = watchedParent.getComponent())
        parent->removeComponentListener(this);
}

void GenerateToast::show(juce::Component& parent, const juce::String& title, const juce::String& message, int kind)
{
    auto* toast = new GenerateToast(title, message, kind);
    toast->setOpaque(false);
    toast->setInterceptsMouseClicks(true, false);
    toast->startTimer(tickMs);
    toast->setVisible(true);
    parent.addChildComponent(toast);
    // The card is 340 wide with a 24 px gap at the right, hence 364. The position is set once and
    // does not follow a later resize of the parent.
    toast->setBounds(parent.getWidth() - 364, 24, 340, 72);
    toast->toFront(false);
    // Listening to the parent, not being its child, is what ties the toast's life to it: a toast that has already
    // left the parent and waits for its deletion must still go when the parent does.
    toast->watchedParent = &parent;
    parent.addComponentListener(toast);
}

void GenerateToast::componentBeingDeleted(juce::Component& parent)
{
    // Unregistering and clearing the pointer come first, so the destructor does not touch the
    // dying parent again. Nothing may use this object after the delete.
    parent.removeComponentListener(this);
    watchedParent = nullptr;
    delete this;
}

void GenerateToast::timerCallback()
{
    // The 6000 ms include both fades. Opacity is 0 on the first tick, 0.5 at 100 ms elapsed, 1
    // from 200 ms, and falls again once 400 ms remain.
    const int elapsed = lifeMs - remainingMs;
    if (dismissed)
        alpha = clamp01((float) remainingMs / (float) fadeOutMs);
    else if (elapsed < fadeInMs)
        alpha = clamp01((float) elapsed / (float) fadeInMs);
    else if (remainingMs <= fadeOutMs)
        alpha = clamp01((float) remainingMs / (float) fadeOutMs);
    else
        alpha = 1.0f;
    repaint();

    const int before = remainingMs;
    remainingMs -= tickMs;
    // The tick that starts with 20 ms left is the last one, drawn at opacity 0.05.
    if (before > tickMs)
        return;

    stopTimer();
    if (auto* parent = getParentComponent())
        parent->removeChildComponent(this);
    // Deletion is posted so that the object does not vanish inside its own timer callback. If the
    // parent dies before the message runs, the safe pointer is null and the delete does nothing.
    juce::Component::SafePointer<GenerateToast> self(this);
    juce::MessageManager::callAsync([self] { delete self.getComponent(); });
}

void GenerateToast::mouseDown(const juce::MouseEvent&)
{
    if (dismissed)
        return;
    dismissed = true;
    // A click with 3000 ms left jumps to the 400 ms fade; one with 300 ms left keeps 300, so a
    // fade already under way is not prolonged.
    remainingMs = juce::jmin(remainingMs, fadeOutMs);
}

void GenerateToast::paint(juce::Graphics& g)
{
    const auto colours = coloursFor(kind);
    const auto w = getWidth(), h = getHeight();
    const auto a = alpha;
    const juce::Rectangle<float> card(2.0f, 2.0f, (float) w - 4.0f, (float) h - 4.0f);
    const float corner = 10.0f;

    juce::Path outline;
    outline.addRoundedRectangle(card, corner);
    juce::DropShadow(juce::Colours::black.withAlpha(0.45f * a), 12, { 0, 4 }).drawForPath(g, outline);

    g.setColour(at(0x141418, 0.96f * a));
    g.fillRoundedRectangle(card, corner);

    g.setColour(at(colours.accent, a));
    g.fillRoundedRectangle(2.0f, 2.0f, 3.0f, (float) h - 4.0f, 3.0f);

    g.setColour(at(colours.accent, 0.55f * a));
    g.drawRoundedRectangle(card, corner, 1.2f);

    // The text area starts at x = 18, clear of the accent bar; the message gets what the title row
    // leaves.
    auto text = juce::Rectangle<int>(16, 12, juce::jmax(w - 32, 0), juce::jmax(h - 24, 0));
    text.removeFromLeft(2);
    const auto titleRow = text.removeFromTop(22);

    g.setColour(at(colours.title, a));
    g.setFont(fonts::bold(15.5f));
    g.drawText(title, titleRow, juce::Justification::centredLeft, true);

    g.setColour(at(0xffffff, a));
    g.setFont(fonts::plain(13.0f));
    g.drawFittedText(message, text, juce::Justification::topLeft, 2);
}
} // namespace veltrane::ui
