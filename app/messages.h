// The texts that the window itself shows. The input-check messages, the summaries and the question before
// overwrite-and-delete come from batch/messages.h; the captions of the controls stand with the layout in
// main_window.cpp.
#pragma once

namespace app::msg {

// The application title: the window's caption and the caption of every message box but one.
inline constexpr char kAppTitle[] = "Zorvan";

}  // namespace app::msg
