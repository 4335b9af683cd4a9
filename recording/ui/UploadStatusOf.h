#pragma once

#include "recording/ui/UploadStatusView.h"

namespace veltrane::recording
{
class TakeUploader;
}

namespace veltrane::recording::ui
{
// The uploader's state and status rows as the record dialog shows them.
UploadStatusView uploadStatusOf(const TakeUploader& uploader);
} // namespace veltrane::recording::ui
