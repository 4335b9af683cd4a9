/*
 * Shows and hides a fixed-size card over the view and works out its geometry from the current size
 * on each call, so nothing is cached between resizes. A press outside the card and a bare Escape
 * both go through the virtual close(), so a derived dialog's own cleanup runs whichever way the
 * user leaves. Painting goes from back to front: dimming, shadow, card, border.
 */
#include "dialogs/OverlayDialog.h"

#include "editor/Theme.h"

namespace veltrane::ui
{
namespace
{
const juce::Colour dimColour { 0xb8000000 };
const juce::Colour shadowColour { 0x99000000 };
constexpr int shadowRadius = 30;
const juce::Point<int> shadowOffset { 0, 10 };
constexpr float borderInset = 0.75f;
constexpr juce::uint8 borderAlpha = 0x40;
constexpr int closeSize = 24;
constexpr int closeTop = 10;
// Measured to the button's left edge, so a 24 px button leaves 36 - 24 = 12 px to the card's right
// edge.
constexpr int closeFromRight = 36;
} // namespace

OverlayDialog::OverlayDialog(int width, int height) : cardWidth(width), cardHeight(height)
{
    setInterceptsMouseClicks(true, true);
    setWantsKeyboardFocus(true);
    setVisible(false);
}

OverlayDialog::~OverlayDialog() = default;

void OverlayDialog::open()
{
    setVisible(true);
    toFront(true);
    // Off screen (a view not yet on the desktop) there is no focus to take.
    if (isShowing())
        grabKeyboardFocus();
    repaint();
}

void OverlayDialog::close() { setVisible(false); }

juce::Rectangle<int> OverlayDialog::getCardBounds() const
{
    // Each half is truncated on its own: a 1001 px wide view and a 640 px card give 500 - 320 =
    // 180. A view smaller than the card gives a negative origin.
    return { getWidth() / 2 - cardWidth / 2, getHeight() / 2 - cardHeight / 2, cardWidth, cardHeight };
}

juce::Rectangle<int> OverlayDialog::getCloseButtonBounds() const
{
    const auto card = getCardBounds();
    return { card.getRight() - closeFromRight, card.getY() + closeTop, closeSize, closeSize };
}

void OverlayDialog::mouseDown(const juce::MouseEvent& event)
{
    if (!getCardBounds().contains(event.getEventRelativeTo(this).getPosition()))
        close();
}

bool OverlayDialog::isBareEscape(const juce::KeyPress& key)
{
    const auto mods = key.getModifiers();
    return key.getKeyCode() == juce::KeyPress::escapeKey && !mods.isShiftDown() && !mods.isCtrlDown()
           && !mods.isAltDown();
}

bool OverlayDialog::keyPressed(const juce::KeyPress& key)
{
    // False leaves the key unhandled, so JUCE can offer it to other components.
    if (!isBareEscape(key))
        return false;
    close();
    return true;
}

void OverlayDialog::paintCard(juce::Graphics& g, juce::Rectangle<int> view, juce::Rectangle<int> card)
{
    g.setColour(dimColour);
    g.fillRect(view);

    const auto area = card.toFloat();
    juce::Path outline;
    outline.addRoundedRectangle(area, cornerSize);
    juce::DropShadow(shadowColour, shadowRadius, shadowOffset).drawForPath(g, outline);

    g.setGradientFill(juce::ColourGradient(Theme::panelTop, 0.0f, area.getY(), Theme::panelBottom, 0.0f,
                                           area.getBottom(), false));
    g.fillPath(outline);

    g.setColour(Theme::border.withAlpha(borderAlpha));
    // The radius shrinks with the inset, which keeps the border concentric with the card's edge.
    g.drawRoundedRectangle(area.reduced(borderInset), cornerSize - borderInset, 1.0f);
}

void OverlayDialog::paintCardLook(juce::Graphics& g) const { paintCard(g, getLocalBounds(), getCardBounds()); }
} // namespace veltrane::ui
