/*
 * Holds string constants only; being inline, each has one definition shared by every source file
 * that includes them.
 */
#pragma once

// The account-link dialog's texts, as UTF-8.
namespace veltrane::ui::linktext
{
inline constexpr const char* windowTitle = "Link Veltrane";
inline constexpr const char* heading = "Link Veltrane";
inline constexpr const char* linkedHeading = "Linked";
inline constexpr const char* failedHeading = "Link failed";
// The link page's address goes between this and instructionEnd, so the space at the end here and
// the one at the start there must stay: "Go to host/link and enter this code:".
inline constexpr const char* instructionStart = "Go to ";
inline constexpr const char* instructionEnd = " and enter this code:";
inline constexpr const char* noCode = "------";

inline constexpr const char* copyCode = "Copy code";
inline constexpr const char* openBrowser = "Open browser";
inline constexpr const char* copyUrl = "Copy URL";
inline constexpr const char* cancel = "Cancel";
inline constexpr const char* retry = "Retry";
inline constexpr const char* close = "Close";

inline constexpr const char* requesting = "Requesting code";
inline constexpr const char* waiting = "Waiting for confirmation";
// Ends in a space so that a name can follow it directly.
inline constexpr const char* linkedAs = "Linked as ";
inline constexpr const char* allSet = "You're all set.";
inline constexpr const char* refreshing = "Refreshing session";
inline constexpr const char* somethingWrong = "Something went wrong linking your account.";
} // namespace veltrane::ui::linktext
